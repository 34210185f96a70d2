// Safe points: the program thread answers the host's requests here.
#include "platform/safe_point.h"

#include "platform/machine.h"
#include "platform/program_end.h"

namespace vorn::pc {
namespace detail {

void Attend() {
  const uint32_t what = attention.exchange(0, std::memory_order_acquire);
  Machine* machine = CurrentMachine();
  if (!machine) return;
  if (what & kQuitRequested) EndProgram(quit_status.exchange(130, std::memory_order_relaxed));
  if (what & kFrameDue) machine->Publish();
}

}  // namespace detail
}  // namespace vorn::pc
