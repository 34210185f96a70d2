// The headless frontend (tests and tools): no thread of its own. The test delivers mouse
// events and keys itself, and may give a script of actions that the waits run one by one
// whenever the program blocks; a wait that finds the script used up ends the program with
// kExitScriptDone, so a program that loops forever still comes back. Time is simulated: a
// timed wait with nothing left to do moves the clock to its deadline at once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../platform/frame.h"
#include "../platform/frontend.h"
#include "../platform/machine.h"

namespace vorn::host {

// The exit status of a program whose script ran out while it waited for input.
constexpr int kExitScriptDone = 86;

class HeadlessFrontend : public pc::Frontend {
 public:
  // Attaches itself to the machine; detaches on destruction.
  explicit HeadlessFrontend(pc::Machine& machine);
  ~HeadlessFrontend() override;

  // Actions run on the program thread, one per wait that would block.
  void Script(std::function<void()> action);
  void Script(std::vector<std::function<void()>> actions);
  size_t script_left() const { return script_.size(); }

  // Convenience actions for scripts.
  void Click(int x, int y);    // move there, press and release the left button
  void Type(pc::Key key) { machine_.keyboard().Deliver(key); }
  void Advance(pc::Clock::duration d) { now_ += d; }

  // The frame the program showed last (published, or taken when it began a wait), and as RGB.
  const pc::Frame& frame() const { return frame_; }
  std::vector<uint32_t> Rgb() const { return pc::ScanOut(frame_); }
  // Lines echoed from the text screen.
  const std::vector<std::string>& echoed() const { return echoed_; }
  uint64_t waits() const { return waits_; }

  // Frontend.
  void Publish(pc::Frame frame) override;
  void WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                    pc::Clock::time_point deadline) override;
  void EchoText(std::string_view line) override;
  pc::Clock::time_point Now() override { return now_; }

 private:
  pc::Machine& machine_;
  std::deque<std::function<void()>> script_;
  pc::Frame frame_;
  std::vector<std::string> echoed_;
  pc::Clock::time_point now_{};
  uint64_t waits_ = 0;
};

}  // namespace vorn::host
