// Ending the program: EndProgram unwinds to RunProgram, which the program's entry calls.
#include "platform/program_end.h"

namespace vorn::pc {

void EndProgram(int status) { throw ProgramEnd{status}; }

int RunProgram(const std::function<void()>& flow) {
  try {
    flow();
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return kExitOk;
}

}  // namespace vorn::pc
