// What a host implements and may call: the frontend the machine hands frames to and blocks
// in while the program waits, and the requests for the program thread's attention.
//
// Implementations: the interactive hosts over the shared protocol (host/frontend_protocol.h:
// the SDL window), the terminal console (host/terminal_console), the line console of vorntst
// without a terminal (host/line_console), and the headless frontend of tests and tools
// (host/headless_frontend). Without a frontend the machine is headless: every wait
// returns at once, and the lines meant for the user's terminal go to standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "frame.h"
#include "safe_point.h"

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

  // Program thread, as a wait for a key press begins (true) and as it ends (false): a host
  // with no keyboard to count on (a touch screen) takes a tap for a key while it lasts.
  virtual void KeyWait(bool waiting) { (void)waiting; }

  // The current time for the console's timed waits (the headless frontend moves it itself).
  virtual Clock::time_point Now() { return Clock::now(); }

  // Program thread, as a DOS open maps a name to `host_path`: a host whose files arrive
  // while the program runs (the web page fetches its pictures) holds the open until that
  // file is complete, or is known to be missing. Local disks have every file at once.
  virtual void AwaitFile(const std::filesystem::path& host_path) { (void)host_path; }
};

enum Attention : uint32_t {
  kFrameDue = 1u << 0,
  kQuitRequested = 1u << 1,
};

// Host side: ask the program thread for attention at its next safe point.
inline void RequestAttention(Attention what) {
  detail::attention.fetch_or(what, std::memory_order_relaxed);
}

// Host side: end the program at its next safe point with that exit status (the window was
// closed: 0; an interrupt: 130). A plain RequestAttention(kQuitRequested) ends it with 130.
inline void RequestQuit(int status) {
  detail::quit_status.store(status, std::memory_order_relaxed);
  detail::attention.fetch_or(kQuitRequested, std::memory_order_release);
}

}  // namespace vorn::pc
