// vorn-render: draws one picture file with the kit's own loaders on a headless machine and
// writes the visible page as a PNG; with --out, many files (batch.h).
//
//   vorn-render [--mode WxHxD] [--at X,Y | --fit] [--timeout SECONDS] [--help] [--version]
//               INPUT OUTPUT.png
//   vorn-render [--mode WxHxD] [--at X,Y | --fit] [-j N] [--timeout SECONDS] [--report FILE]
//               --out DIR INPUT...
//
// The mode (default 640x480x32) is set through the mode module and cleared to black; INPUT is
// loaded at X,Y (default 0,0) by the entry point for its extension: .bmp, .ico and .cur by
// LoadImage, .pcx by LoadPcx, .gif by LoadGif. With --fit the screen is made to the picture's
// size at the mode's depth and the picture drawn at 0,0 (drawing.h). A host path is read through its folder as the
// machine's drive D:; a DOS name such as C:\VORN\VORN.BMP is read as the loaders take it (C: is
// drive_c beside the executable).
//
// Every message names the program and the input ("vorn-render: PIC.BMP: Unknown type.").
// Exit status:
//   0  the picture was drawn and the PNG written
//   1  the input does not exist or cannot be read (nothing is loaded), a load that ends the
//      program (its message; no PNG, the failure's key wait ends at once), or a PNG that
//      cannot be written
//   2  a command line that does not parse: an option, a mode, an input extension no reader
//      takes, an output name that does not end in .png
//   3  the file loaded but drew nothing (a variant its reader leaves undrawn, or a place off
//      the screen): the PNG is written all the same, and the reason goes to stderr
// and with --out the status of the worst file, or 128 + the signal that stopped the batch.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/command_line.h"
#include "host/png_file.h"
#include "import/load_reason.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/video_adapter.h"
#include "tools/vorn_render/batch.h"
#include "tools/vorn_render/batch_results.h"
#include "tools/vorn_render/drawing.h"
#include "tools/vorn_render/input_file.h"
#include "tools/vorn_render/output_file.h"
#include "tools/vorn_render/terminal_text.h"

using namespace vorn;

namespace {

using render::kExitNothingDrawn;
constexpr char kInputDrive = 'D';

constexpr host::CommandOption kOptions[] = {
    {"--mode", "WxHxD", "the screen: width, height and depth 8, 15, 16, 24 or 32\n(default 640x480x32)"},
    {"--at", "X,Y", "where the picture's top-left corner goes (default 0,0)"},
    {"--fit", "", "the PNG at the picture's own size: drawn at 0,0 on a screen\n"
                  "of its size (the depth from --mode) instead of the whole screen"},
    {"--out", "DIR", "draw every INPUT into a PNG under DIR (made if missing),\n"
                     "named after it with .png added (TITLE.BMP gives\n"
                     "DIR/TITLE.BMP.png), a folder's files at their path below it"},
    {"--jobs", "N", "with --out: draw N files at once, in N confined worker\n"
                    "processes (default: the number of processors)", "-j"},
    {"--timeout", "SECONDS", "stop a file still being drawn after SECONDS, and\n"
                             "report it as hung (default 30)"},
    {"--report", "FILE", "with --out: write one CSV row per file to FILE: input,\n"
                         "status, reason and output"},
    {"--resume", "", "with --out: skip each INPUT whose PNG is newer than it\n"
                     "and was drawn with the same --mode, --at and --fit"},
    {"--shard", "K/N", "with --out: draw only the K-th of N parts of the files,\n"
                       "chosen by each file's path below its INPUT (the same on\n"
                       "every host)"},
};

constexpr std::string_view kForms[] = {
    "[--mode WxHxD] [--at X,Y | --fit] [--timeout SECONDS] [--help] [--version] INPUT "
    "OUTPUT.png",
    "[--mode WxHxD] [--at X,Y | --fit] [-j N] [--timeout SECONDS] [--report FILE] [--resume] "
    "[--shard K/N] --out DIR INPUT...",
};

constexpr host::ProgramDescription kProgram{
    "vorn-render",
    "Draws a BMP, ICO, CUR, PCX or GIF file with the kit's own readers on a headless\n"
    "screen and writes what the screen shows as a PNG. A file that loads but draws\n"
    "nothing still gives its PNG, and the reason is told.\n"
    "\n"
    "With --out, draws every INPUT, and every .bmp, .ico, .cur, .pcx and .gif file in\n"
    "an INPUT that is a folder and in the folders below it. On a terminal a progress\n"
    "line shows the files done, the rate and the time left; at the end each file not\n"
    "drawn is told on stderr and the summary of drawn, nothing drawn and refused files\n"
    "on stdout.",
    kOptions,
    "INPUT OUTPUT.png",
    kForms,
    "Exit status:\n"
    "  0  drawn (with --out: every file)\n"
    "  1  an input that cannot be read, or the reader's failure (its message, no\n"
    "     PNG); with --out: a file refused, hung or crashed, or an output folder or\n"
    "     report that cannot be written\n"
    "  2  a bad command line\n"
    "  3  nothing was drawn (the PNG is written, the reason told); with --out: no\n"
    "     file refused, and one or more that drew nothing\n"
    "  128 + N  with --out: stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129\n"
    "     SIGHUP); the summary and the report tell what was done\n"
    "\n"
    "Examples:\n"
    "  $ vorn-render --mode 640x480x8 TITLE.PCX title.png\n"
    "  $ vorn-render -j 4 --report report.csv --out pictures game/",
    "[OPTION]... INPUT OUTPUT.png | [OPTION]... --out DIR INPUT..."};

struct Options {
  int16_t width = 640, height = 480, depth = 32;
  int16_t x = 0, y = 0;
  bool fit = false;  // the PNG at the picture's own size
  int time_limit_seconds = render::kDefaultTimeLimitSeconds;  // the single-file form's
  std::string input, output;
  std::optional<render::BatchOptions> batch;  // the batch form's, when --out is given
};

using render::Loader;

// The options a PNG was drawn with, as its text chunk kOptionsKeyword records them for
// --resume: "--mode 640x480x32 --at 0,0" or "--mode 640x480x8 --fit".
std::string DrawingOptions(const Options& options) {
  std::string text = "--mode " + std::to_string(options.width) + "x" +
                     std::to_string(options.height) + "x" + std::to_string(options.depth);
  if (options.fit) return text + " --fit";
  return text + " --at " + std::to_string(options.x) + "," + std::to_string(options.y);
}

// Parses `count` 16-bit numbers separated by `separator`, e.g. "640x480x32".
template <size_t count>
bool ParseNumbers(std::string_view text, char separator, std::array<int16_t, count>& out) {
  for (size_t i = 0; i < count; ++i) {
    const size_t end = i + 1 < count ? text.find(separator) : text.size();
    if (end == std::string_view::npos) return false;
    const std::string_view part = text.substr(0, end);
    const auto [rest, error] = std::from_chars(part.data(), part.data() + part.size(), out[i]);
    if (error != std::errc() || rest != part.data() + part.size() || part.empty()) return false;
    text.remove_prefix(std::min(text.size(), end + 1));
  }
  return true;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The extension of a host path or a DOS name, lower-cased ("" when it has none).
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t separator = name.find_last_of("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return "";
  return Lower(name.substr(dot));
}

std::optional<Loader> LoaderFor(const std::string& extension) {
  if (extension == ".bmp" || extension == ".ico" || extension == ".cur") return Loader::kImage;
  if (extension == ".pcx") return Loader::kPcx;
  if (extension == ".gif") return Loader::kGif;
  return std::nullopt;
}

// Refuses an input whose extension no reader takes.
std::optional<int> RefuseInputName(const std::string& input) {
  const std::string extension = ExtensionOf(input);
  if (LoaderFor(extension)) return std::nullopt;
  return host::RefuseCommandLine(
      kProgram, render::TerminalText(input) + ": no reader takes " +
                    (extension.empty() ? std::string("a name without an extension")
                                       : render::TerminalText(extension) + " files") +
                    "; the readers take .bmp, .ico, .cur, .pcx and .gif");
}

// Whether a host path names nothing at all (a DOS name such as C:\VORN\X.BMP is left to the
// machine's drives).
bool IsDosName(const std::string& given);
bool IsMissing(const std::string& input) {
  struct stat status{};
  return !IsDosName(input) && lstat(input.c_str(), &status) != 0 &&
         (errno == ENOENT || errno == ENOTDIR);
}
bool IsFolder(const std::string& input) {
  std::error_code error;
  return std::filesystem::is_directory(input, error);
}

// Reads the command line into `options`; returns the status to end with at once.
std::optional<int> ReadOptions(int argc, char** argv, Options& options) {
  host::CommandValues values;
  std::vector<std::string> operands;
  if (auto status = host::ReadCommandLine(argc, argv, kProgram, values, &operands)) return status;
  if (auto it = values.find("--mode"); it != values.end()) {
    std::array<int16_t, 3> mode{};
    if (!ParseNumbers(it->second, 'x', mode)) {
      return host::RefuseCommandLine(kProgram, "--mode: '" + it->second + "' is not WxHxD");
    }
    const int16_t depth = mode[2];
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
      return host::RefuseCommandLine(kProgram, "--mode: depth " + std::to_string(depth) +
                                                 " is not one of 8, 15, 16, 24 and 32");
    }
    options.width = mode[0], options.height = mode[1], options.depth = depth;
  }
  if (auto it = values.find("--at"); it != values.end()) {
    std::array<int16_t, 2> at{};
    if (!ParseNumbers(it->second, ',', at)) {
      return host::RefuseCommandLine(kProgram, "--at: '" + it->second + "' is not X,Y");
    }
    options.x = at[0], options.y = at[1];
  }
  if (values.contains("--fit")) {
    if (values.contains("--at")) {
      return host::RefuseCommandLine(kProgram, "--at goes without --fit, which draws at 0,0");
    }
    options.fit = true;
  }
  if (auto status = render::ReadTimeLimit(kProgram, values, options.time_limit_seconds)) {
    return status;
  }
  if (auto status = render::ReadBatchOptions(kProgram, values, operands, options.batch)) {
    return status;
  }
  if (options.batch) {
    options.batch->drawn_with = DrawingOptions(options);
    for (const std::string& input : operands) {
      if (IsMissing(input) || IsFolder(input)) continue;  // told as the batch goes
      if (auto status = RefuseInputName(input)) return status;
    }
    return std::nullopt;
  }
  if (operands.size() != 2) {
    return host::RefuseCommandLine(kProgram, "an INPUT and an OUTPUT.png are needed, " +
                                               std::to_string(operands.size()) + " given");
  }
  options.input = operands[0];
  options.output = operands[1];
  if (!IsMissing(options.input)) {  // a missing one is told before anything is loaded
    if (auto status = RefuseInputName(options.input)) return status;
  }
  if (ExtensionOf(options.output) != ".png") {
    return host::RefuseCommandLine(kProgram, render::TerminalText(options.output) +
                                                 ": the output is a PNG file, and "
                                                            "its name ends in .png");
  }
  return std::nullopt;
}

void Say(const Options& options, const std::string& message) {
  render::Tell(kProgram.name, options.input + ": " + message);
}

// What a file is drawn from and into. In a batch's worker both are descriptors the batch
// opened, for a worker opens nothing itself; the single-file form opens its input itself and
// places the PNG (output -1). An input of -1 is a DOS name, read through the machine's drives.
struct FileEnds {
  int input = -1;
  int output = -1;
};

// A DOS name with a drive that is no host path (C:\VORN\VORN.BMP) goes to the loader as it is.
bool IsDosName(const std::string& given) {
  std::error_code error;
  return given.size() > 2 && std::isalpha(static_cast<unsigned char>(given[0])) &&
         given[1] == ':' && (given[2] == '\\' || given[2] == '/') &&
         !std::filesystem::exists(given, error);
}

// Why the file behind a DOS name cannot be read, or "" when it can.
std::string UnreadableDosFile(const std::string& dos_name) {
  std::filesystem::path path;
  {
    // The drives are the machine's: a small one maps the name.
    pc::MachineConfig config;
    config.adapter.memory_bytes = 0x10000;
    const pc::MachineScope scope(config);
    path = pc::HostPath(dos_name);
  }
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // A folder on the way that cannot be searched is no missing file.
  if (error && error != std::errc::no_such_file_or_directory &&
      error != std::errc::not_a_directory) {
    return "cannot be read: " + error.message();
  }
  if (path.empty() || !std::filesystem::exists(status)) return "no such file or folder";
  if (std::filesystem::is_directory(status)) return "is a folder, not a file";
  std::ifstream in(path, std::ios::binary);
  if (in) in.get();
  if (!in && !in.eof()) {
    return "cannot be read: " + std::error_code(errno, std::generic_category()).message();
  }
  return "";
}

// One load of the input, the screen cleared to `background` first. A host file, handed over
// as a descriptor, is named D:\ and its file name on the machine.
render::Drawing RenderOnce(const Options& options, const FileEnds& ends, Loader loader,
                           int32_t background) {
  render::DrawRequest request;
  if (ends.input >= 0) {
    request.dos_name = std::string(1, kInputDrive) + ":\\" +
                       std::filesystem::path(options.input).filename().string();
    request.input_descriptor = ends.input;
  } else {
    request.dos_name = options.input;
  }
  request.loader = loader;
  request.width = options.width, request.height = options.height, request.depth = options.depth;
  request.x = options.x, request.y = options.y;
  request.fit = options.fit;
  request.background = background;
  return render::Draw(request);
}

// Why a load drew nothing: the reason its reader gave, else where it drew the picture.
std::string NotDrawnReason(const render::Drawing& run) {
  if (!run.reason.empty()) return run.reason;
  if (run.place) {
    const LoadPlace& p = *run.place;
    if (p.x >= run.screen_width || p.y >= run.screen_height || p.x + p.width <= 0 ||
        p.y + p.height <= 0) {
      return "the picture (" + std::to_string(p.width) + " x " + std::to_string(p.height) +
             ") at " + std::to_string(p.x) + "," + std::to_string(p.y) + " lies outside the " +
             std::to_string(run.screen_width) + " x " + std::to_string(run.screen_height) +
             " screen";
    }
  }
  return "its reader drew no pixel of it on this screen";
}

// Writes the frame as the PNG options.output (output_file.h); returns 0, or the status of
// its failure, told: 1 for this file alone (something in its way), render::kExitOutputFailed
// when the cause is one the batch's other files meet too (no permission, a full disk).
int WriteOutput(const Options& options, const pc::Frame& frame) {
  render::OutputFile output(options.output);
  std::string error;
  int error_number = 0;
  const host::PngText drawn_with[] = {{std::string(render::kOptionsKeyword), DrawingOptions(options)}};
  if (output.file() && !host::WritePng(output.file(), frame, drawn_with, error, error_number)) {
    Say(options, options.output + " cannot be written: " + error);
  } else if (output.Place()) {
    return pc::kExitOk;
  } else {
    Say(options, output.error());
    error_number = output.error_number();
  }
  return render::StopsTheBatch(error_number) ? render::kExitOutputFailed : pc::kExitFailure;
}

// Writes the frame as a PNG into the descriptor a batch's worker was handed, which the batch
// places; returns 0, or the status of its failure, told, as WriteOutput does.
int WriteInto(const Options& options, int output, const pc::Frame& frame) {
  const int copy = fcntl(output, F_DUPFD_CLOEXEC, 0);
  std::FILE* file = copy >= 0 ? fdopen(copy, "wb") : nullptr;
  std::string error;
  int error_number = 0;
  bool written = false;
  if (!file) {
    error_number = errno;
    error = std::strerror(error_number);
    if (copy >= 0) close(copy);
  } else {
    const host::PngText drawn_with[] = {
        {std::string(render::kOptionsKeyword), DrawingOptions(options)}};
    written = host::WritePng(file, frame, drawn_with, error, error_number);
    if (std::fclose(file) != 0 && written) {
      written = false;
      error_number = errno;
      error = std::strerror(error_number);
    }
  }
  if (written) return pc::kExitOk;
  Say(options, options.output + " cannot be written: " + error);
  return render::StopsTheBatch(error_number) ? render::kExitOutputFailed : pc::kExitFailure;
}

// The modes there are, by resolution and grouped by the depths each has: "the modes are
// 320x200, 320x240, ... and 2048x1536, each at depth 8, 15, 16, 24 or 32".
std::string ModeList() {
  std::map<std::pair<int, int>, std::set<int>> depths;  // by width and height
  for (const pc::ModeSpec& mode : pc::StandardModeTable()) {
    const int bits = mode.bits_per_pixel;
    if (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32) {
      depths[{mode.width, mode.height}].insert(bits);
    }
  }
  std::map<std::set<int>, std::vector<std::string>> groups;  // resolutions by their depths
  for (const auto& [size, bits] : depths) {
    groups[bits].push_back(std::to_string(size.first) + "x" + std::to_string(size.second));
  }
  const auto list = [](const auto& items, const std::string& last) {
    std::string text;
    size_t i = 0;
    for (const auto& item : items) {
      text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ");
      if constexpr (std::is_same_v<std::decay_t<decltype(item)>, int>) {
        text += std::to_string(item);
      } else {
        text += item;
      }
      ++i;
    }
    return text;
  };
  std::string text = "the modes are ";
  size_t group = 0;
  for (const auto& [bits, sizes] : groups) {
    if (group++ > 0) text += "; ";
    text += list(sizes, " and ") + (sizes.size() == 1 ? " at depth " : ", each at depth ") +
            list(bits, " or ");
  }
  return text;
}

// Draws options.input into options.output; returns the exit status.
int RenderFile(const Options& options, const FileEnds& ends) {
  const Loader loader = *LoaderFor(ExtensionOf(options.input));
  render::Drawing run = RenderOnce(options, ends, loader, 0);
  if (run.mode_missing) {
    return host::RefuseCommandLine(kProgram, "--mode: no " + std::to_string(options.width) + "x" +
                                               std::to_string(options.height) + "x" +
                                               std::to_string(options.depth) + " mode; " +
                                               ModeList());
  }
  if (run.status != pc::kExitOk) {
    // The reader's own message, and after it the reason the reader gave.
    for (size_t i = 0; i < run.echoed.size(); ++i) {
      const bool last = i + 1 == run.echoed.size();
      Say(options, run.echoed[i] + (last && !run.reason.empty() ? " (" + run.reason + ")" : ""));
    }
    return run.status;
  }
  if (!run.too_large.empty()) {
    Say(options, run.too_large);
    return pc::kExitFailure;
  }

  const int written = ends.output >= 0 ? WriteInto(options, ends.output, run.frame)
                                        : WriteOutput(options, run.frame);
  if (written != pc::kExitOk) return written;

  // A picture drawn in the background's own colour shows no change: on another background
  // every pixel it draws does.
  constexpr int32_t kOtherBackground = 0x5A5A5A;
  if (!run.drawn && !RenderOnce(options, ends, loader, kOtherBackground).drawn) {
    Say(options, "nothing was drawn: " + NotDrawnReason(run));
    return kExitNothingDrawn;
  }
  return pc::kExitOk;
}

// The single-file form: the input opened here (a DOS name read through the machine's drives),
// the PNG placed here.
int RenderSingleFile(const Options& options) {
  // A file in the way is told before any drawing.
  if (const std::string way = render::InTheWay(options.output); !way.empty()) {
    Say(options, way);
    return pc::kExitFailure;
  }
  FileEnds ends;
  std::string why;
  if (IsDosName(options.input)) {
    why = UnreadableDosFile(options.input);
  } else {
    ends.input = render::OpenInputFile(options.input, why);
  }
  if (!why.empty()) {
    Say(options, why);
    return pc::kExitFailure;
  }
  const int status = RenderFile(options, ends);
  if (ends.input >= 0) close(ends.input);
  return status;
}

// The single-file form's bound in time: a file still being read or drawn when the alarm
// goes is told as hung, and the program ends with status 1 (a temporary PNG it may leave is
// removed by the next run over its folder).
std::string hung_message;  // made before the alarm is set; the handler only writes it
void EndAsHung(int) {
  if (write(STDERR_FILENO, hung_message.data(), hung_message.size()) < 0) {
    // Nothing more can be told.
  }
  _exit(pc::kExitFailure);
}
void SetAlarm(const Options& options) {
  hung_message = std::string(kProgram.name) + ": " +
                 render::TerminalText(options.input + ": did not end within " +
                                      std::to_string(options.time_limit_seconds) +
                                      " s and was stopped") +
                 "\n";
  struct sigaction action{};
  action.sa_handler = EndAsHung;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(unsigned(options.time_limit_seconds));
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto status = ReadOptions(argc, argv, options)) return *status;
  if (!options.batch) {
    render::RemoveLeftovers(std::filesystem::path(options.output).parent_path());
    SetAlarm(options);
    const int status = RenderSingleFile(options);
    return status == render::kExitOutputFailed ? int(pc::kExitFailure) : status;
  }
  return render::RunBatch(
      kProgram, *options.batch,
      [](const std::string& name) { return LoaderFor(ExtensionOf(name)).has_value(); },
      [&options](const std::string& input, const std::string& output,
                 const render::ItemFiles& files) {
        Options file = options;
        file.input = input;
        file.output = output;
        return RenderFile(file, FileEnds{files.input, files.output});
      });
}
