// vorn-render: draws one picture file with the kit's own loaders on a headless machine and
// writes the visible page as a PNG.
//
//   vorn-render [--mode WxHxD] [--at X,Y] INPUT OUTPUT.png
//
// The mode (default 640x480x32) is set through the mode module and cleared to black; INPUT is
// loaded at X,Y (default 0,0) by the entry point for its extension: .bmp, .ico and .cur by
// LoadImage, .pcx by LoadPcx, .gif by LoadGif. A host path is read through its folder as the
// machine's drive D:; a DOS name such as C:\VORN\VORN.BMP is read as the loaders take it (C: is
// drive_c beside the executable).
// A load that ends the program writes its message on stderr, no PNG, and exits 1; the key
// wait of the failure ends at once. Bad arguments: a usage line, exit 2.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/loader.h"
#include "platform/dos_files.h"
#include "platform/frame.h"
#include "platform/host/headless_frontend.h"
#include "platform/host/png_file.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "video/pixels.h"
#include "video/svga.h"

using namespace vorn;

namespace {

constexpr char kUsage[] = "usage: vorn-render [--mode WxHxD] [--at X,Y] INPUT OUTPUT.png\n";
constexpr char kInputDrive = 'D';

struct Options {
  int16_t width = 640, height = 480, depth = 32;
  int16_t x = 0, y = 0;
  std::filesystem::path input, output;
};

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

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string_view> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--mode" || arg == "--at") && i + 1 < argc) {
      const std::string_view value = argv[++i];
      if (arg == "--mode") {
        std::array<int16_t, 3> mode{};
        if (!ParseNumbers(value, 'x', mode)) return std::nullopt;
        options.width = mode[0], options.height = mode[1], options.depth = mode[2];
      } else {
        std::array<int16_t, 2> at{};
        if (!ParseNumbers(value, ',', at)) return std::nullopt;
        options.x = at[0], options.y = at[1];
      }
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return std::nullopt;
  options.input = files[0];
  options.output = files[1];
  return options;
}

enum class Loader { kImage, kPcx, kGif };

std::optional<Loader> LoaderFor(const std::filesystem::path& input) {
  std::string extension = input.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (extension == ".bmp" || extension == ".ico" || extension == ".cur") return Loader::kImage;
  if (extension == ".pcx") return Loader::kPcx;
  if (extension == ".gif") return Loader::kGif;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseArguments(argc, argv);
  const std::optional<Loader> loader = options ? LoaderFor(options->input) : std::nullopt;
  if (!options || !loader) {
    std::fputs(kUsage, stderr);
    return pc::kExitNoTerminal;
  }

  pc::MachineScope scope;
  pc::HeadlessFrontend frontend(scope.machine());

  // A host path is reached through its folder as drive D:; a DOS name with a drive that is
  // no host path (C:\VORN\VORN.BMP) goes to the loader as it is.
  const std::string given = options->input.string();
  const bool dos_name = given.size() > 2 && std::isalpha(static_cast<unsigned char>(given[0])) &&
                        given[1] == ':' && (given[2] == '\\' || given[2] == '/') &&
                        !std::filesystem::exists(options->input);
  std::string name = given;
  if (!dos_name) {
    std::error_code error;
    const std::filesystem::path input = std::filesystem::absolute(options->input, error);
    pc::SetDriveFolder(kInputDrive, input.parent_path());
    name = std::string(1, kInputDrive) + ":\\" + input.filename().string();
  }

  bool mode_refused = false;
  const int status = pc::RunProgram([&] {
    int16_t width = options->width, height = options->height, depth = options->depth;
    SetModeBySize(width, height, depth);
    if (depth == -1) {
      mode_refused = true;
      return;
    }
    ClearScreen(0);
    // There is no keyboard: a key in the buffer ends the failure's key wait at once.
    frontend.Type(pc::CharKey(' '));
    int16_t x = options->x, y = options->y;
    switch (*loader) {
      case Loader::kImage:
        LoadImage(name, x, y);
        break;
      case Loader::kPcx:
        LoadPcx(name, x, y);
        break;
      case Loader::kGif:
        LoadGif(name, x, y);
        break;
    }
  });
  if (mode_refused) {
    std::fprintf(stderr, "vorn-render: depth %d is not supported\n", int(options->depth));
    std::fputs(kUsage, stderr);
    return pc::kExitNoTerminal;
  }
  if (status != pc::kExitOk) {
    // The messages the run showed (the image failure's, or the mode module's).
    for (const std::string& line : frontend.echoed()) std::fprintf(stderr, "%s\n", line.c_str());
    return status;
  }

  std::string error;
  if (!pc::WritePng(options->output, scope.machine().Snapshot(), error)) {
    std::fprintf(stderr, "vorn-render: cannot write %s: %s\n", options->output.c_str(),
                 error.c_str());
    return pc::kExitFailure;
  }
  return pc::kExitOk;
}
