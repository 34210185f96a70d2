// What became of each file of a batch: its row of the report, the summary, the exit status.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::render {

// The exit status of a file that loaded and drew nothing.
constexpr int kExitNothingDrawn = 3;

enum class Outcome {
  kDrawn,         // the picture was drawn and its PNG written
  kNothingDrawn,  // the file loaded and drew nothing; its PNG is written all the same
  kRefused,       // the reader refused the file, or it could not be read: no PNG
  kHung,          // its worker was stopped when its time was up: no PNG
  kCrashed,       // its worker ended on a signal: no PNG
  kNotDone,       // the batch stopped before the file was done (interrupted, or its PNGs
                  // could not be written)
  kSkipped,       // --resume: its PNG is newer than it and was made with the same options
};

struct FileResult {
  std::string input;
  Outcome outcome = Outcome::kRefused;
  std::string reason;  // why it was not drawn ("" when it was)
  std::string output;  // the PNG written, or "" when none
};

// The word the report gives: "drawn", "nothing drawn", "refused", "hung", "crashed",
// "not done", "skipped".
std::string_view OutcomeName(Outcome outcome);

// The exit status of one file as the single-file form gives it (0 drawn, 3 nothing drawn,
// 1 otherwise; a skipped file 0), and of a batch: that of its worst file, a failure worse
// than nothing drawn.
int ExitStatusOf(Outcome outcome);
int WorstExitStatus(const std::vector<FileResult>& results);

// "2000 files: 1990 drawn, 4 nothing drawn, 6 refused (1 hung, 1 crashed)"; the hung and
// crashed files count among the refused ones; ", 300 skipped" and ", 200 not done" follow
// when there are such.
std::string Summary(const std::vector<FileResult>& results);

// The report: a header row "input,status,reason,output", then one row per file, as CSV
// (fields with a comma, a quote or a line break quoted; a field starting with =, +, -, @, a
// tab or a carriage return gets a ' before it, so no spreadsheet takes it for a formula). Returns false, with the reason in
// `error`, when the file cannot be written.
bool WriteReport(const std::filesystem::path& path, const std::vector<FileResult>& results,
                 std::string& error);

}  // namespace vorn::render
