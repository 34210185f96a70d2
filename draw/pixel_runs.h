// Runs of pixel values from a caller's buffer to the screen, shared by the image-block and
// scan-line writers: the transparent-key scan and the pixel-by-pixel path, built on the
// window moves of video/frame_access.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/screen_state.h"

namespace vorn {

namespace draw_runs {

// True when `bytes` bytes starting at `linear` end before the end of its window, so the
// run can be moved as one block.
inline bool EndsInsideWindow(uint32_t linear, size_t bytes) {
  return (linear & 0xFFFFu) + bytes < 0x10000u;
}

// True when `bytes` bytes starting at `linear` lie in its window: they end before its end or
// exactly at it. A writer whose run would go pixel by pixel only because it ends exactly at
// the window's end takes the block move where that stores the same bytes (see its callers).
inline bool LiesInWindow(uint32_t linear, size_t bytes) {
  return (linear & 0xFFFFu) + bytes <= 0x10000u;
}

// A key that no pixel value equals.
inline constexpr uint64_t kNoKey = ~uint64_t{0};

// The key of TransparentColour: a negative value means none.
inline uint64_t CurrentKey() {
  return Screen.TransparentColour < 0 ? kNoKey : uint64_t(uint32_t(Screen.TransparentColour));
}

// Writes `count` pixels of `bytes_per_pixel` bytes from `source` to the screen from `linear`
// on, leaving the screen alone under every source pixel equal to `key`. With
// `zero_fourth_byte` (32-bit scan lines) a pixel's fourth byte is ignored in the comparison
// and written as 0. Pixels that are drawn are moved in runs, split at a block boundary.
void StoreKeyedPixels(uint32_t linear, const uint8_t* source, size_t count,
                      unsigned bytes_per_pixel, uint64_t key, bool zero_fourth_byte);

// Bytes of `width` x `height` pixels of the current size (never overflows: both are at most
// 65536).
inline uint64_t PixelBytes(uint64_t width, uint64_t height) {
  return width * height * Screen.BytesPerPixel;
}

}  // namespace draw_runs

}  // namespace vorn
