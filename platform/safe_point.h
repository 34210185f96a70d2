// Safe points: places on the program thread where the host may take a frame or end the run.
//
// The program thread alone owns video memory. When the host wants a new frame (or the user
// closed the window) it raises a flag; the program thread checks it at every window
// positioning, every platform call and every wait, and then copies the visible page to the
// host's staging frame (or unwinds). The check is one relaxed atomic load.
#pragma once

#include <atomic>
#include <cstdint>

namespace vorn::pc {

namespace detail {
inline std::atomic<uint32_t> attention{0};
inline std::atomic<int> quit_status{130};  // the exit status a quit request ends with
void Attend();  // publish the frame that is due, end the program when the host asked for it
}  // namespace detail

enum Attention : uint32_t {
  kFrameDue = 1u << 0,
  kQuitRequested = 1u << 1,
};

inline void SafePoint() {
  if (detail::attention.load(std::memory_order_relaxed) != 0) detail::Attend();
}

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
