// A windowed program's entry: see sdl_program.h.
#include "platform/host/sdl_program.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "platform/dos_files.h"
#include "platform/host/sdl_frontend.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace vorn::pc {

std::filesystem::path DriveFolderFor(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path beside = folder / "drive_c";
  const std::filesystem::path installed = folder / ".." / "share" / "vorn" / "drive_c";
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec)) return beside;
  if (std::filesystem::is_directory(installed, ec)) {
    return std::filesystem::weakly_canonical(installed, ec);
  }
  return beside;
}

int RunWindowedProgram(std::string_view title, const std::function<void()>& flow) {
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  MachineScope scope;
  if (!ec) SetDriveFolder('C', DriveFolderFor(executable));

  std::string error;
  std::unique_ptr<SdlFrontend> window = SdlFrontend::Open(scope.machine(), title, error);
  if (!window) {
    const std::string program = ec ? std::string("vorn") : executable.filename().string();
    std::fprintf(stderr, "%s: cannot open a window: no display available (%s)\n",
                 program.c_str(), error.c_str());
    return kExitFailure;
  }
  return window->Run(flow);
}

}  // namespace vorn::pc
