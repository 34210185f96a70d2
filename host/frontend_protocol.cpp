// The frontend protocol of the interactive hosts: see frontend_protocol.h.
#include "host/frontend_protocol.h"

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
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (mouse_events_seen <= program_seen_events_) return;
    program_seen_events_ = mouse_events_seen;
  }
  program_caught_up_.notify_all();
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
  program_caught_up_.notify_all();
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
    if (held_.front().kind == Event::Kind::kButton && !ButtonTurn()) return;
    const Event event = held_.front();
    held_.pop_front();
    Apply(event);
  }
}

bool HostFrontend::CaughtUp() const {
  return end_requested_ || program_done_ || program_seen_events_ >= last_button_event_;
}

bool HostFrontend::ButtonTurn() {
  std::unique_lock<std::mutex> hold(lock_);
  return CaughtUp() || AwaitProgramCaughtUp(hold);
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
    program_caught_up_.notify_all();
    Wake();
  });

  const auto period = std::chrono::duration_cast<pc::Clock::duration>(
      std::chrono::duration<double>(1.0 / RefreshHz()));
  pc::Clock::time_point next_tick = pc::Clock::now() + period;
  bool waiting = false;
  for (;;) {
    // While the program sleeps in a wait nothing changes until input arrives, so there is no
    // need to tick: the pump sleeps until an event (the program wakes it when it resumes).
    Pump(waiting ? pc::Clock::now() + std::chrono::seconds(1) : next_tick);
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
  Wake();  // to show that frame at once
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

bool ThreadedFrontend::AwaitProgramCaughtUp(std::unique_lock<std::mutex>& hold) {
  program_caught_up_.wait_for(hold, kTapHold, [&] { return CaughtUp(); });
  return true;  // delivered now, caught up or not: a program that never looks must not stall input
}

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

bool CooperativeFrontend::AwaitProgramCaughtUp(std::unique_lock<std::mutex>&) {
  return false;  // kept until the program's next wait
}

}  // namespace vorn::host
