// The inside of the video adapter, shared by its files (video_adapter.cpp, mode_table.cpp,
// int10_video_bios.cpp, vga_ports.cpp, video_adapter_window.cpp). Not for use outside the adapter.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bios.h"
#include "text_screen.h"
#include "video_adapter.h"

namespace vorn::pc {

// 64 KB of memory between two pages that no access may touch (video_adapter_window.cpp).
class GuardedWindow {
 public:
  GuardedWindow();
  ~GuardedWindow();
  GuardedWindow(const GuardedWindow&) = delete;
  GuardedWindow& operator=(const GuardedWindow&) = delete;
  uint8_t* bytes();

 private:
  size_t guard_bytes_ = 0;
  size_t mapping_bytes_ = 0;
  uint8_t* mapping_ = nullptr;
};

struct VideoAdapter::State {
  AdapterConfig config;
  std::vector<ModeSpec> modes;  // the VBE modes that fit in video memory

  // Video memory, followed by 64 KB of padding so that a window positioned near the end of
  // memory stays inside the allocation. The padding is not part of memory().
  std::vector<uint8_t> memory;
  uint32_t memory_bytes = 0;
  // Bytes from 0 up to here may differ from 0: the furthest the window has reached since the
  // last clear (the place it stays on included), or all of memory once memory() has been
  // handed out. A mode set clears only these.
  size_t dirty_end = 0;
  // What the window shows when it is positioned wholly beyond video memory.
  std::vector<uint8_t> open_bus;

  uint16_t mode = kModeText80;
  const ModeSpec* entry = nullptr;  // the VBE mode, or the mode 13h entry, else null
  uint16_t window_position[2] = {0, 0};
  uint8_t* window = nullptr;  // view of video memory at window A's position
  // With a guarded window, A000h is this buffer instead of the view; it holds the window's
  // bytes (newer than the view's) while `guarded_filled` is set.
  std::unique_ptr<GuardedWindow> guarded;
  bool guarded_filled = false;
  uint32_t window_calls = 0;
  uint16_t display_start_x = 0, display_start_y = 0;

  // DAC: 256 entries of red, green, blue; separate read and write indices, each with the
  // number of components of its entry already transferred.
  std::array<uint8_t, 768> dac{};
  uint8_t dac_write_index = 0, dac_write_component = 0;
  uint8_t dac_read_index = 0, dac_read_component = 0;
  bool dac_reading = false;  // 3C7h was written last

  std::function<std::chrono::nanoseconds()> retrace_clock;

  TextScreen text;
};

// The VGA's power-on palette of 256 colours, loaded again on every mode set.
std::array<uint8_t, 768> DefaultDacPalette();

// The entry that describes mode 13h.
const ModeSpec& Mode13Spec();

// Sets a mode on the adapter (AH=00h or 4F02h); false when the mode is unknown.
bool SetAdapterMode(VideoAdapter::State& s, uint16_t mode, bool clear_memory);

// The guarded buffer, filled from the view when it is not yet.
uint8_t* FilledGuardedWindow(VideoAdapter::State& s);
// Stores the guarded buffer's bytes back into video memory (nothing for a view).
void StoreGuardedWindow(VideoAdapter::State& s);
// The same, and the buffer is filled afresh at the next access: video memory may change.
void ReleaseGuardedWindow(VideoAdapter::State& s);

// The bytes that the window at A000h shows.
inline constexpr uint32_t kWindowBytes = 64u * 1024;

// Where window A's view of video memory starts.
inline uint64_t WindowOffset(const VideoAdapter::State& s) {
  return uint64_t(s.window_position[0]) * s.config.granularity_kb * 1024;
}

// The end of the bytes of video memory that window A shows (0 when it lies beyond memory).
inline size_t WindowEnd(const VideoAdapter::State& s) {
  const uint64_t offset = WindowOffset(s);
  return offset < s.memory_bytes ? size_t(offset) + kWindowBytes : 0;
}

// Moves a window and recomputes the A000h view. Inline in the positioning call, which the
// drawing routines make at every block end right after a fill: the stores of a call of its
// own would wait there behind the fill's.
inline void PositionWindow(VideoAdapter::State& s, int window, uint16_t position) {
  detail::ForgetVideoWindow();
  if ((window & 1) == 0 && s.guarded) ReleaseGuardedWindow(s);
  s.window_position[window & 1] = position;
  const uint64_t offset = WindowOffset(s);
  if (offset < s.memory_bytes) {
    s.window = s.memory.data() + offset;
    const size_t end = size_t(offset) + kWindowBytes;
    if (end > s.dirty_end) s.dirty_end = end;
  } else {
    s.window = s.open_bus.data();
  }
}

// Pages of a mode that fit in video memory, minus one, at most 255 (0 when one does not fit).
uint8_t LastImagePage(const ModeSpec& mode, uint32_t memory_bytes);

}  // namespace vorn::pc
