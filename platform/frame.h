// A copy of what the display shows, taken on the program thread at a safe point, and its
// conversion to RGB for a window, a screenshot or a PNG.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn::pc {

struct Frame {
  enum class Kind { kBlank, kText, kGraphics } kind = Kind::kBlank;
  // Graphics: the visible page from the display start, `height` rows of `pitch` bytes.
  uint16_t width = 0, height = 0, pitch = 0;
  uint8_t bits_per_pixel = 0;          // 8, 15, 16, 24 or 32
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> dac{};      // 256 entries of 6-bit red, green, blue
  // Text: columns x rows cells of (character, attribute), cursor position (0-based).
  uint16_t columns = 0, rows = 0;
  std::vector<uint16_t> cells;         // character | attribute << 8, row by row
  uint16_t cursor_row = 0, cursor_column = 0;
  uint64_t serial = 0;                 // increases with every published frame
};

// The frame's size in screen pixels (text: 8x16 cells).
uint16_t FrameWidth(const Frame& frame);
uint16_t FrameHeight(const Frame& frame);

// Converts the frame to 0x00RRGGBB pixels, FrameWidth x FrameHeight, row by row. 6-bit DAC
// values widen as (v << 2) | (v >> 4); 5-bit channels as (c << 3) | (c >> 2); the 6-bit green
// of 16-bit pixels as (g << 2) | (g >> 4).
void ScanOut(const Frame& frame, std::span<uint32_t> xrgb);
std::vector<uint32_t> ScanOut(const Frame& frame);

}  // namespace vorn::pc
