// A program's entry in the web page: see web_program.h.
#include "platform/host/web_program.h"

#include "platform/dos_files.h"
#include "platform/host/web_frontend.h"

namespace vorn::pc {

int RunPageProgram(const MachineConfig& config, const std::function<void()>& flow) {
  MachineScope scope(config);
  SetDriveFolder('C', kPageDriveFolder);
  WebFrontend page(scope.machine());
  return page.RunOnPage(flow);
}

}  // namespace vorn::pc
