// Frames to RGB. One converter per pixel format, chosen once per frame, over each row, or over
// the whole page at once when its rows follow each other without a gap; every converter
// writes 0x00RRGGBB.
//
//   8 bits    palette index through the DAC: 6-bit components widened (v << 2) | (v >> 4)
//   15 bits   x:5:5:5 little-endian words, 5-bit channels widened (c << 3) | (c >> 2)
//   16 bits   5:6:5 little-endian words, 6-bit green widened (g << 2) | (g >> 4)
//   24 bits   blue, green, red bytes
//   32 bits   blue, green, red, reserved bytes
//   text      cells of 8x16 glyphs of the BIOS font; foreground attribute bits 0-3, background
//             bits 4-6 (bit 7 blinks on a real screen and is ignored), colours from DAC 0..15
#include "platform/frame.h"

#include <algorithm>
#include <cstring>

#include "platform/bios_fonts.h"
#include "platform/memory_moves.h"

namespace vorn::pc {
namespace {

constexpr uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

struct Palette {
  uint32_t rgb[256];
  explicit Palette(const std::array<uint8_t, 768>& dac) {
    for (int i = 0; i < 256; ++i) {
      rgb[i] = Widen6(dac[i * 3] & 63) << 16 | Widen6(dac[i * 3 + 1] & 63) << 8 |
               Widen6(dac[i * 3 + 2] & 63);
    }
  }
};

// One run of `pixels` pixels of the page's depth to 0x00RRGGBB words, in the processor's
// widest lanes: an 8-bit index through the DAC's colours; 15 and 16 bits, which differ only in
// green (5 bits with red above it at bit 10, or 6 bits with red at bit 11), widened; the bytes
// blue, green, red of 24 and 32 bits, which are those of an 0x00RRGGBB word in memory.
void ConvertRun(const uint8_t* src, uint32_t* dst, size_t pixels, uint8_t bits,
                const Palette& palette) {
  uint8_t* const to = reinterpret_cast<uint8_t*>(dst);
  constexpr uint8_t kColour[4] = {0xFF, 0xFF, 0xFF, 0x00};
  uint32_t mask;
  switch (bits) {
    case 8: return CopyIndicesToWords(to, src, pixels, palette.rgb);
    case 15: return CopyHighColourToWords(to, src, pixels, 5);
    case 16: return CopyHighColourToWords(to, src, pixels, 6);
    case 24: return CopyTriplesToWords(to, src, pixels);
    case 32:
      std::memcpy(&mask, kColour, 4);
      return CopyWordsMasked(to, src, pixels, mask);
    default: std::fill(dst, dst + pixels, 0u);
  }
}

void ScanOutGraphics(const Frame& f, std::span<uint32_t> out) {
  const int w = f.width, h = f.height;
  const int bytes = (f.bits_per_pixel + 7) / 8;
  const size_t pitch = f.pitch;
  const size_t row_bytes = size_t(w) * bytes;
  const Palette palette(f.dac);
  // Rows that follow each other without a gap are one run.
  if (pitch == row_bytes && size_t(h) * pitch <= f.pixels.size()) {
    ConvertRun(f.pixels.data(), out.data(), size_t(w) * h, f.bits_per_pixel, palette);
    return;
  }
  // Rows the copy does not hold (a short pixel buffer, a pitch below the row's bytes) stay black.
  for (int y = 0; y < h; ++y) {
    uint32_t* dst = out.data() + size_t(y) * w;
    const size_t at = size_t(y) * pitch;
    if (pitch < row_bytes || at + row_bytes > f.pixels.size()) {
      std::fill(dst, dst + w, 0u);
      continue;
    }
    ConvertRun(f.pixels.data() + at, dst, size_t(w), f.bits_per_pixel, palette);
  }
}

void ScanOutText(const Frame& f, std::span<uint32_t> out) {
  const int w = FrameWidth(f);
  const Palette palette(f.dac);
  for (int row = 0; row < f.rows; ++row) {
    for (int col = 0; col < f.columns; ++col) {
      const size_t i = size_t(row) * f.columns + col;
      const uint16_t cell = i < f.cells.size() ? f.cells[i] : uint16_t(0x0720);
      const uint8_t* glyph = kFont8x16 + (cell & 0xFF) * 16;
      const uint32_t fg = palette.rgb[(cell >> 8) & 0x0F];
      const uint32_t bg = palette.rgb[(cell >> 12) & 0x07];
      for (int r = 0; r < 16; ++r) {
        uint32_t* dst = out.data() + size_t(row * 16 + r) * w + col * 8;
        const uint8_t bits = glyph[r];
        for (int b = 0; b < 8; ++b) dst[b] = (bits & (0x80 >> b)) ? fg : bg;
      }
    }
  }
}

}  // namespace

uint16_t FrameWidth(const Frame& frame) {
  switch (frame.kind) {
    case Frame::Kind::kText: return uint16_t(frame.columns * 8);
    case Frame::Kind::kGraphics: return frame.width;
    default: return 0;
  }
}

uint16_t FrameHeight(const Frame& frame) {
  switch (frame.kind) {
    case Frame::Kind::kText: return uint16_t(frame.rows * 16);
    case Frame::Kind::kGraphics: return frame.height;
    default: return 0;
  }
}

void ScanOut(const Frame& frame, std::span<uint32_t> xrgb) {
  const size_t n = size_t(FrameWidth(frame)) * FrameHeight(frame);
  if (xrgb.size() < n) return;
  switch (frame.kind) {
    case Frame::Kind::kText: ScanOutText(frame, xrgb); break;
    case Frame::Kind::kGraphics: ScanOutGraphics(frame, xrgb); break;
    default: break;
  }
}

std::vector<uint32_t> ScanOut(const Frame& frame) {
  std::vector<uint32_t> out(size_t(FrameWidth(frame)) * FrameHeight(frame));
  ScanOut(frame, out);
  return out;
}

}  // namespace vorn::pc
