// The addressing rule and the moves through the 64 KB window at A000h.
//
// Video memory is one linear space seen through a window that always sits on a whole 64 KB
// block. Every move here positions the window with SetBank exactly where a pixel-by-pixel
// walk would: on the first byte's block, and on the next block whenever the offset wraps.
// Runs are one copy or fill per block; only a pixel that straddles a block end is split
// byte by byte.
//
//   INT 10h AX=4F05h  window control: BH = 0 (set), BL = window, DX = position in
//                     WinGranularity units
#include "video/frame_access.h"

#include <algorithm>
#include <cstring>

#include "platform/bios.h"
#include "platform/memory_moves.h"
#include "platform/safe_point.h"
#include "video/mode_switch.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

constexpr uint32_t kBlockBytes = 0x10000;

uint16_t BlockOf(uint32_t linear) { return uint16_t(linear >> 16); }
uint32_t OffsetOf(uint32_t linear) { return linear & 0xFFFF; }

// A pixel's bytes one at a time, lowest first, the window moving on at the block end.
void StoreSplit(uint32_t linear, uint32_t value, uint16_t bytes) {
  for (uint16_t i = 0; i < bytes; ++i, ++linear) *WindowAt(linear) = uint8_t(value >> (8 * i));
}

uint32_t LoadSplit(uint32_t linear, uint16_t bytes) {
  uint32_t value = 0;
  for (uint16_t i = 0; i < bytes; ++i, ++linear) value |= uint32_t(*WindowAt(linear)) << (8 * i);
  return value;
}

}  // namespace

void SetBank(uint16_t block) {
  pc::SafePoint();
  const uint8_t shift = uint8_t(Screen.BankShift);
  const uint16_t position = shift < 16 ? uint16_t(block << shift) : 0;
  if (position == Screen.CurrentBank) return;
  Screen.CurrentBank = position;
  // Both windows, so reads and writes see the same memory whichever one the adapter uses:
  // window A (BL = 0), then window B, through one record of registers.
  pc::Registers r;
  for (uint16_t window = 0; window < 2; ++window) {
    r.ax = 0x4F05;
    r.bx = window;  // BH = 00h: set the position
    r.dx = position;
    pc::Int10(r);
  }
}

uint8_t* WindowAt(uint32_t linear) {
  SetBank(BlockOf(linear));
  return pc::VideoWindow() + OffsetOf(linear);
}

void StorePixel(uint32_t linear, uint32_t value) {
  const uint16_t bytes = Screen.BytesPerPixel;
  if (OffsetOf(linear) + bytes > kBlockBytes) return StoreSplit(linear, value, bytes);
  uint8_t* at = WindowAt(linear);
  switch (bytes) {
    case 1: *at = uint8_t(value); break;
    case 2: { const uint16_t word = uint16_t(value); std::memcpy(at, &word, 2); break; }
    case 3: at[0] = uint8_t(value); at[1] = uint8_t(value >> 8); at[2] = uint8_t(value >> 16); break;
    default: std::memcpy(at, &value, 4); break;
  }
}

uint32_t LoadPixel(uint32_t linear) {
  const uint16_t bytes = Screen.BytesPerPixel;
  if (OffsetOf(linear) + bytes > kBlockBytes) return LoadSplit(linear, bytes);
  const uint8_t* at = WindowAt(linear);
  switch (bytes) {
    case 1: return at[0];
    case 2: { uint16_t word; std::memcpy(&word, at, 2); return word; }
    case 3: return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
    default: { uint32_t value; std::memcpy(&value, at, 4); return value; }
  }
}

void StoreBytes(uint32_t linear, const uint8_t* source, size_t count) {
  while (count > 0) {
    const size_t run = std::min<size_t>(count, kBlockBytes - OffsetOf(linear));
    pc::CopyBytes(WindowAt(linear), source, run);
    linear += uint32_t(run);
    source += run;
    count -= run;
  }
}

void StorePixelsWithoutFourthByte(uint32_t linear, const uint8_t* source, size_t count) {
  constexpr uint8_t kKept[4] = {0xFF, 0xFF, 0xFF, 0x00};
  uint32_t mask;
  std::memcpy(&mask, kKept, 4);
  while (count > 0) {
    const size_t fit = std::min<size_t>(count, (kBlockBytes - OffsetOf(linear)) / 4);
    pc::CopyWordsMasked(WindowAt(linear), source, fit, mask);
    linear += uint32_t(4 * fit);
    source += 4 * fit;
    count -= fit;
    if (count > 0 && OffsetOf(linear) + 4 > kBlockBytes) {
      // A pixel that straddles the block end (at no pixel address of a mode's scan lines).
      uint32_t value;
      std::memcpy(&value, source, 4);
      StoreSplit(linear, value & mask, 4);
      linear += 4;
      source += 4;
      --count;
    }
  }
}

void LoadBytes(uint32_t linear, uint8_t* destination, size_t count) {
  while (count > 0) {
    const size_t run = std::min<size_t>(count, kBlockBytes - OffsetOf(linear));
    pc::CopyBytes(destination, WindowAt(linear), run);
    linear += uint32_t(run);
    destination += run;
    count -= run;
  }
}

RunPattern::RunPattern(uint32_t value, uint16_t pixel_bytes) : pixel_bytes_(pixel_bytes) {
  for (size_t i = 0; i < pixel_bytes; ++i) bytes_[i] = uint8_t(value >> (8 * i));
  for (size_t i = pixel_bytes; i < bytes_.size(); ++i) bytes_[i] = bytes_[i - pixel_bytes];
  uniform_ = true;
  for (uint16_t i = 1; i < pixel_bytes; ++i) uniform_ = uniform_ && bytes_[i] == bytes_[0];
}

// Pixels of 1, 2 and 4 bytes, and pixels whose bytes are all equal, are 32-bit words of the
// sequence and then its next bytes; 24-bit pixels of three values are 48-byte lines, each of
// which starts at the same phase, as a line is a whole number of pixels.
void RunPattern::Fill(uint8_t* out, size_t phase, size_t count, size_t extent) const {
  if (uniform_ || pixel_bytes_ != 3) {
    uint32_t word;
    std::memcpy(&word, bytes_.data() + phase, 4);
    const size_t words = count / 4;
    pc::FillWordRows(out, 0, word, words, 1, extent);
    std::memcpy(out + 4 * words, bytes_.data() + phase, count % 4);
    return;
  }
  uint8_t line[kLineBytes];
  std::memcpy(line, bytes_.data() + phase, kLineBytes);
  size_t done = 0;
  for (; done + kLineBytes <= count; done += kLineBytes) std::memcpy(out + done, line, kLineBytes);
  std::memcpy(out + done, line, count - done);
}

void RunPattern::FillRows(uint8_t* out, size_t pitch, size_t count, size_t rows,
                          size_t extent) const {
  if (uniform_ || pixel_bytes_ != 3) {
    uint32_t word;
    std::memcpy(&word, bytes_.data(), 4);
    const size_t words = count / 4, tail = count % 4;
    pc::FillWordRows(out, pitch, word, words, rows, extent);
    if (tail == 0) return;
    for (size_t row = 0; row < rows; ++row) {
      std::memcpy(out + row * pitch + 4 * words, bytes_.data(), tail);
    }
    return;
  }
  for (size_t row = 0; row < rows; ++row) Fill(out + row * pitch, 0, count, extent);
}

namespace {

// FillPixels as part of a fill of `extent` bytes.
void FillPixelsOf(uint32_t linear, const RunPattern& pattern, size_t count, size_t extent) {
  const uint16_t pixel_bytes = Screen.BytesPerPixel;
  size_t remaining = count * pixel_bytes;
  size_t done = 0;
  while (remaining > 0) {
    const size_t run = std::min<size_t>(remaining, kBlockBytes - OffsetOf(linear));
    pattern.Fill(WindowAt(linear), done % pixel_bytes, run, extent);
    linear += uint32_t(run);
    done += run;
    remaining -= run;
  }
}

}  // namespace

void FillPixels(uint32_t linear, uint32_t value, size_t count) {
  FillPixels(linear, RunPattern(value, Screen.BytesPerPixel), count);
}

void FillPixels(uint32_t linear, const RunPattern& pattern, size_t count) {
  FillPixelsOf(linear, pattern, count, count * Screen.BytesPerPixel);
}

void FillRows(uint32_t linear, const RunPattern& pattern, size_t pixels, size_t rows) {
  const uint32_t pitch = Screen.ModeInfo.BytesPerScanLine();
  const size_t row_bytes = pixels * Screen.BytesPerPixel;
  if (row_bytes == pitch) {
    FillPixels(linear, pattern, pixels * rows);
    return;
  }
  const size_t extent = row_bytes * rows;
  // The window is positioned on the block of the first row that lies in it and stays there
  // for every row that lies whole in that block, as the row-by-row walk would leave it; a
  // row across a block end is split there.
  size_t row = 0;
  while (row < rows) {
    const uint32_t offset = OffsetOf(linear);
    if (offset + row_bytes > kBlockBytes || pitch == 0) {
      FillPixelsOf(linear, pattern, pixels, extent);
      ++row;
      linear += pitch;
      continue;
    }
    // Rows k = 0, 1, ... from here end inside the block while offset + k pitch + row_bytes
    // stays within it.
    const size_t whole =
        std::min<size_t>(rows - row, (kBlockBytes - offset - row_bytes) / pitch + 1);
    pattern.FillRows(WindowAt(linear), pitch, row_bytes, whole, extent);
    row += whole;
    linear += uint32_t(whole * pitch);
  }
}

}  // namespace vorn
