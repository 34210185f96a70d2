// What became of each file of a batch: see batch_results.h.
#include "tools/vorn_render/batch_results.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/program_end.h"

namespace vorn::render {
namespace {

std::string Count(size_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what);
}

// One CSV field: as it is, or quoted with its quotes doubled when it holds a comma, a quote
// or a line break (which then stays inside the quotes). A field that a spreadsheet would take
// for a formula (it starts with =, +, -, @, a tab or a carriage return) gets a ' before it.
std::string CsvField(std::string_view text) {
  // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =A1,"x"
  // becomes "'=A1,""x""" in the report.
  std::string guarded;
  // The empty test comes first because text[0] is read only when there is a first character.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    guarded = "'";
  }
  guarded += text;
  if (guarded.find_first_of(",\"\r\n") == std::string::npos) return guarded;
  std::string field = "\"";
  for (char c : guarded) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

}  // namespace

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDrawn: return "drawn";
    case Outcome::kNothingDrawn: return "nothing drawn";
    case Outcome::kRefused: return "refused";
    case Outcome::kHung: return "hung";
    case Outcome::kCrashed: return "crashed";
    case Outcome::kNotDone: return "not done";
    case Outcome::kSkipped: return "skipped";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return "refused";
}

int ExitStatusOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDrawn: return pc::kExitOk;
    case Outcome::kSkipped: return pc::kExitOk;
    case Outcome::kNothingDrawn: return kExitNothingDrawn;
    // Refused, hung, crashed and not done all end here, and so would a new outcome that gets no
    // case of its own.
    default: return pc::kExitFailure;
  }
}

// Severity doesn't follow the numbers: a failure (1) outranks nothing drawn (3), so taking the
// maximum would be wrong. Outcomes drawn, nothing drawn, refused give 0, then 3, then an immediate
// return of 1. An empty list gives kExitOk.
int WorstExitStatus(const std::vector<FileResult>& results) {
  int worst = pc::kExitOk;
  for (const FileResult& result : results) {
    const int status = ExitStatusOf(result.outcome);
    if (status == pc::kExitFailure) return status;
    if (status != pc::kExitOk) worst = status;
  }
  return worst;
}

std::string Summary(const std::vector<FileResult>& results) {
  // Indexed by the enumerator's value, kDrawn 0 to kSkipped 6, so a new Outcome needs a larger
  // array.
  std::array<size_t, 7> counts{};
  for (const FileResult& result : results) ++counts[size_t(result.outcome)];
  const size_t hung = counts[size_t(Outcome::kHung)];
  const size_t crashed = counts[size_t(Outcome::kCrashed)];
  // With 4 refused, 1 hung and 1 crashed this reads "6 refused", and the brackets below split out
  // the last two. Skipped and not done files are in the total but in none of these three counts,
  // hence their own endings.
  std::string text = Count(results.size(), results.size() == 1 ? "file: " : "files: ") +
                     Count(counts[size_t(Outcome::kDrawn)], "drawn, ") +
                     Count(counts[size_t(Outcome::kNothingDrawn)], "nothing drawn, ") +
                     Count(counts[size_t(Outcome::kRefused)] + hung + crashed, "refused");
  if (hung || crashed) {
    text += " (";
    if (hung) text += Count(hung, "hung");
    if (hung && crashed) text += ", ";
    if (crashed) text += Count(crashed, "crashed");
    text += ")";
  }
  if (const size_t skipped = counts[size_t(Outcome::kSkipped)]) text += ", " + Count(skipped, "skipped");
  if (const size_t not_done = counts[size_t(Outcome::kNotDone)]) text += ", " + Count(not_done, "not done");
  return text;
}

bool WriteReport(const std::filesystem::path& path, const std::vector<FileResult>& results,
                 std::string& error) {
  // Binary mode keeps each row's end a bare line feed, and an earlier report at this path is
  // replaced.
  std::ofstream report(path, std::ios::binary | std::ios::trunc);
  if (report) {
    report << "input,status,reason,output\n";
    for (const FileResult& result : results) {
      report << CsvField(result.input) << ',' << CsvField(OutcomeName(result.outcome)) << ','
             << CsvField(result.reason) << ',' << CsvField(result.output) << '\n';
    }
    // Closing flushes the buffered rows, so a write that fails only then still sets the stream's
    // fail state for the test below.
    report.close();
  }
  if (!report) {
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  return true;
}

}  // namespace vorn::render
