// The five pictures of the presentation, drawn with the graphics library itself.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vorn {

namespace slides {

struct Slide {
  std::string_view file;    // name in C:\VORN
  char letter;              // the rating letter; 0 for the title picture
  std::string_view word;    // the rating's word (its first and second line)
  std::string_view word2;
  uint32_t accent;          // 0xRRGGBB
};

inline constexpr std::array<Slide, 5> kSlides{{
    {"VORN.BMP", 0, "", "", 0xF2B632},
    {"G.BMP", 'G', "GAY", "", 0x3FBF5F},
    {"B.BMP", 'B', "BLAND", "", 0x8A9BB0},
    {"A.BMP", 'A', "AWESOME", "", 0xF0802A},
    {"F.BMP", 'F', "FRICKEN", "AWESOME", 0xE03A5A},
}};

// Draws slide `index` (0 = title) on the current 640x480 32-bit screen; its button covers
// exactly the inclusive extent of that stage's hot-spot.
void DrawSlide(size_t index);

// The window icon of vorn: kIconSize x kIconSize pixels at the top-left corner of the current
// 32-bit screen. Pixels of kIconClear are outside the icon (transparent).
inline constexpr int kIconSize = 64;
inline constexpr uint32_t kIconClear = 0xFF00FF;
void DrawIcon();

// Text in the 8x16 BIOS font, each set bit of a glyph drawn as a `scale` x `scale` square.
void DrawScaledText(int x, int y, std::string_view text, int scale, uint32_t rgb);
int ScaledTextWidth(std::string_view text, int scale);

}  // namespace slides

}  // namespace vorn
