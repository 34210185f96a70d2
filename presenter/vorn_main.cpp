// VORN: the slide presentation of the ratings, in a window.
#include <filesystem>
#include <system_error>

#include "platform/host/command_line.h"
#include "platform/host/sdl_program.h"
#include "presenter/presenter.h"

using namespace vorn;

namespace {

constexpr pc::CommandOption kOptions[] = {
    {"--drive-c", "DIR",
     "present the pictures of the folder DIR, which becomes drive C:\n"
     "(DIR/VORN/VORN.BMP, G.BMP, B.BMP, A.BMP and F.BMP); without it,\n"
     "drive C: is the folder drive_c beside the program"},
};

constexpr pc::ProgramDescription kProgram{
    "vorn",
    "The VORN rating presentation, in a window: a title picture and one picture per\n"
    "rating. A click on the button of each picture shows the next; after the last one\n"
    "any key, or 10 seconds, ends it. Alt+Enter: full screen; F12: a screenshot.\n"
    "Exit status: 0 done or the window closed; 1 no display, no VESA mode or a picture\n"
    "the program cannot read; 2 a bad option.",
    kOptions};

}  // namespace

int main(int argc, char** argv) {
  pc::CommandValues options;
  if (auto status = pc::ReadCommandLine(argc, argv, kProgram, options)) return *status;

  std::filesystem::path drive_c;
  if (auto it = options.find("--drive-c"); it != options.end()) {
    std::error_code ec;
    if (it->second.empty() || !std::filesystem::is_directory(it->second, ec)) {
      return pc::RefuseCommandLine(kProgram, "--drive-c: '" + it->second + "' is not a folder");
    }
    drive_c = std::filesystem::absolute(it->second, ec);
  }
  return pc::RunWindowedProgram("VORN", presenter::RunPresentation, drive_c);
}
