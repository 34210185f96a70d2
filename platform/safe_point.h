// What the program and the library may call of their host: safe points, the wait for the next
// input event, and a line for the terminal the user started the program from.
//
// The program thread alone owns video memory. When the host wants a new frame (or the user
// closed the window) it raises a flag (frontend.h); the program thread checks it at every
// window positioning, every platform call and every wait, and then copies the visible page to
// the host's staging frame (or unwinds). The check is one relaxed atomic load.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace vorn::pc {

namespace detail {
inline std::atomic<uint32_t> attention{0};
inline std::atomic<int> quit_status{130};  // the exit status a quit request ends with
inline std::atomic<int> failure_status{0};  // of a failure being reported (FailureReport), or 0
void Attend();  // publish the frame that is due, end the program when the host asked for it
}  // namespace detail

// A place where the host may take a frame or end the run.
inline void SafePoint() {
  if (detail::attention.load(std::memory_order_relaxed) != 0) detail::Attend();
}

// Blocks the program thread until the next mouse event or key, or a frame tick: the polling
// loops call it between passes instead of spinning. Returns false at once when the machine
// has no host that could deliver input (a headless machine), where waiting would never end.
bool WaitForInputEvent();

// A line for the terminal the user started the program from, which keeps it after the
// screen is gone (a failure message drawn on the graphics screen). A machine with no host (a
// program of the user's own on a headless machine) has no screen that shows it and no
// terminal of its own: the line goes to the process's standard error instead.
void EchoLine(std::string_view line);

// A failure message for that terminal, with the reason behind it ("" when there is none):
// a host echoes the message, which its screen shows too; a machine with no host writes
// "MESSAGE (REASON)" on standard error, the only place where the user learns of it.
void EchoFailure(std::string_view message, std::string_view reason);

// Whether a failure is being reported (FailureReport, program_end.h).
inline bool ReportingFailure() {
  return detail::failure_status.load(std::memory_order_relaxed) != 0;
}

}  // namespace vorn::pc
