// The mouse driver's event routine, the fields it writes, and the driver settings.
#pragma once

#include <cstdint>

namespace vorn {

// Installed by SetVideoMode; called by the driver on the thread that delivers input.
void MouseEventHandler(uint16_t condition, uint16_t buttons, int16_t x, int16_t y);
int16_t MouseX();
int16_t MouseY();
int16_t MouseButtons();  // 1 = left, 2 = right, 4 = middle
void SetMouseRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void SetMouseSpeed(int16_t horizontal, int16_t vertical);

}  // namespace vorn
