// vorn-render over many files: every INPUT (a folder: the picture files below it) drawn into
// a PNG under OUT by worker processes, with a progress line on a terminal, a summary, an
// optional report, and the exit status of the worst file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_line.h"
#include "tools/vorn_render/batch_inputs.h"
#include "tools/vorn_render/worker_pool.h"

namespace vorn::render {

struct BatchOptions {
  std::filesystem::path out;
  std::vector<std::string> inputs;
  int jobs = 1;                // worker processes at once
  int time_limit_seconds = 0;  // a file still being drawn after it is stopped
  std::string report;          // where the report goes, or "" for none
  bool resume = false;         // skip the files whose PNG is up to date
  size_t shard = 0, shards = 1;  // draw only the files of part `shard` (from 0) of `shards`
  std::string drawn_with;      // the drawing options, as the PNGs' kOptionsKeyword text holds
};

// The keyword of the PNG text chunk that holds the options a PNG was drawn with.
constexpr std::string_view kOptionsKeyword = "vorn-render options";

constexpr int kDefaultTimeLimitSeconds = 30;

// A worker's exit status when its PNG cannot be written for a cause every other file meets
// too (the folder refuses writing, the disk is full): the batch stops there. The single-file
// form gives 1 for it.
constexpr int kExitOutputFailed = 4;

// Whether a failed write's errno is such a cause.
bool StopsTheBatch(int error_number);

// --timeout's seconds (default kDefaultTimeLimitSeconds), for either form. Returns the status
// to end with at once when the value is refused.
std::optional<int> ReadTimeLimit(const host::ProgramDescription& program,
                                 const host::CommandValues& values, int& seconds);

// The batch form of the parsed command line: `batch` stays empty for the single-file form
// (no --out, and none of the options that go with it). Returns the status to end with at once
// when the options are refused.
std::optional<int> ReadBatchOptions(const host::ProgramDescription& program,
                                    const host::CommandValues& values,
                                    const std::vector<std::string>& operands,
                                    std::optional<BatchOptions>& batch);

// Draws one file as the single-file form does, in a confined worker: from the input's open
// descriptor, the PNG written into the output's (its temporary file, which the batch places),
// its messages on stderr, its exit status returned.
using RenderFile = std::function<int(const std::string& input, const std::string& output,
                                     const ItemFiles& files)>;

// Runs the batch and returns the exit status of its worst file (1 also when OUT cannot be
// made or written or the report cannot be written; 2 when the workers refuse the command
// line, e.g. a mode the adapter does not have). Interrupted by SIGINT, SIGTERM or SIGHUP it
// stops its workers, tells and reports what was done (the rest "not done") and returns 128 +
// the signal.
int RunBatch(const host::ProgramDescription& program, const BatchOptions& options,
             const NameFilter& taken, const RenderFile& render);

}  // namespace vorn::render
