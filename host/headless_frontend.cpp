// The headless frontend: see headless_frontend.h.
#include "host/headless_frontend.h"

#include "platform/program_end.h"

namespace vorn::host {

HeadlessFrontend::HeadlessFrontend(pc::Machine& machine) : machine_(machine) {
  machine_.AttachFrontend(this);
}

HeadlessFrontend::~HeadlessFrontend() {
  // Another frontend may have been attached since; that one is left in place.
  if (machine_.frontend() == this) machine_.AttachFrontend(nullptr);
}

void HeadlessFrontend::Script(std::function<void()> action) {
  script_.push_back(std::move(action));
}

void HeadlessFrontend::Script(std::vector<std::function<void()>> actions) {
  for (auto& a : actions) script_.push_back(std::move(a));
}

void HeadlessFrontend::Click(int x, int y) {
  pc::MouseDriver& mouse = machine_.mouse();
  mouse.Deliver(x, y, mouse.buttons());
  // Only the left button's bit changes, so other buttons held down stay down.
  mouse.Deliver(x, y, uint16_t(mouse.buttons() | pc::kLeftButton));
  mouse.Deliver(x, y, uint16_t(mouse.buttons() & ~pc::kLeftButton));
}

void HeadlessFrontend::Publish(pc::Frame frame) { frame_ = std::move(frame); }

void HeadlessFrontend::WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                                    pc::Clock::time_point deadline) {
  ++waits_;
  // Input the program has not seen yet ends the wait at once, without using up a script action.
  if (machine_.mouse().events() > mouse_events_seen ||
      machine_.keyboard().arrivals() > keys_seen)
    return;
  // The program blocks: this is what it shows now.
  frame_ = machine_.Snapshot();
  if (!script_.empty()) {
    std::function<void()> action = std::move(script_.front());
    // Removed before it runs, so an action may itself add to the script.
    script_.pop_front();
    action();
    return;
  }
  if (deadline != pc::Clock::time_point::max()) {
    // The clock never goes back: a deadline already past leaves it alone.
    if (now_ < deadline) now_ = deadline;
    return;
  }
  // No input, no script and no deadline: nothing is left that could end this wait.
  pc::EndProgram(kExitScriptDone);
}

void HeadlessFrontend::EchoText(std::string_view line) { echoed_.emplace_back(line); }

}  // namespace vorn::host
