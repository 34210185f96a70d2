// A windowed program's entry: see sdl_program.h.
#include "host/sdl_program.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dos_files.h"
#include "host/drive_folder.h"
#include "host/ending_signals.h"
#include "host/sdl_frontend.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace vorn::host {

// Sets up the machine and its drive C:, opens the window, and stays in the window's Run until the
// program's flow has ended. The machine's scope is declared before the window and so outlives it.
// An ending signal only asks the window for an end; the process ends by that signal later, after
// the window is destroyed.
int RunWindowedProgram(std::string_view title, const std::function<void()>& flow,
                       const WindowOptions& options) {
  std::error_code ec;
  // `ec` is kept for later: if the link cannot be read, it also selects the fallback program name
  // in the error message.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  pc::MachineScope scope;
  if (!options.drive_c.empty()) {
    pc::SetDriveFolder('C', options.drive_c);
  } else if (!ec) {
    pc::SetDriveFolder('C', DriveFolderFor(executable));
  }

  std::string error;
  std::unique_ptr<SdlFrontend> window = SdlFrontend::Open(scope.machine(), title, error);
  if (window && !options.icon.argb.empty()) {
    window->SetIcon(options.icon.width, options.icon.height, options.icon.argb);
  }
  if (!window) {
    const std::string program = ec ? std::string("vorn") : executable.filename().string();
    std::fprintf(stderr, "%s: cannot open a window: no display available (%s)\n",
                 program.c_str(), error.c_str());
    return pc::kExitFailure;
  }
  int status, signal_number;
  {
    // An ending signal ends the program at its next safe point; once the window is closed
    // the process ends by that signal.
    EndingSignalWatch signals([&window](int signal_status) { window->RequestEnd(signal_status); });
    status = window->Run(flow);
    signal_number = signals.caught();
  }
  // Destroyed by hand, because ending by a signal would not run the destructors of this function.
  window.reset();
  if (signal_number != 0) {
    // Death by a signal does not flush stdio, so buffered output is written out first.
    std::fflush(nullptr);
    EndBySignal(signal_number);
  }
  return status;
}

}  // namespace vorn::host
