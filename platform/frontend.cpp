// The presenter's wait between two passes of its polling loop.
#include "platform/frontend.h"

#include "platform/machine.h"
#include "platform/safe_point.h"

namespace pc {

void WaitForInputEvent() {
  Machine& m = Pc();
  m.PublishForWait();
  if (Frontend* f = m.frontend()) {
    f->WaitForInput(m.mouse().events(), m.keyboard().arrivals(), Clock::time_point::max());
  }
  SafePoint();
}

}  // namespace pc
