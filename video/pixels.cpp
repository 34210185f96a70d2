// Colours and pixel values in the five depths, and PutPixel, GetPixel and ClearScreen.
//
// Depth is the current mode's BitsPerPixel: 8 (palette index), 15 (5-5-5), 16 (5-6-5),
// 24 and 32 (8-8-8, blue in the lowest byte). A colour keeps its channels in bytes 0..2 at
// the mode's widths; a pixel value is what video memory holds.
#include "video/pixels.h"

#include <algorithm>
#include <cstring>

#include "platform/bios.h"
#include "video/frame_access.h"
#include "video/mode_switch.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

uint8_t Depth() { return Screen.ModeInfo.BitsPerPixel(); }

bool InsideClip(int16_t x, int16_t y) {
  return x >= Screen.ClipLeft && x < Screen.ClipRight && y >= Screen.ClipTop &&
         y < Screen.ClipBottom;
}

// The value a pixel store takes from a colour: the packed word at 15 and 16 bits, the
// colour itself otherwise.
uint32_t StoredValue(int32_t colour) {
  const uint8_t depth = Depth();
  if (depth == 15 || depth == 16) return uint16_t(PackColour(colour));
  return uint32_t(colour);
}

// `count` pixels, each in one store.
void StoreWholePixels(uint8_t* out, const uint8_t* pixel, uint16_t pixel_bytes, int32_t count) {
  switch (pixel_bytes) {
    case 1: std::memset(out, pixel[0], size_t(count)); break;
    case 2: for (int32_t i = 0; i < count; ++i) std::memcpy(out + 2 * i, pixel, 2); break;
    case 3: for (int32_t i = 0; i < count; ++i) std::memcpy(out + 3 * i, pixel, 3); break;
    default: for (int32_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, pixel, 4); break;
  }
}

}  // namespace

int32_t PackColour(int32_t colour) {
  const uint32_t c = uint32_t(colour);
  const uint32_t blue = c & 0xFF, green = (c >> 8) & 0xFF;
  const uint32_t red_and_top = c >> 16;  // red + 256 x the fourth byte
  switch (Depth()) {
    case 15: return int32_t(((blue & 31) | (green & 31) << 5 | red_and_top << 10) & 0x1FFFFF);
    case 16: return int32_t(((blue & 31) | (green & 63) << 5 | red_and_top << 11) & 0x1FFFFF);
    default: return colour;
  }
}

void SetTransparentColour(int32_t colour) { Screen.TransparentColour = PackColour(colour); }

int32_t RgbToPixel(int16_t red, int16_t green, int16_t blue) {
  const int32_t r = uint8_t(red), g = uint8_t(green), b = uint8_t(blue);
  switch (Depth()) {
    case 8: return b;
    case 15: return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 16: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    default: return r << 16 | g << 8 | b;
  }
}

int32_t RgbToColour(int16_t red, int16_t green, int16_t blue) {
  int32_t r = uint8_t(red), g = uint8_t(green), b = uint8_t(blue);
  switch (Depth()) {
    case 15: r >>= 3; g >>= 3; b >>= 3; break;
    case 16: r >>= 3; g >>= 2; b >>= 3; break;
    default: break;
  }
  return r << 16 | g << 8 | b;
}

int32_t PixelToColour(int32_t value) {
  const uint32_t word = uint16_t(value);
  switch (Depth()) {
    case 8: return value & 255;
    case 15: return int32_t((word >> 10) << 16 | ((word >> 5) & 31) << 8 | (word & 31));
    case 16: return int32_t((word >> 11) << 16 | ((word >> 5) & 63) << 8 | (word & 31));
    default: return value & 0xFFFFFF;
  }
}

void PutPixel(int16_t x, int16_t y, int32_t colour) {
  if (!InsideClip(x, y)) return;
  StorePixel(LinearAddress(x, y), StoredValue(colour));
}

int32_t GetPixel(int16_t x, int16_t y) {
  if (!InsideClip(x, y)) return -1;
  const uint32_t value = LoadPixel(LinearAddress(x, y));
  const uint8_t depth = Depth();
  if (depth == 15 || depth == 16) return PixelToColour(int32_t(value));
  // 8 bits: the index; 24 bits: red, green, blue; 32 bits: all four bytes as stored.
  return int32_t(value);
}

void ClearScreen(int32_t colour) {
  const int32_t width = Screen.ClipRight - Screen.ClipLeft;
  const int32_t height = Screen.ClipBottom - Screen.ClipTop;
  if (width <= 0 || height <= 0) return;
  const uint16_t pixel_bytes = Screen.BytesPerPixel;
  const uint32_t row_bytes = uint32_t(width) * pixel_bytes;
  const uint32_t step = uint16_t(Screen.ModeInfo.BytesPerScanLine() - row_bytes);

  const uint32_t start = LinearAddress(Screen.ClipLeft, Screen.ClipTop);
  uint16_t block = uint16_t(start >> 16);
  uint32_t offset = start & 0xFFFF;
  SetBank(block);
  uint8_t* window = pc::VideoWindow();
  // The window moves on to the next block when the offset wraps.
  auto wrap = [&] {
    if (offset < 0x10000) return;
    offset -= 0x10000;
    SetBank(++block);
    window = pc::VideoWindow();
  };

  // The fill pattern: the index four times at 8 bits, the word twice at 15 and 16, the
  // colour at 32, and at 24 bits three words rotating blue, green, red across the row; the
  // 2- and 1-byte tails of a row take the next bytes of the sequence.
  const RunPattern pattern(StoredValue(colour), pixel_bytes);
  const uint8_t* pixel = pattern.pixel();

  for (int32_t row = 0; row < height; ++row) {
    if (offset + row_bytes < 0x10000) {
      pattern.Fill(window + offset, 0, row_bytes);
      offset += row_bytes;
    } else {
      // The row that crosses a block end goes pixel by pixel: whole pixels up to the last
      // one that fits, the one that straddles the end byte by byte, and the rest whole in
      // the next block. A 24-bit pixel is whole when it starts at 0xFFFC or before.
      const uint32_t last_whole = pixel_bytes == 3 ? 0xFFFC : 0x10000 - pixel_bytes;
      int32_t i = 0;
      while (i < width) {
        const uint32_t fit = offset > last_whole ? 0 : (last_whole - offset) / pixel_bytes + 1;
        const int32_t whole = int32_t(std::min<uint32_t>(fit, uint32_t(width - i)));
        StoreWholePixels(window + offset, pixel, pixel_bytes, whole);
        offset += uint32_t(whole) * pixel_bytes;
        i += whole;
        wrap();
        if (i < width && offset > last_whole) {
          for (uint16_t b = 0; b < pixel_bytes; ++b) {
            window[offset++] = pixel[b];
            wrap();
          }
          ++i;
        }
      }
    }
    offset += step;
    wrap();
  }
}

}  // namespace vorn
