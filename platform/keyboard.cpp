// The console's keyboard services: poll, and the two waits.
//
// A wait notes how many keys had arrived when it began and returns once a later one has
// arrived; it takes nothing out of the buffer, so keys typed ahead stay for the next poll and
// the key that ended the wait is still there. While it waits the program thread sleeps in the
// frontend; without a frontend (a headless machine) the waits return at once.
#include "platform/keyboard.h"

#include "platform/machine.h"
#include "platform/safe_point.h"

namespace vorn::pc {

KeyWaitScope::KeyWaitScope() : frontend_(Pc().frontend()) {
  if (frontend_) frontend_->KeyWait(true);
}

KeyWaitScope::~KeyWaitScope() {
  if (frontend_) frontend_->KeyWait(false);
}

std::optional<Key> KeyboardPoll() {
  SafePoint();
  return Pc().keyboard().Take();
}

void KeyboardWaitPress() {
  Machine& m = Pc();
  const uint64_t begun = m.keyboard().arrivals();
  const KeyWaitScope key_wait;
  for (;;) {
    m.PublishForWait();
    Frontend* f = m.frontend();
    if (!f || m.keyboard().arrivals() > begun) return;
    f->WaitForInput(m.mouse().events(), begun, Clock::time_point::max());
  }
}

void KeyboardWaitPressOrSeconds(int seconds) {
  Machine& m = Pc();
  const uint64_t begun = m.keyboard().arrivals();
  Frontend* f = m.frontend();
  if (!f) return;
  const Clock::time_point deadline = f->Now() + std::chrono::seconds(seconds);
  const KeyWaitScope key_wait;
  for (;;) {
    m.PublishForWait();
    f = m.frontend();
    if (!f || m.keyboard().arrivals() > begun || f->Now() >= deadline) return;
    // Mouse events wake the frontend too; they are passed over by waiting again.
    f->WaitForInput(m.mouse().events(), begun, deadline);
  }
}

}  // namespace vorn::pc
