// VORN: the slide presentation of the ratings, in a window.
#include <filesystem>
#include <system_error>

#include "host/command_line.h"
#include "host/sdl_program.h"
#include "presenter/presenter.h"
#include "presenter/window_icon.h"

using namespace vorn;

namespace {

// The names here are the keys main looks up in the parsed values, so a renamed option must be
// renamed there too, or its lookup finds nothing.
constexpr host::CommandOption kOptions[] = {
    {"--keys", "",
     "keys press the button too: Space, Enter, Right and Page Down (what\n"
     "presentation clickers send); one key press shows the next picture"},
    {"--drive-c", "DIR",
     "present the pictures of the folder DIR, which becomes drive C:\n"
     "(DIR/VORN/VORN.BMP, G.BMP, B.BMP, A.BMP and F.BMP); without it,\n"
     "drive C: is the folder drive_c beside the program, else\n"
     "../share/vorn/drive_c from its folder (an installed vorn)"},
};

// The 10 seconds in this text are typed by hand: a change of kClosingWaitSeconds does not reach
// them.
constexpr host::ProgramDescription kProgram{
    "vorn",
    "The VORN rating presentation, in a window: a title picture and one picture per\n"
    "rating. A click on the button of each picture shows the next; after the click on the\n"
    "last one, that picture stays as it is for up to 10 seconds, or until any key.\n"
    "Alt+Enter: full screen; F12: a screenshot.\n"
    "Exit status: 0 done or the window closed; 1 no display, no VESA mode or a picture\n"
    "the program cannot read (also when the window is closed over its message); 2 a bad\n"
    "option; 130 Ctrl-C or SIGINT; 129 SIGHUP; 143 SIGTERM.",
    kOptions};

}  // namespace

int main(int argc, char** argv) {
  host::CommandValues options;
  // A status here ends the program before any window is set up; without one, the run goes on with
  // the values in `options`.
  if (auto status = host::ReadCommandLine(argc, argv, kProgram, options)) return *status;

  host::WindowOptions window;
  if (auto it = options.find("--drive-c"); it != options.end()) {
    std::error_code ec;
    // With `ec`, is_directory returns false instead of throwing, so a path that is missing or
    // cannot be examined is refused like a plain file.
    if (it->second.empty() || !std::filesystem::is_directory(it->second, ec)) {
      return host::RefuseCommandLine(kProgram, "--drive-c: '" + it->second + "' is not a folder");
    }
    // A relative DIR is tied to the current directory of this moment: "pics" given in /home
    // becomes /home/pics.
    window.drive_c = std::filesystem::absolute(it->second, ec);
  }
  window.icon = {presenter::kWindowIconSize, presenter::kWindowIconSize, presenter::kWindowIcon};
  presenter::PresentationOptions presentation;
  presentation.keys = options.contains("--keys");
  // The lambda holds `presentation` by reference, which stays valid because main's frame outlives
  // this call.
  return host::RunWindowedProgram(
      "VORN", [&presentation] { presenter::RunPresentation(presentation); }, window);
}
