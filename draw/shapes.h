// Lines with a 16-bit pattern, horizontal spans, boxes and circles, clipped to the clip
// rectangle, in channel colours.
#pragma once

#include <cstdint>

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour, uint16_t pattern);
void DrawHLine(int16_t y, int16_t x1, int16_t x2, int32_t colour);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
void DrawCircle(int16_t cx, int16_t cy, int16_t r, int32_t colour);
void FillCircle(int16_t cx, int16_t cy, int16_t r, int32_t colour);
