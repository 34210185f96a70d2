// A program's entry in the web page: see web_program.h.
#include "host/web_program.h"

#include "platform/dos_files.h"
#include "host/web_frontend.h"

namespace vorn::host {

// Sets up the machine, then the frontend that refers to it, and blocks until `flow` ends;
// destruction runs in reverse, so the frontend goes before its machine.
int RunPageProgram(const pc::MachineConfig& config, const std::function<void()>& flow,
                   std::function<void()> watch, const CellBox& expected_text) {
  pc::MachineScope scope(config);
  pc::SetDriveFolder('C', kPageDriveFolder);
  WebFrontend page(scope.machine());
  page.SetWaitWatch(std::move(watch));
  page.ExpectText(expected_text);
  return page.RunOnPage(flow);
}

void SendPageEvent(std::string_view name, const EventDetail& detail) {
  // With no current frontend the event is dropped.
  if (WebFrontend* page = WebFrontend::current()) page->SendEvent(name, detail);
}

}  // namespace vorn::host
