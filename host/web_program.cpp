// A program's entry in the web page: see web_program.h.
#include "host/web_program.h"

#include "platform/dos_files.h"
#include "host/web_frontend.h"

namespace vorn::host {

int RunPageProgram(const pc::MachineConfig& config, const std::function<void()>& flow) {
  pc::MachineScope scope(config);
  pc::SetDriveFolder('C', kPageDriveFolder);
  WebFrontend page(scope.machine());
  return page.RunOnPage(flow);
}

}  // namespace vorn::host
