// The presenter's wait between two passes of its polling loop.
#include "platform/frontend.h"

#include "platform/machine.h"
#include "platform/safe_point.h"

namespace vorn::pc {

void WaitForInputEvent() {
  Machine& m = Pc();
  m.PublishForWait();
  // Counted from the last return, not from now: an event that arrived while the pass ran,
  // after it had read the state, must wake this wait at once.
  Machine::InputSeen& seen = m.input_seen();
  if (Frontend* f = m.frontend()) f->WaitForInput(seen.mouse_events, seen.keys, Clock::time_point::max());
  seen.mouse_events = m.mouse().events();
  seen.keys = m.keyboard().arrivals();
  SafePoint();
}

}  // namespace vorn::pc
