// The addressing rule and the moves through the 64 KB window that every pixel-level
// routine shares. Linear addresses count bytes of video memory from the start of page 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "video/screen_state.h"

namespace vorn {

// (y + OriginY) x BytesPerScanLine + (x + OriginX) x BytesPerPixel, in the rule's widths:
// 16-bit row and column sums, 16-bit column bytes, 32-bit product.
inline uint32_t LinearAddress(int16_t x, int16_t y) {
  const uint16_t row = uint16_t(uint16_t(y) + Screen.OriginY);
  const uint16_t column = uint16_t(uint16_t(x) + Screen.OriginX);
  uint16_t column_bytes = uint16_t(column << Screen.BytesPerPixelShift);
  if (Screen.ModeInfo.BitsPerPixel() == 24) column_bytes = uint16_t(column_bytes + column);
  return uint32_t(row) * Screen.ModeInfo.BytesPerScanLine() + column_bytes;
}

// Positions the window on the address's block and returns the address's place in it.
uint8_t* WindowAt(uint32_t linear);

// One pixel value of BytesPerPixel bytes; a 24-bit pixel at a block's end is split byte by
// byte with the window moved between the bytes.
void StorePixel(uint32_t linear, uint32_t value);
uint32_t LoadPixel(uint32_t linear);

// A run of bytes: one copy inside a window, split where the run crosses a block boundary.
void StoreBytes(uint32_t linear, const uint8_t* source, size_t count);
void LoadBytes(uint32_t linear, uint8_t* destination, size_t count);
// A run of `count` 32-bit pixels stored with their fourth bytes as 0.
void StorePixelsWithoutFourthByte(uint32_t linear, const uint8_t* source, size_t count);
// A run of `count` pixels of one pixel value (24-bit: blue, green, red repeated).
void FillPixels(uint32_t linear, uint32_t value, size_t count);

// The byte sequence of one pixel value repeated (24-bit: blue, green, red, blue, ...), for
// filling runs at the speed of a byte fill: a byte fill when all bytes of the value are
// equal, 32-bit word stores for pixels of 1, 2 and 4 bytes, and 16-byte stores of one 48-byte
// line (a whole number of 3-byte pixels) at 24 bits.
class RunPattern {
 public:
  RunPattern(uint32_t value, uint16_t pixel_bytes);
  // Writes `count` bytes of the sequence, starting `phase` bytes into it (0..pixel_bytes-1),
  // as part of a fill of `extent` bytes in all, which chooses the stores (pc::FillWordRows).
  void Fill(uint8_t* out, size_t phase, size_t count, size_t extent) const;
  // The same from the sequence's start on `rows` rows, each `pitch` bytes after the one before.
  void FillRows(uint8_t* out, size_t pitch, size_t count, size_t rows, size_t extent) const;
  // The pixel's own bytes.
  const uint8_t* pixel() const { return bytes_.data(); }

 private:
  static constexpr size_t kLineBytes = 48;
  std::array<uint8_t, kLineBytes + 4> bytes_;
  uint16_t pixel_bytes_;
  bool uniform_;
};

// FillPixels with the pattern laid out once by the caller, for many runs of one value.
void FillPixels(uint32_t linear, const RunPattern& pattern, size_t count);
// A rectangle of `rows` rows of `pixels` pixels from `linear` on, a scan line apart: one run
// when its rows are as wide as the scan line and so follow each other without a gap, else
// the rows that lie whole in a block in one go, and a row across a block end split there.
void FillRows(uint32_t linear, const RunPattern& pattern, size_t pixels, size_t rows);

}  // namespace vorn
