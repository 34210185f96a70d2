// Lines with a 16-bit pattern, horizontal spans, boxes and circles on the active page,
// clipped to the clip rectangle, in channel colours. End points, corners and radii are
// inclusive.
#pragma once

#include <cstdint>

namespace vorn {

// A line; bit 15 of the pattern belongs to the first pixel, and the pattern repeats every 16
// pixels, counted from (x1, y1) also where the line is clipped.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour, uint16_t pattern);
// The pixels x1 ... x2 of row y, in either order.
void DrawHLine(int16_t y, int16_t x1, int16_t x2, int32_t colour);
// A filled rectangle between two opposite corners.
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
// A rectangle's outline, each pixel written once.
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
// A circle's outline around (cx, cy); nothing for r <= 0.
void DrawCircle(int16_t cx, int16_t cy, int16_t r, int32_t colour);
// A filled circle, one span per row; nothing for r <= 0.
void FillCircle(int16_t cx, int16_t cy, int16_t r, int32_t colour);

}  // namespace vorn
