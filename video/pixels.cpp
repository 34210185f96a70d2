// Colours and pixel values in the five depths, and PutPixel, GetPixel and ClearScreen.
//
// Depth is the current mode's BitsPerPixel: 8 (palette index), 15 (5-5-5), 16 (5-6-5),
// 24 and 32 (8-8-8, blue in the lowest byte). A colour keeps its channels in bytes 0..2 at
// the mode's widths; a pixel value is what video memory holds.
#include "video/pixels.h"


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
  const uint32_t pitch = Screen.ModeInfo.BytesPerScanLine();

  // The fill pattern: the index four times at 8 bits, the word twice at 15 and 16, the
  // colour at 32, and at 24 bits blue, green, red repeated across the row, a row's tail
  // taking the next bytes of the sequence.
  const RunPattern pattern(StoredValue(colour), Screen.BytesPerPixel);
  const uint32_t start = LinearAddress(Screen.ClipLeft, Screen.ClipTop);
  SetBank(uint16_t(start >> 16));
  // Runs split where they cross a block end, with the window moved there (a 24-bit pixel
  // that straddles the end byte by byte).
  FillRows(start, pattern, size_t(width), size_t(height));
  // The walk over the rows ends one step past the last row: on the next block when that step
  // reaches it.
  SetBank(uint16_t((start + uint32_t(height) * pitch) >> 16));
}

}  // namespace vorn
