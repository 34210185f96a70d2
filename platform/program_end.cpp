// Ending the program: EndProgram unwinds to RunProgram, which the program's entry calls.
#include "platform/program_end.h"

#include "platform/safe_point.h"

namespace vorn::pc {

void EndProgram(int status) { throw ProgramEnd{status}; }

FailureReport::FailureReport(int status)
    : previous_(detail::failure_status.exchange(status, std::memory_order_relaxed)) {}

FailureReport::~FailureReport() {
  detail::failure_status.store(previous_, std::memory_order_relaxed);
}

int RunProgram(const std::function<void()>& flow) {
  try {
    flow();
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return kExitOk;
}

}  // namespace vorn::pc
