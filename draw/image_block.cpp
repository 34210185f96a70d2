// Image blocks: rectangles of screen pixels in the screen's own format behind a four-byte
// header (width - 1, height - 1, 16-bit little-endian words).
//
// A block comes with its size. GetImage reads nothing, not even the header, into a buffer
// too small for the rectangle; PutImage and BlendImage leave the screen and the target alone
// when a header claims more pixels than the buffers hold.
#include "draw/image_block.h"

#include <algorithm>
#include <array>

#include "draw/pixel_runs.h"
#include "video/frame_access.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

constexpr size_t kHeaderBytes = 4;

uint16_t ReadWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void WriteWord(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Width and height from a block's header, or false when the buffer does not hold them and
// the pixels they claim.
bool BlockSize(std::span<const uint8_t> block, uint32_t& width, uint32_t& height) {
  if (block.size() < kHeaderBytes) return false;
  width = uint32_t(ReadWord(block.data())) + 1;
  height = uint32_t(ReadWord(block.data() + 2)) + 1;
  return kHeaderBytes + draw_runs::PixelBytes(width, height) <= block.size();
}

// One channel of a pixel value: its lowest bit and its width.
struct Channel {
  unsigned shift, bits;
};

template <unsigned kBytes>
inline uint32_t ReadPixel(const uint8_t* p) {
  uint32_t v = p[0];
  if constexpr (kBytes >= 2) v |= uint32_t(p[1]) << 8;
  if constexpr (kBytes >= 3) v |= uint32_t(p[2]) << 16;
  if constexpr (kBytes >= 4) v |= uint32_t(p[3]) << 24;
  return v;
}

template <unsigned kBytes>
inline void WritePixel(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  if constexpr (kBytes >= 2) p[1] = uint8_t(v >> 8);
  if constexpr (kBytes >= 3) p[2] = uint8_t(v >> 16);
  if constexpr (kBytes >= 4) p[3] = uint8_t(v >> 24);
}

// Moves each channel of every non-zero target pixel from the other block's value towards
// the target's by level / 256; bits outside the channels keep the target's.
template <unsigned kBytes, size_t kChannels>
void BlendPixels(int level, uint8_t* target, const uint8_t* other, size_t pixels,
                 const std::array<Channel, kChannels>& channels) {
  for (size_t k = 0; k < pixels; ++k, target += kBytes, other += kBytes) {
    const uint32_t t = ReadPixel<kBytes>(target);
    if (t == 0) continue;
    const uint32_t o = ReadPixel<kBytes>(other);
    uint32_t mixed = t;
    for (const Channel& c : channels) {
      const uint32_t mask = (1u << c.bits) - 1;
      const int tc = int((t >> c.shift) & mask);
      const int oc = int((o >> c.shift) & mask);
      // The shift divides by 256 rounding towards minus infinity.
      const int v = oc + (((tc - oc) * level) >> 8);
      mixed = (mixed & ~(mask << c.shift)) | ((uint32_t(v) & mask) << c.shift);
    }
    WritePixel<kBytes>(target, mixed);
  }
}

}  // namespace

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint8_t> block) {
  int xa = std::min(x1, x2), xb = std::max(x1, x2);
  const int ya = std::min(y1, y2), yb = std::max(y1, y2);
  if (xb < 0 || yb < 0) return;

  const uint32_t width = uint32_t(xb - xa + 1), height = uint32_t(yb - ya + 1);
  if (kHeaderBytes + draw_runs::PixelBytes(width, height) > block.size()) return;
  WriteWord(block.data(), uint16_t(xb - xa));
  WriteWord(block.data() + 2, uint16_t(yb - ya));

  const int screen_width = Screen.ModeInfo.XResolution();
  const int screen_height = Screen.ModeInfo.YResolution();
  size_t skipped = 0;
  if (xb >= screen_width) xb = screen_width - 1;
  if (xa < 0) {
    skipped = size_t(-xa);
    xa = 0;
  }
  if (xa >= screen_width || ya >= screen_height) return;

  const unsigned bpp = Screen.BytesPerPixel;
  const size_t row_bytes = size_t(width) * bpp;
  const size_t bytes = size_t(xb - xa + 1) * bpp;
  uint8_t* pixels = block.data() + kHeaderBytes + skipped * bpp;
  // Rows above or below the screen keep what the block held.
  for (int r = std::max(ya, 0); r <= std::min(yb, screen_height - 1); ++r) {
    LoadBytes(LinearAddress(int16_t(xa), int16_t(r)), pixels + size_t(r - ya) * row_bytes,
              bytes);
  }
}

void PutImage(int16_t x, int16_t y, std::span<const uint8_t> block) {
  uint32_t width = 0, height = 0;
  if (!BlockSize(block, width, height)) return;

  int left = x, top = y;
  int right = left + int(width) - 1, bottom = top + int(height) - 1;
  if (right < Screen.ClipLeft || bottom < Screen.ClipTop) return;
  if (right >= Screen.ClipRight) right = Screen.ClipRight - 1;
  size_t skipped_columns = 0;
  if (left < Screen.ClipLeft) {
    skipped_columns = size_t(Screen.ClipLeft - left);
    left = Screen.ClipLeft;
  }
  if (left >= Screen.ClipRight || top >= Screen.ClipBottom) return;
  size_t skipped_rows = 0;
  if (top < Screen.ClipTop) {
    skipped_rows = size_t(Screen.ClipTop - top);
    top = Screen.ClipTop;
  }
  if (bottom >= Screen.ClipBottom) bottom = Screen.ClipBottom - 1;

  const unsigned bpp = Screen.BytesPerPixel;
  const size_t row_bytes = size_t(width) * bpp;
  const size_t n = size_t(right - left + 1);
  const size_t bytes = n * bpp;
  const uint8_t* source =
      block.data() + kHeaderBytes + skipped_rows * row_bytes + skipped_columns * bpp;
  const uint64_t key = draw_runs::CurrentKey();
  const uint32_t pitch = Screen.ModeInfo.BytesPerScanLine();
  uint32_t linear = LinearAddress(int16_t(left), int16_t(top));
  for (int row = top; row <= bottom; ++row, linear += pitch, source += row_bytes) {
    if (key == draw_runs::kNoKey && draw_runs::EndsInsideWindow(linear, bytes)) {
      StoreBytes(linear, source, bytes);
    } else {
      // All bytes of a pixel are compared with the key, the fourth one of 32 bits too.
      draw_runs::StoreKeyedPixels(linear, source, n, bpp, key, /*zero_fourth_byte=*/false);
    }
  }
}

void GetImageArray(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint8_t> array) {
  GetImage(x1, y1, x2, y2, array);
}

void PutImageArray(int16_t x, int16_t y, std::span<const uint8_t> array) {
  PutImage(x, y, array);
}

void BlendImage(int16_t level, std::span<uint8_t> target, std::span<const uint8_t> other) {
  uint32_t width = 0, height = 0;
  if (!BlockSize(target, width, height)) return;
  const size_t pixels = size_t(width) * height;
  if (kHeaderBytes + draw_runs::PixelBytes(width, height) > other.size()) return;

  uint8_t* t = target.data() + kHeaderBytes;
  const uint8_t* o = other.data() + kHeaderBytes;
  constexpr std::array<Channel, 3> k888{{{0, 8}, {8, 8}, {16, 8}}};
  constexpr std::array<Channel, 3> k565{{{0, 5}, {5, 6}, {11, 5}}};
  constexpr std::array<Channel, 3> k555{{{0, 5}, {5, 5}, {10, 5}}};
  constexpr std::array<Channel, 1> kIndex{{{0, 8}}};
  switch (Screen.BytesPerPixel) {
    case 4: BlendPixels<4>(level, t, o, pixels, k888); break;
    case 3: BlendPixels<3>(level, t, o, pixels, k888); break;
    case 2:
      if (Screen.ModeInfo.BitsPerPixel() == 15) {
        BlendPixels<2>(level, t, o, pixels, k555);
      } else {
        BlendPixels<2>(level, t, o, pixels, k565);
      }
      break;
    case 1: BlendPixels<1>(level, t, o, pixels, kIndex); break;
    default: break;
  }
}

}  // namespace vorn
