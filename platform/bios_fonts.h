// The BIOS fonts: 256 glyphs of 8 pixels width in the PC character set (code page 437).
// The glyph of code c starts at byte c x height; byte r is pixel row r from the top; bit 7
// is the leftmost pixel.
#pragma once

#include <cstdint>

namespace vorn::pc {

extern const uint8_t kFont8x8[256 * 8];
extern const uint8_t kFont8x14[256 * 14];
extern const uint8_t kFont8x16[256 * 16];

// The table of that height (8, 14 or 16), or null for any other.
const uint8_t* BiosFont(int height);

}  // namespace vorn::pc
