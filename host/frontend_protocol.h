// The protocol between the program and an interactive host (the window, the web page), written
// once: the staging frame the program publishes into at its safe points and waits, input
// delivered into the mouse driver and the keyboard buffer, the tap hold, the waits, and the
// program's end. A host adds only its own calls: how it pumps events, puts a frame on screen
// and wakes itself.
//
// Two kinds of host speak it.
// - A threaded host (ThreadedFrontend: the SDL window) runs the program on a thread of its own
//   and keeps the calling thread for its event pump. Input is delivered from the host thread,
//   so the mouse event routine runs asynchronously, as on a DOS machine. While the program runs
//   the host asks for a frame at every display refresh (kFrameDue, answered at the next safe
//   point); while it waits, nothing can change on the screen, so there are no ticks and the
//   host sleeps until an event.
// - A cooperative host (CooperativeFrontend: the web page) runs the program on its one thread.
//   The program's waits give the host its turn (Yield), in which it takes its events and
//   delivers them; the frame the program published as it began to wait is shown at once.
//
// The tap hold: the program reacts to the button state it reads in a pass, so a tap (press and
// release a moment apart, as touchpads send them) must stay down until the program has made a
// pass that saw the press. A button change therefore waits, with every event after it, until
// the program has caught up with the one before it: in a threaded host at most 100 ms, in a
// cooperative host until the program's next wait.
//
// A tap counts for the picture on the screen: a press that is held behind an earlier change
// and whose release is held behind it too began and ended while the program was not looking
// (it was drawing the next picture), so it never reaches the driver. A press still down when
// the program catches up goes on as usual.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>

#include "../platform/frame.h"
#include "../platform/frontend.h"
#include "../platform/keyboard.h"
#include "../platform/machine.h"

namespace vorn::host {

class HostFrontend : public pc::Frontend {
 public:
  ~HostFrontend() override;  // detaches from the machine
  HostFrontend(const HostFrontend&) = delete;
  HostFrontend& operator=(const HostFrontend&) = delete;

  // Frontend (program thread).
  void Publish(pc::Frame frame) override;             // into the staging frame
  void EchoText(std::string_view line) override;  // on standard output

  // Input from the host (the host's thread), at mode pixels.
  void DeliverMotion(int x, int y);
  void DeliverButton(int x, int y, uint16_t button, bool down);  // button: kLeftButton, ...
  void DeliverKey(pc::Key key);
  // Ends the program at its next safe point with `status`, waking it from any wait. Any thread.
  void RequestEnd(int status);

  // For measurements: called on the host's thread after a new frame is on screen, with the
  // frame and the time it was presented.
  using PresentObserver = std::function<void(const pc::Frame&, pc::Clock::time_point)>;
  void SetPresentObserver(PresentObserver observer) { observer_ = std::move(observer); }

 protected:
  explicit HostFrontend(pc::Machine& machine);  // attaches itself to the machine

  pc::Machine& machine() { return machine_; }
  // The frame on screen (host thread), and the step that replaces it by the one the program
  // published last and has the host present it. Returns whether there was a new one.
  const pc::Frame& shown() const { return shown_; }
  bool ShowPublished();
  // Host: put this new frame on screen.
  virtual void Present(const pc::Frame& frame) = 0;

  // Program thread, as a wait begins: the pass before it saw `mouse_events_seen` events.
  void ProgramSaw(uint64_t mouse_events_seen);
  // Whether input newer than these counts arrived, or the program is to end (lock_ held).
  bool InputArrived(uint64_t mouse_events_seen, uint64_t keys_seen) const;
  // Whether the program has seen the last button change, or no longer needs to (lock_ held).
  bool CaughtUp() const;
  // Host thread: delivers held input until a button change finds the program behind.
  void DeliverHeld();
  // Host thread: when a held button change goes to the driver though the program has not
  // caught up (time_point::max(): not on time, only when it has).
  pc::Clock::time_point HoldEnds() const;

  // Between the program and the host.
  mutable std::mutex lock_;
  std::condition_variable input_arrived_;
  uint64_t program_seen_events_ = 0;  // mouse events a finished pass of the program had seen
  bool end_requested_ = false;
  bool program_done_ = false;

 private:
  struct Event {
    enum class Kind { kMotion, kButton, kKey } kind;
    int x = 0, y = 0;
    uint16_t button = 0;
    bool down = false;
    pc::Key key{};
  };
  void Deliver(const Event& event);
  void Apply(const Event& event);
  bool ButtonTurn() const;  // the tap hold: may a button change go to the driver now?
  bool DropEndedTap();      // a held press at the front whose release is held too: both go
  // How long a button change waits at most for the program to catch up with the one before
  // it; duration::max(): until it has.
  virtual pc::Clock::duration TapHold() const = 0;

  pc::Machine& machine_;
  pc::Frame staged_;  // the latest published frame
  bool staged_fresh_ = false;
  PresentObserver observer_;
  // Host thread only.
  pc::Frame shown_;
  std::deque<Event> held_;
  uint16_t buttons_ = 0;
  uint64_t last_button_event_ = 0;  // the driver's event count after the last button change
  pc::Clock::time_point last_button_at_{};  // when the last button change went to the driver
};

class ThreadedFrontend : public HostFrontend {
 public:
  // Runs `flow` as the program (RunProgram) on a second thread while this thread pumps the
  // host's events and presents frames; returns the program's exit status once it has ended.
  int Run(const std::function<void()>& flow);

  // Frontend (program thread).
  void WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                    pc::Clock::time_point deadline) override;

  // The display's refresh rate, at which frames are asked for while the program runs.
  virtual int RefreshHz() const { return 60; }
  // At most this long a button change waits for a program that has not caught up, so that a
  // program that never looks does not stall input: 100 ms.
  pc::Clock::duration TapHold() const override;

 protected:
  using HostFrontend::HostFrontend;
  // Host thread: handles the host's events until `until`, or until Wake.
  virtual void Pump(pc::Clock::time_point until) = 0;
  // Any thread: Pump returns at once.
  virtual void Wake() = 0;

 private:
  bool program_waiting_ = false;  // lock_
};

class CooperativeFrontend : public HostFrontend {
 public:
  // Runs `flow` as the program on this thread; returns its exit status.
  int Run(const std::function<void()>& flow);

  // Frontend (the one thread).
  void WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                    pc::Clock::time_point deadline) override;

 protected:
  using HostFrontend::HostFrontend;
  // Gives the host its turn: returns when it has delivered input, or at `until`.
  virtual void Yield(pc::Clock::time_point until) = 0;
  // As each wait begins, once the frame the program drew is on screen, before the input held
  // for the program goes on (which may end the wait at once).
  virtual void WaitBegins() {}

 private:
  // Held until the program's next wait: it always comes back to one.
  pc::Clock::duration TapHold() const override { return pc::Clock::duration::max(); }
};

}  // namespace vorn::host
