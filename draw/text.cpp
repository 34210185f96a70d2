// Text in the BIOS fonts: glyph tables from the video BIOS, cells 8 pixels wide.
//
//   INT 10h AX=1130h  font information: BH = 03h 8x8, 06h 8x16, 02h 8x14; table in ES:BP
//
// A glyph is FontHeight bytes, one per pixel row from the top, bit 7 the leftmost pixel.
#include "draw/text.h"

#include "platform/bios.h"
#include "video/frame_access.h"
#include "video/pixels.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

// A colour as a pixel store takes it: packed at 15 and 16 bits, unchanged otherwise, so
// that at 8, 24 and 32 bits every negative colour is transparent and at 15 and 16 bits
// only -1 is.
int32_t TextPixelValue(int32_t colour) {
  if (colour == -1) return -1;
  const uint8_t depth = Screen.ModeInfo.BitsPerPixel();
  if (depth == 15 || depth == 16) return uint16_t(PackColour(colour));
  return colour;
}

}  // namespace

void SelectFont(int16_t font) {
  uint8_t table;
  uint16_t height;
  switch (font) {
    case 0: table = 0x03; height = 8; break;
    case 1: table = 0x06; height = 16; break;
    case 2: table = 0x02; height = 14; break;
    default: return;
  }
  pc::Registers r;
  r.ax = 0x1130;
  r.bx = uint16_t(table << 8);
  pc::Int10(r);
  Screen.FontTable = r.es_bp;
  Screen.FontWidth = 8;
  Screen.FontHeight = height;
}

void DrawText(int16_t x, int16_t y, const char* text, int32_t foreground, int32_t background) {
  const int32_t ink = TextPixelValue(foreground);
  const int32_t paper = TextPixelValue(background);
  const uint16_t width = Screen.FontWidth, height = Screen.FontHeight;
  int16_t cell_x = x;
  for (const char* p = text; *p != 0; ++p) {
    const uint8_t* glyph = Screen.FontTable + size_t(uint8_t(*p)) * height;
    for (uint16_t r = 0; r < height; ++r) {
      const int16_t row = int16_t(y + r);
      for (uint16_t c = 0; c < width; ++c) {
        const int32_t value = (glyph[r] >> (7 - c)) & 1 ? ink : paper;
        if (value < 0) continue;
        const int16_t column = int16_t(cell_x + c);
        if (column < Screen.ClipLeft || column >= Screen.ClipRight || row < Screen.ClipTop ||
            row >= Screen.ClipBottom)
          continue;
        StorePixel(LinearAddress(column, row), uint32_t(value));
      }
    }
    cell_x = int16_t(cell_x + width);
  }
}

void DrawMessage(const int16_t& x, const int16_t& y, const std::string& text,
                 const int32_t& foreground, const int32_t& background) {
  // A copy that ends in a byte 0 (a text with a 0 inside is drawn up to it).
  const std::string copy = text;
  DrawText(x, y, copy.c_str(), foreground, background);
}

}  // namespace vorn
