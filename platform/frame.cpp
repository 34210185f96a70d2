// Frames to RGB. One row converter per pixel format, chosen once per frame; every converter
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::pc {
namespace {

constexpr uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }
constexpr uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }

struct Palette {
  uint32_t rgb[256];
  explicit Palette(const std::array<uint8_t, 768>& dac) {
    for (int i = 0; i < 256; ++i) {
      rgb[i] = Widen6(dac[i * 3] & 63) << 16 | Widen6(dac[i * 3 + 1] & 63) << 8 |
               Widen6(dac[i * 3 + 2] & 63);
    }
  }
};

void Row8(const uint8_t* __restrict src, uint32_t* __restrict dst, int width, const Palette& p) {
  for (int x = 0; x < width; ++x) dst[x] = p.rgb[src[x]];
}

// The direct-colour rows work on eight (16-bit) or four (32-bit) pixels at a time with SSE2,
// which every x86-64 processor has; the scalar loops finish each row and serve elsewhere.
// 15 and 16 bits differ only in green: 5 bits with red above it at bit 10, or 6 bits with red
// at bit 11.
template <int kGreenBits>
void Row16Bit(const uint8_t* __restrict src, uint32_t* __restrict dst, int width) {
  constexpr int kRedShift = 5 + kGreenBits;
  constexpr uint32_t kGreenMask = (1u << kGreenBits) - 1;
  int x = 0;
#if defined(__SSE2__)
  const __m128i five = _mm_set1_epi16(31), green = _mm_set1_epi16(short(kGreenMask));
  for (; x + 8 <= width; x += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
    const __m128i r = _mm_and_si128(_mm_srli_epi16(v, kRedShift), five);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), green);
    const __m128i b = _mm_and_si128(v, five);
    const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 8 - kGreenBits),
                                    _mm_srli_epi16(g, 2 * kGreenBits - 8));
    const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
    const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_unpacklo_epi16(gb, r8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), _mm_unpackhi_epi16(gb, r8));
  }
#endif
  for (; x < width; ++x) {
    const uint32_t v = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
    const uint32_t g = (v >> 5) & kGreenMask;
    const uint32_t g8 = kGreenBits == 6 ? Widen6(g) : Widen5(g);
    dst[x] = Widen5((v >> kRedShift) & 31) << 16 | g8 << 8 | Widen5(v & 31);
  }
}

// 24 and 32 bits: the bytes blue, green, red of each pixel are those of an 0x00RRGGBB word
// in memory, in the processor's widest lanes.
void Row24(const uint8_t* src, uint32_t* dst, int width) {
  CopyTriplesToWords(reinterpret_cast<uint8_t*>(dst), src, size_t(width));
}

void Row32(const uint8_t* src, uint32_t* dst, int width) {
  constexpr uint8_t kColour[4] = {0xFF, 0xFF, 0xFF, 0x00};
  uint32_t mask;
  std::memcpy(&mask, kColour, 4);
  CopyWordsMasked(reinterpret_cast<uint8_t*>(dst), src, size_t(width), mask);
}

void ScanOutGraphics(const Frame& f, std::span<uint32_t> out) {
  const int w = f.width, h = f.height;
  const int bytes = (f.bits_per_pixel + 7) / 8;
  const size_t pitch = f.pitch;
  // Rows the copy does not hold (a short pixel buffer, a pitch below the row's bytes) stay black.
  const size_t row_bytes = size_t(w) * bytes;
  const Palette palette(f.dac);
  for (int y = 0; y < h; ++y) {
    uint32_t* dst = out.data() + size_t(y) * w;
    const size_t at = size_t(y) * pitch;
    if (pitch < row_bytes || at + row_bytes > f.pixels.size()) {
      std::fill(dst, dst + w, 0u);
      continue;
    }
    const uint8_t* src = f.pixels.data() + at;
    switch (f.bits_per_pixel) {
      case 8: Row8(src, dst, w, palette); break;
      case 15: Row16Bit<5>(src, dst, w); break;
      case 16: Row16Bit<6>(src, dst, w); break;
      case 24: Row24(src, dst, w); break;
      case 32: Row32(src, dst, w); break;
      default: std::fill(dst, dst + w, 0u); break;
    }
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
