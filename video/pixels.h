// Colours, pixel values, and the three elementary pixel operations.
//
// A colour holds blue, green, red in bytes 0, 1, 2 at the mode's channel widths (the palette
// index at 8 bits); a pixel value is the pixel as video memory holds it.
#pragma once

#include <cstdint>

namespace vorn {

void SetTransparentColour(int32_t colour);
int32_t RgbToPixel(int16_t red, int16_t green, int16_t blue);
int32_t RgbToColour(int16_t red, int16_t green, int16_t blue);
int32_t PixelToColour(int32_t value);
void PutPixel(int16_t x, int16_t y, int32_t colour);
int32_t GetPixel(int16_t x, int16_t y);   // -1 outside the clip rectangle
void ClearScreen(int32_t colour);         // fills the clip rectangle

// Packs a colour into the current depth's pixel value (all 21 bits at 15 and 16 bits).
int32_t PackColour(int32_t colour);

}  // namespace vorn
