// Text in the BIOS fonts: 8 pixels wide, 8, 14 or 16 high; -1 is a transparent colour.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

void SelectFont(int16_t font);  // 0 = 8x8, 1 = 8x16, 2 = 8x14
void DrawText(int16_t x, int16_t y, const char* text, int32_t foreground, int32_t background);
void DrawMessage(const int16_t& x, const int16_t& y, const std::string& text,
                 const int32_t& foreground, const int32_t& background);

}  // namespace vorn
