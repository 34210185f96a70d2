// The BIOS fonts: 256 glyphs in code page 437, glyph c at c x height, bit 7 leftmost.
// The checks use glyphs whose shape is fixed by the character itself, so a table that is
// shifted, mapped through the wrong code page or mirrored shows.
#include <algorithm>

#include "platform/bios_fonts.h"
#include "platform_fixture.h"

namespace vorn {

namespace {

class BiosFontTest : public ::testing::TestWithParam<int> {
 protected:
  const uint8_t* Glyph(int code) { return pc::BiosFont(GetParam()) + code * GetParam(); }
  bool Blank(int code) {
    return std::all_of(Glyph(code), Glyph(code) + GetParam(), [](uint8_t b) { return b == 0; });
  }
};

TEST_P(BiosFontTest, BlankCellsAndVisibleCharacters) {
  EXPECT_TRUE(Blank(0x00));
  EXPECT_TRUE(Blank(0x20));
  EXPECT_TRUE(Blank(0xFF));  // no-break space
  for (int c = 0x01; c < 0x100; ++c) {
    if (c == 0x20 || c == 0xFF) continue;
    EXPECT_FALSE(Blank(c)) << std::hex << c;
  }
}

TEST_P(BiosFontTest, ShapesFixedByTheCharacter) {
  const int h = GetParam();
  const uint8_t* full = Glyph(0xDB);   // full block
  EXPECT_TRUE(std::all_of(full, full + h, [](uint8_t b) { return b == 0xFF; }));
  const uint8_t* upper = Glyph(0xDF);  // upper half block
  EXPECT_EQ(upper[0], 0xFF);
  EXPECT_EQ(upper[h - 1], 0x00);
  const uint8_t* lower = Glyph(0xDC);  // lower half block
  EXPECT_EQ(lower[0], 0x00);
  EXPECT_EQ(lower[h - 1], 0xFF);
  const uint8_t* left = Glyph(0xDD);   // left half block: the left pixels are bit 7 up
  EXPECT_EQ(left[h / 2], 0xF0);
  const uint8_t* right = Glyph(0xDE);
  EXPECT_EQ(right[h / 2], 0x0F);
  const uint8_t* bar = Glyph(0xB3);    // box drawing vertical: the same byte in every row
  EXPECT_TRUE(std::all_of(bar, bar + h, [&](uint8_t b) { return b == bar[0] && b != 0; }));
  const uint8_t* line = Glyph(0xC4);   // box drawing horizontal: one full row somewhere
  EXPECT_TRUE(std::any_of(line, line + h, [](uint8_t b) { return b == 0xFF; }));
  // 'L': a left stem and a foot that reaches to the right of it.
  const uint8_t* l = Glyph('L');
  int foot = -1;
  for (int r = 0; r < h; ++r) {
    if (__builtin_popcount(l[r]) >= 4) foot = r;
  }
  ASSERT_GE(foot, 0);
  EXPECT_LT(l[foot - 2], l[foot]);
  EXPECT_GE(l[foot - 2], 0x40) << "the stem is on the left";
}

TEST_P(BiosFontTest, FontCallReturnsTheTable) {
  const uint8_t bh = GetParam() == 8 ? 0x03 : GetParam() == 14 ? 0x02 : 0x06;
  pc::MachineScope scope;
  pc::Registers r;
  r.ax = 0x1130;
  r.bx = uint16_t(bh << 8);
  pc::Int10(r);
  EXPECT_EQ(r.es_bp, pc::BiosFont(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Heights, BiosFontTest, ::testing::Values(8, 14, 16));

}  // namespace

}  // namespace vorn
