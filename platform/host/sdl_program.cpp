// A windowed program's entry: see sdl_program.h.
#include "platform/host/sdl_program.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dos_files.h"
#include "platform/host/drive_folder.h"
#include "platform/host/sdl_frontend.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace vorn::pc {

// The machine scope comes first, the window borrows its machine, and the flow runs only once the
// window is open.
int RunWindowedProgram(std::string_view title, const std::function<void()>& flow,
                       const std::filesystem::path& drive_c) {
  std::error_code ec;
  // Passing `ec` makes a failed read set a code instead of throwing; both the drive mapping and
  // the error message below depend on it.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Declared before `window`, so it is destroyed after it: the frontend keeps a reference to this
  // machine.
  MachineScope scope;
  if (!drive_c.empty()) {
    SetDriveFolder('C', drive_c);
  } else if (!ec) {
    SetDriveFolder('C', DriveFolderFor(executable));
  }

  std::string error;
  std::unique_ptr<SdlFrontend> window = SdlFrontend::Open(scope.machine(), title, error);
  if (!window) {
    // For an executable at /opt/demo/run this gives "run".
    const std::string program = ec ? std::string("vorn") : executable.filename().string();
    std::fprintf(stderr, "%s: cannot open a window: no display available (%s)\n",
                 program.c_str(), error.c_str());
    return kExitFailure;
  }
  return window->Run(flow);
}

}  // namespace vorn::pc
