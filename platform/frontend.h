// The host side of the machine: where frames go, where the program thread blocks while it
// waits for input, and where text-screen lines are echoed.
//
// Implementations: the SDL window (host/sdl_frontend), the headless frontend for tests and
// tools (host/headless_frontend). Without a frontend the machine is headless and every wait
// returns at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "frame.h"

namespace vorn::pc {

using Clock = std::chrono::steady_clock;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Program thread, at a safe point when a frame is due: the frame to show from now on.
  virtual void Publish(Frame frame) = 0;

  // Program thread: blocks until a mouse event or key arrives after the given counts, a
  // frame is due, or the deadline passes. Returns at once when input is already newer.
  virtual void WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                            Clock::time_point deadline) = 0;

  // A line written on the text screen, echoed where the user started the program.
  virtual void EchoText(std::string_view line) = 0;

  // The current time for the console's timed waits (the headless frontend moves it itself).
  virtual Clock::time_point Now() { return Clock::now(); }
};

// Blocks the program thread until the next mouse event or key, or a frame tick: the
// presenter's polling loops call it between passes instead of spinning.
void WaitForInputEvent();

}  // namespace vorn::pc
