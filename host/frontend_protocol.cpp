// The frontend protocol of the interactive hosts: see frontend_protocol.h.
#include "host/frontend_protocol.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/program_end.h"

namespace vorn::host {

// How long a threaded host holds a button change for a program that has not caught up.
constexpr auto kTapHold = std::chrono::milliseconds(100);

HostFrontend::HostFrontend(pc::Machine& machine) : machine_(machine) {
  machine_.AttachFrontend(this);
}

HostFrontend::~HostFrontend() {
  if (machine_.frontend() == this) machine_.AttachFrontend(nullptr);
}

void HostFrontend::Publish(pc::Frame frame) {
  std::lock_guard<std::mutex> hold(lock_);
  staged_ = std::move(frame);
  staged_fresh_ = true;
}

void HostFrontend::EchoText(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool HostFrontend::ShowPublished() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!staged_fresh_) return false;
    shown_ = std::move(staged_);
    staged_fresh_ = false;
  }
  Present(shown_);
  if (observer_) observer_(shown_, pc::Clock::now());
  return true;
}

void HostFrontend::ProgramSaw(uint64_t mouse_events_seen) {
  std::lock_guard<std::mutex> hold(lock_);
  program_seen_events_ = std::max(program_seen_events_, mouse_events_seen);
}

bool HostFrontend::InputArrived(uint64_t mouse_events_seen, uint64_t keys_seen) const {
  return end_requested_ || machine_.mouse().events() > mouse_events_seen ||
         machine_.keyboard().arrivals() > keys_seen;
}

void HostFrontend::DeliverMotion(int x, int y) {
  Event e{Event::Kind::kMotion};
  e.x = x;
  e.y = y;
  Deliver(e);
}

void HostFrontend::DeliverButton(int x, int y, uint16_t button, bool down) {
  Event e{Event::Kind::kButton};
  e.x = x;
  e.y = y;
  e.button = button;
  e.down = down;
  Deliver(e);
}

void HostFrontend::DeliverKey(pc::Key key) {
  Event e{Event::Kind::kKey};
  e.key = key;
  Deliver(e);
}

void HostFrontend::RequestEnd(int status) {
  pc::RequestQuit(status);
  {
    std::lock_guard<std::mutex> hold(lock_);
    end_requested_ = true;
  }
  input_arrived_.notify_all();
}

void HostFrontend::Deliver(const Event& event) {
  // Events keep their order: behind a held one, every later event is held too.
  if (!held_.empty() || (event.kind == Event::Kind::kButton && !ButtonTurn())) {
    held_.push_back(event);
    return;
  }
  Apply(event);
}

void HostFrontend::DeliverHeld() {
  while (!held_.empty()) {
    const Event& front = held_.front();
    if (front.kind == Event::Kind::kButton) {
      if (front.down && DropEndedTap()) continue;
      if (!ButtonTurn()) return;
    }
    const Event event = front;
    held_.pop_front();
    Apply(event);
  }
}

bool HostFrontend::DropEndedTap() {
  const uint16_t button = held_.front().button;
  for (auto it = held_.begin() + 1; it != held_.end(); ++it) {
    if (it->kind != Event::Kind::kButton || it->button != button) continue;
    if (it->down) return false;
    // The events between them stay: motion then carries the button up, as it was.
    held_.erase(it);
    held_.pop_front();
    return true;
  }
  return false;  // still down: it goes to the driver in its turn
}

pc::Clock::time_point HostFrontend::HoldEnds() const {
  const pc::Clock::duration hold = TapHold();
  if (held_.empty() || held_.front().kind != Event::Kind::kButton ||
      hold == pc::Clock::duration::max()) {
    return pc::Clock::time_point::max();
  }
  return last_button_at_ + hold;
}

bool HostFrontend::CaughtUp() const {
  return end_requested_ || program_done_ || program_seen_events_ >= last_button_event_;
}

bool HostFrontend::ButtonTurn() const {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (CaughtUp()) return true;
  }
  const pc::Clock::duration hold = TapHold();
  return hold != pc::Clock::duration::max() && pc::Clock::now() - last_button_at_ >= hold;
}

void HostFrontend::Apply(const Event& event) {
  switch (event.kind) {
    case Event::Kind::kMotion:
      machine_.mouse().Deliver(event.x, event.y, buttons_);
      break;
    case Event::Kind::kButton:
      buttons_ = event.down ? uint16_t(buttons_ | event.button)
                            : uint16_t(buttons_ & ~event.button);
      machine_.mouse().Deliver(event.x, event.y, buttons_);
      break;
    case Event::Kind::kKey:
      machine_.keyboard().Deliver(event.key);
      break;
  }
  {
    // Taking the lock also orders the delivery before the waiting thread's test of its
    // condition.
    std::lock_guard<std::mutex> hold(lock_);
    if (event.kind == Event::Kind::kButton) last_button_event_ = machine_.mouse().events();
  }
  if (event.kind == Event::Kind::kButton) last_button_at_ = pc::Clock::now();
  input_arrived_.notify_all();
}

// The threaded host.

int ThreadedFrontend::Run(const std::function<void()>& flow) {
  int status = pc::kExitFailure;
  std::thread program([&] {
    status = pc::RunProgram(flow);
    {
      std::lock_guard<std::mutex> hold(lock_);
      program_done_ = true;
    }
    Wake();
  });

  const auto period = std::chrono::duration_cast<pc::Clock::duration>(
      std::chrono::duration<double>(1.0 / RefreshHz()));
  pc::Clock::time_point next_tick = pc::Clock::now() + period;
  bool waiting = false;
  for (;;) {
    // While the program sleeps in a wait nothing changes until input arrives, so there is no
    // need to tick: the pump sleeps until an event (the program wakes it when it resumes), or
    // until a held button change is due.
    Pump(std::min(waiting ? pc::Clock::now() + std::chrono::seconds(1) : next_tick, HoldEnds()));
    // Held input goes on once the program has caught up (its wait woke this thread) or the
    // hold is over.
    DeliverHeld();
    const pc::Clock::time_point now = pc::Clock::now();
    const bool tick = now >= next_tick;
    if (tick) {
      next_tick += period;
      if (next_tick <= now) next_tick = now + period;  // fell behind: no burst of ticks
    }
    bool done;
    {
      std::lock_guard<std::mutex> hold(lock_);
      done = program_done_;
      waiting = program_waiting_;
    }
    if (done) break;
    // A running program may change the screen at any moment: ask it for the frame at its
    // next safe point. A waiting one published its frame as it began to wait, and woke this
    // thread to show it at once.
    if (tick && !waiting) pc::RequestAttention(pc::kFrameDue);
    ShowPublished();
  }
  program.join();
  return status;
}

void ThreadedFrontend::WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                                    pc::Clock::time_point deadline) {
  // Nothing on the screen can change while the program sleeps, so the frame taken now is the
  // one to show until it wakes; no frame ticks are needed meanwhile.
  machine().Publish();
  ProgramSaw(mouse_events_seen);
  {
    std::lock_guard<std::mutex> hold(lock_);
    program_waiting_ = true;
  }
  Wake();  // to show that frame at once, and to go on with the input held for the program
  std::unique_lock<std::mutex> hold(lock_);
  auto ready = [&] { return InputArrived(mouse_events_seen, keys_seen); };
  if (deadline == pc::Clock::time_point::max()) {
    input_arrived_.wait(hold, ready);
  } else {
    input_arrived_.wait_until(hold, deadline, ready);
  }
  program_waiting_ = false;
  hold.unlock();
  Wake();  // the program runs again: frames are due at the refresh from now on
}

pc::Clock::duration ThreadedFrontend::TapHold() const { return kTapHold; }

// The cooperative host.

int CooperativeFrontend::Run(const std::function<void()>& flow) {
  const int status = pc::RunProgram(flow);
  std::lock_guard<std::mutex> hold(lock_);
  program_done_ = true;
  return status;
}

void CooperativeFrontend::WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                                       pc::Clock::time_point deadline) {
  machine().Publish();
  ProgramSaw(mouse_events_seen);
  ShowPublished();
  WaitBegins();
  for (;;) {
    DeliverHeld();
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (InputArrived(mouse_events_seen, keys_seen)) return;
    }
    if (Now() >= deadline) return;
    Yield(deadline);
  }
}

}  // namespace vorn::host
