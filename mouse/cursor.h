// The software mouse cursor: a 16 x 16 image drawn over the screen with a transparent key,
// the pixels under it saved and put back when it moves or is hidden.
#pragma once

#include <cstdint>
#include <span>

namespace vorn {

void MouseShow();
void MouseHide();
void MouseRefresh();
void MouseMoveTo(int16_t x, int16_t y);
void BuildCursor();
void SetCursorImage(std::span<const uint8_t> pixels);  // 256 pixel values of the current mode
void SetCursorKeyColour(uint32_t value);

}  // namespace vorn
