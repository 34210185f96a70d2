// vorn-render over many files: see batch.h.
#include "tools/vorn_render/batch.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "host/png_file.h"
#include "platform/program_end.h"
#include "tools/vorn_render/batch_progress.h"
#include "tools/vorn_render/input_file.h"
#include "tools/vorn_render/batch_results.h"
#include "tools/vorn_render/output_file.h"
#include "tools/vorn_render/stop_signals.h"
#include "tools/vorn_render/terminal_text.h"
#include "tools/vorn_render/worker_pool.h"

namespace vorn::render {
namespace {

// Draws a list of pictures into PNGs through worker processes and sums up how each one ended. The
// options are read first into a BatchOptions, which RunBatch turns into a file list, cut down to
// one shard and, when resuming, to the files whose PNG is out of date. The batch process opens
// each input and temporary PNG and places the finished ones, while a worker only gets descriptors.
// A worker's end becomes a FileResult through ResultOf, and those results feed the messages, the
// summary, the report and the exit status. Two kinds of end, a refused command line and a PNG that
// no file could write, stop the whole run instead.
constexpr int kMaxJobs = 256;  // each worker holds a machine of its own
constexpr int kMaxTimeLimitSeconds = 24 * 60 * 60;
constexpr int kMaxShards = 1000000;
// The longest reason kept for a file, in bytes.
constexpr size_t kReasonBytes = 2000;
constexpr std::string_view kNothingDrawn = "nothing was drawn: ";

// The processors this process may run on.
int Processors() {
#ifdef __linux__
  // The affinity mask counts only the processors this process is allowed, which can be fewer than
  // the machine has. If the call fails, the general count below is used.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  // hardware_concurrency may return 0 when the count is unknown, so at least 1 is forced.
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

// A whole number from `low` to `high`, or nothing.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
  int value = 0;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" leaves a rest and is refused.
  // It skips no blanks and takes no plus sign, and a number too big for an int comes back as an
  // error.
  if (error != std::errc() || rest != text.data() + text.size() || text.empty()) return {};
  if (value < low || value > high) return {};
  return value;
}

// The reason in a worker's messages: each line without the "PROGRAM: INPUT: " (or
// "PROGRAM: ") it starts with, the lines joined by "; ".
std::string ReasonIn(const std::string& output, std::string_view program,
                     const std::string& input) {
  // The input name goes through TerminalText because the messages made in RunBatch print it in
  // that form; the raw name would not match when the two differ.
  const std::string named = std::string(program) + ": " + TerminalText(input) + ": ";
  const std::string bare = std::string(program) + ": ";
  std::string reason;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string_view line(output.data() + start, end - start);
    // For a last line without a newline this steps past the end of the output, which ends the
    // loop.
    start = end + 1;
    // The longer prefix is tried first: it begins with the bare one, so the other order would
    // leave the input's name in the reason.
    if (line.starts_with(named)) {
      line.remove_prefix(named.size());
    } else if (line.starts_with(bare)) {
      line.remove_prefix(bare.size());
    }
    if (line.empty()) continue;
    if (!reason.empty()) reason += "; ";
    reason += line;
  }
  // The cap applies to the joined text, so many short lines are cut just as one long line is.
  if (reason.size() > kReasonBytes) reason.resize(kReasonBytes);
  return reason;
}

// The worker's kind of end picks the outcome, and for an ordinary exit its status does. The output
// path is filled in only for the two outcomes that leave a PNG, drawn and nothing drawn.
FileResult ResultOf(const BatchFile& file, const WorkerEnd& end, std::string_view program,
                    int time_limit_seconds) {
  FileResult result;
  result.input = file.input;
  std::string reason = ReasonIn(end.output, program, file.input);
  switch (end.kind) {
    case WorkerEnd::Kind::kExited:
      if (end.value == pc::kExitOk) {
        result.outcome = Outcome::kDrawn;
        result.output = file.output.string();
      } else if (end.value == kExitNothingDrawn) {
        result.outcome = Outcome::kNothingDrawn;
        result.output = file.output.string();
        // The prefix is dropped because the outcome already says it; RunBatch puts it back when it
        // prints the message.
        if (reason.starts_with(kNothingDrawn)) reason.erase(0, kNothingDrawn.size());
        result.reason = reason;
      } else {
        result.outcome = Outcome::kRefused;
        // Only the plain failure status lets the worker's own words stand alone. Any other status
        // is named: 7 with the message "bad size" gives "ended with status 7: bad size", and with
        // no message "ended with status 7".
        result.reason = !reason.empty() && end.value == pc::kExitFailure
                            ? reason
                            : "ended with status " + std::to_string(end.value) +
                                  (reason.empty() ? "" : ": " + reason);
      }
      break;
    case WorkerEnd::Kind::kStopped:
      result.outcome = Outcome::kHung;
      // What the worker had written before it was stopped is not used here, nor is it for a signal
      // below.
      result.reason = "did not end within " + std::to_string(time_limit_seconds) +
                      " s and was stopped";
      break;
    case WorkerEnd::Kind::kSignalled:
      result.outcome = Outcome::kCrashed;
      // For this kind of end the value is a signal number, not an exit status.
      result.reason = "its drawing ended on signal " + std::to_string(end.value) + " (" +
                      strsignal(end.value) + ")";
      break;
  }
  return result;
}

// Whether the PNG of `file` is a regular file newer than its input and drawn with
// `drawn_with` (its kOptionsKeyword text).
bool UpToDate(const BatchFile& file, const std::string& drawn_with) {
  // A refused file is never up to date, so it still goes to the drawing step, where PrepareOutput
  // returns its refusal.
  if (!file.refusal.empty() || file.output.empty()) return false;
  struct stat input{}, png{};
  if (stat(file.input.c_str(), &input) != 0) return false;
  // O_NOFOLLOW refuses a link at the PNG's name, and O_NONBLOCK keeps the open from waiting if a
  // FIFO is there.
  const int fd = open(file.output.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(fdopen(fd, "rb"), std::fclose);
  if (!opened) {
    // When fdopen fails no stream owns the descriptor, and the null pointer does not run fclose,
    // so it is closed by hand.
    close(fd);
    return false;
  }
  // fstat looks at the file already open, so its type, its time and the text read below all belong
  // to the same file.
  if (fstat(fd, &png) != 0 || !S_ISREG(png.st_mode)) return false;
  // Nanoseconds count only when the seconds are equal: a PNG at 101.1 s is newer than an input at
  // 100.9 s although its nanosecond part is smaller. Equal times are not newer, so such a file is
  // drawn again.
  const auto newer = png.st_mtim.tv_sec != input.st_mtim.tv_sec
                         ? png.st_mtim.tv_sec > input.st_mtim.tv_sec
                         : png.st_mtim.tv_nsec > input.st_mtim.tv_nsec;
  return newer && host::ReadPngText(opened.get(), kOptionsKeyword) == drawn_with;
}

}  // namespace

// The default is stored before anything is looked up, so `seconds` is set on every path. Zero is
// refused, so there is no way to ask for no limit.
std::optional<int> ReadTimeLimit(const host::ProgramDescription& program,
                                 const host::CommandValues& values, int& seconds) {
  seconds = kDefaultTimeLimitSeconds;
  const auto it = values.find("--timeout");
  if (it == values.end()) return std::nullopt;
  const std::optional<int> given = WholeNumber(it->second, 1, kMaxTimeLimitSeconds);
  if (!given) {
    return host::RefuseCommandLine(program, "--timeout: '" + it->second +
                                                "' is not a whole number of seconds from 1 "
                                                "to " + std::to_string(kMaxTimeLimitSeconds));
  }
  seconds = *given;
  return std::nullopt;
}

std::optional<int> ReadBatchOptions(const host::ProgramDescription& program,
                                    const host::CommandValues& values,
                                    const std::vector<std::string>& operands,
                                    std::optional<BatchOptions>& batch) {
  const auto out = values.find("--out");
  if (out == values.end()) {
    // --timeout is not in this list because the single-file form takes it too.
    for (const char* option : {"--jobs", "--report", "--resume", "--shard"}) {
      if (values.contains(option)) {
        return host::RefuseCommandLine(program, std::string(option) + " goes with --out DIR");
      }
    }
    return std::nullopt;
  }
  // The options are gathered in a local and moved into `batch` only at the end, so a refusal on
  // the way leaves `batch` untouched.
  BatchOptions options;
  options.out = out->second;
  options.inputs = operands;
  options.jobs = Processors();
  options.time_limit_seconds = kDefaultTimeLimitSeconds;
  if (options.out.empty()) return host::RefuseCommandLine(program, "--out: the folder is ''");
  if (operands.empty()) return host::RefuseCommandLine(program, "--out DIR needs an INPUT");
  if (auto it = values.find("--jobs"); it != values.end()) {
    const std::optional<int> jobs = WholeNumber(it->second, 1, kMaxJobs);
    if (!jobs) {
      return host::RefuseCommandLine(program, "--jobs: '" + it->second + "' is not from 1 to " +
                                                  std::to_string(kMaxJobs));
    }
    options.jobs = *jobs;
  }
  if (auto status = ReadTimeLimit(program, values, options.time_limit_seconds)) return status;
  if (auto it = values.find("--report"); it != values.end()) {
    if (it->second.empty()) return host::RefuseCommandLine(program, "--report: the file is ''");
    options.report = it->second;
  }
  options.resume = values.contains("--resume");
  if (auto it = values.find("--shard"); it != values.end()) {
    const std::string& text = it->second;
    const size_t slash = text.find('/');
    // N is read first because it is the upper bound for K. "3/8" gives parts 8 and part 3, so
    // shard 2 of 8; "9/8", "3" and "1/2/3" are all refused.
    const std::optional<int> parts =
        slash == std::string::npos ? std::nullopt : WholeNumber(text.substr(slash + 1), 1, kMaxShards);
    const std::optional<int> part =
        parts ? WholeNumber(text.substr(0, slash), 1, *parts) : std::nullopt;
    if (!part) {
      return host::RefuseCommandLine(program, "--shard: '" + text + "' is not K/N with K from 1 "
                                              "to N and N from 1 to " + std::to_string(kMaxShards));
    }
    // The command line counts parts from 1, while ShardOf gives them from 0.
    options.shard = size_t(*part - 1);
    options.shards = size_t(*parts);
  }
  batch = std::move(options);
  return std::nullopt;
}

// An errno outside this list, such as a name that is too long, concerns the one file and lets the
// batch go on.
bool StopsTheBatch(int error_number) {
  switch (error_number) {
    case EACCES: case EPERM: case EROFS: case ENOSPC: case EDQUOT: case EIO: return true;
  }
  return false;
}

// Order matters here: the folder is made and tried, the files are listed, sharded and checked for
// resuming, the workers run, and only then are messages, summary and report written. Every result
// starts as "not done", so whatever an early stop leaves behind is already marked.
int RunBatch(const host::ProgramDescription& program, const BatchOptions& options,
             const NameFilter& taken, const RenderFile& render) {
  const std::string name(program.name);
  std::error_code error;
  std::filesystem::create_directories(options.out, error);
  // The test is whether the folder is there now, not whether create_directories reported an error.
  if (!std::filesystem::is_directory(options.out)) {
    Tell(name, options.out.string() + ": the output folder cannot be made: " +
                   (error ? error.message() : "a file is in the way"));
    return pc::kExitFailure;
  }
  // A folder that takes no file is said once, before anything is drawn.
  if (const OutputFile trial(options.out / "trial.png"); !trial.file()) {
    Tell(name, options.out.string() + ": the PNGs cannot be written there: " +
                   std::strerror(trial.error_number()));
    return pc::kExitFailure;
  }
  std::vector<BatchFile> files = ListBatchFiles(options.inputs, options.out, taken);
  // Sharding comes after the full listing, so clashes between PNG names are settled over all the
  // inputs.
  std::erase_if(files, [&options](const BatchFile& file) {
    return ShardOf(file, options.shards) != options.shard;
  });
  for (const std::filesystem::path& folder : OutputFolders(files, options.out)) {
    RemoveLeftovers(folder);
  }
  std::vector<FileResult> results(files.size());
  std::vector<size_t> to_draw;  // the files the workers take, by their place in `files`
  for (size_t i = 0; i < files.size(); ++i) {
    results[i].input = files[i].input;
    results[i].outcome = Outcome::kNotDone;
    if (options.resume && UpToDate(files[i], options.drawn_with)) {
      results[i].outcome = Outcome::kSkipped;
      results[i].reason = "its PNG is newer and was drawn with the same options";
      results[i].output = files[i].output.string();
    } else {
      to_draw.push_back(i);
    }
  }
  std::optional<std::string> refused_command, output_failure;
  size_t done = 0;
  int stop_signal = 0;
  {
    // This stands before the workers start, and the caught signal is copied out at the end of the
    // block while the object still exists.
    const StopSignals signals;
    ProgressLine progress(stderr, name, to_draw.size());
    progress.Show(0);
    WorkerPlan plan;
    plan.items = to_draw.size();
    plan.workers = options.jobs;
    plan.time_limit = std::chrono::seconds(options.time_limit_seconds);
    // The tick bounds how long a caught signal can go unnoticed while no worker ends.
    plan.tick_every = std::chrono::milliseconds(250);
    plan.confined = true;
    // The temporary PNG of each file being drawn, made here: the worker opens nothing.
    std::vector<std::unique_ptr<OutputFile>> outputs(files.size());
    const auto refuse = [&](const BatchFile& file, const std::string& why, int status) {
      WorkerEnd end;
      end.value = status;
      end.output = name + ": " + TerminalText(file.input + ": " + why) + "\n";
      return end;
    };
    RunWorkers(
        plan,
        [&](size_t item, ItemFiles& handed) -> std::optional<WorkerEnd> {
          const BatchFile& file = files[to_draw[item]];
          // Folders inside OUT are made here, just before the file is drawn, so a file that is
          // never reached leaves no empty folder.
          if (const std::string refusal = PrepareOutput(file, options.out); !refusal.empty()) {
            return refuse(file, refusal, pc::kExitFailure);
          }
          std::string why;
          handed.input = OpenInputFile(file.input, why);
          if (handed.input < 0) return refuse(file, why, pc::kExitFailure);
          auto output = std::make_unique<OutputFile>(file.output);
          if (!output->file()) {
            return refuse(file, output->error(), StopsTheBatch(output->error_number())
                                                    ? kExitOutputFailed
                                                    : int(pc::kExitFailure));
          }
          // The worker's side gets a duplicate, so closing it does not close the stream that the
          // OutputFile holds for Place.
          handed.output = fcntl(fileno(output->file()), F_DUPFD_CLOEXEC, 0);
          outputs[to_draw[item]] = std::move(output);
          return std::nullopt;
        },
        [&](size_t item, const ItemFiles& handed) {
          StopSignals::LeaveToTheBatch();
          const BatchFile& file = files[to_draw[item]];
          return render(file.input, file.output.string(), handed);
        },
        [&](size_t item, const WorkerEnd& drawn) {
          // From here on `item` is a place in `files`; the lookups below depend on this step
          // coming first.
          item = to_draw[item];
          // A PNG written is placed; the temporary file of any other end is removed.
          WorkerEnd end = drawn;
          // Moved into a local so that the temporary file is dealt with on every return from this
          // function.
          const std::unique_ptr<OutputFile> output = std::move(outputs[item]);
          const bool written = end.kind == WorkerEnd::Kind::kExited &&
                               (end.value == pc::kExitOk || end.value == kExitNothingDrawn);
          // Placing comes before the result is made, so a PNG that cannot be placed is told as a
          // failure although its worker succeeded.
          if (written && output && !output->Place()) {
            end = refuse(files[item], output->error(), StopsTheBatch(output->error_number())
                                                         ? kExitOutputFailed
                                                         : int(pc::kExitFailure));
          }
          // The single-file form refuses its command line for every file alike (a mode the
          // adapter does not have): said once, and the batch ends.
          if (end.kind == WorkerEnd::Kind::kExited && end.value == pc::kExitUsage) {
            refused_command = end.output;
            return false;
          }
          // A PNG that no file could write: said once, and the batch ends.
          if (end.kind == WorkerEnd::Kind::kExited && end.value == kExitOutputFailed) {
            // Like a refused command line, this returns before a result is stored, so the file
            // itself also stays "not done".
            output_failure = ReasonIn(end.output, name, files[item].input);
            return false;
          }
          results[item] = ResultOf(files[item], end, name, options.time_limit_seconds);
          progress.Show(++done);
          return StopSignals::Caught() == 0;
        },
        [&] {
          // The count is unchanged here; the call refreshes the line between two ends.
          progress.Show(done);
          return StopSignals::Caught() == 0;
        });
    stop_signal = StopSignals::Caught();
  }
  // This ends the run without a summary or a report.
  if (refused_command) {
    std::fputs(refused_command->c_str(), stderr);
    return pc::kExitUsage;
  }

  std::string not_done_reason;
  // A write failure goes before a signal as the reason for undone files, though the exit status at
  // the end favours the signal.
  if (output_failure) {
    Tell(name, *output_failure + "; the batch stops");
    not_done_reason = "the batch stopped: " + *output_failure;
  } else if (stop_signal != 0) {
    not_done_reason = "the batch was interrupted (" + SignalName(stop_signal) + ")";
  }
  for (FileResult& result : results) {
    // Undone files get the common reason and no line of their own; drawn and skipped ones are not
    // told either.
    if (result.outcome == Outcome::kNotDone) result.reason = not_done_reason;
    if (result.outcome == Outcome::kDrawn || result.outcome == Outcome::kNotDone ||
        result.outcome == Outcome::kSkipped) {
      continue;
    }
    Tell(name, result.input + ": " +
                   (result.outcome == Outcome::kNothingDrawn ? std::string(kNothingDrawn) : "") +
                   result.reason);
  }
  if (stop_signal != 0) {
    std::fprintf(stderr, "%s: interrupted (%s)\n", name.c_str(), SignalName(stop_signal).c_str());
  }
  std::printf("%s\n", Summary(results).c_str());
  std::fflush(stdout);
  int status = WorstExitStatus(results);
  if (!options.report.empty()) {
    std::string why;
    if (!WriteReport(options.report, results, why)) {
      Tell(name, options.report + ": the report cannot be written: " + why);
      // A lost report replaces even a clean status, since the caller asked for it.
      status = pc::kExitFailure;
    }
  }
  // A signal outranks every other status: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
  return stop_signal != 0 ? 128 + stop_signal : status;
}

}  // namespace vorn::render
