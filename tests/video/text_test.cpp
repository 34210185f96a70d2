// Fonts and text: cell sizes, transparency, clipping, and 24-bit pixels across a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw/text.h"
#include "video/frame_access.h"
#include "video/pixels.h"
#include "video_fixture.h"

namespace vorn {

namespace {

// Draws text into simulated video memory and compares the result, pixel by pixel, with the bits of
// the selected font. SetUpMode prepares most tests: it boots, sets 640x480 and fills the memory
// with 0xEE, a value none of the 8-bit tests draws, so a byte still holding it was not touched.
// GlyphBit tells where ink belongs and At reads what was stored. At deeper modes the tests read
// whole pixels through LoadPixel and GetPixel instead.
class TextTest : public VideoTest {
 protected:
  // The fill comes last, so nothing the mode switch does to the memory can disturb the marker.
  void SetUpMode(int16_t depth) {
    Boot(pc::AdapterConfig{});
    SetMode(640, 480, depth);
    std::fill(memory().begin(), memory().end(), uint8_t(0xEE));
  }
  // Glyphs lie one after another, a byte per row, bit 7 leftmost. At height 16, row 3 of 'A' (65)
  // is byte 65 * 16 + 3 = 1043.
  bool GlyphBit(uint8_t code, int row, int column) {
    return (Screen.FontTable[code * Screen.FontHeight + row] >> (7 - column)) & 1;
  }
  // The 8-bit screen byte at (x, y) of page 0.
  uint8_t At(int x, int y) { return memory()[y * GetBytesPerLine() + x]; }
};

TEST_F(TextTest, FontsComeFromTheBiosWithTheirCellSizes) {
  SetUpMode(8);
  struct Case {
    int16_t font;
    uint16_t height;
  } cases[] = {{0, 8}, {1, 16}, {2, 14}};
  for (const Case& c : cases) {
    SelectFont(c.font);
    EXPECT_EQ(Screen.FontWidth, 8);
    EXPECT_EQ(Screen.FontHeight, c.height);
    EXPECT_EQ(Screen.FontTable, video().font(c.height)) << c.font;
  }
  // Other numbers select the 14-row font. 0x101 has the low byte 1, so it would give the 16-row
  // font if only that byte were looked at.
  for (int16_t other : {3, -1, 0x101}) {
    SelectFont(other);
    EXPECT_EQ(Screen.FontHeight, 14) << other;
    EXPECT_EQ(Screen.FontTable, video().font(14)) << other;
  }
}

TEST_F(TextTest, ModeSettersChooseTheFont) {
  int16_t depth = 32;
  SetMode640x480(depth);
  EXPECT_EQ(Screen.FontHeight, 16);
  depth = 8;
  SetMode320x200(depth);
  EXPECT_EQ(Screen.FontHeight, 8);
  EXPECT_EQ(Screen.FontTable, video().font(8));
}

TEST_F(TextTest, EachColourMayBeTransparent) {
  struct Case {
    int32_t foreground, background;
  } cases[] = {{15, 1}, {15, -1}, {-1, 1}, {-1, -1}};
  for (const Case& c : cases) {
    SetUpMode(8);
    DrawText(16, 32, "AB", c.foreground, c.background);
    // The loops go one pixel beyond the two cells on each side, so a spill over any edge is
    // caught.
    for (int y = 31; y <= 48; ++y)
      for (int x = 15; x <= 32; ++x) {
        uint8_t expected = 0xEE;
        if (y >= 32 && y < 48 && x >= 16 && x < 32) {
          const bool ink = GlyphBit(x < 24 ? 'A' : 'B', y - 32, (x - 16) % 8);
          const int32_t colour = ink ? c.foreground : c.background;
          if (colour >= 0) expected = uint8_t(colour);
        }
        ASSERT_EQ(At(x, y), expected) << c.foreground << "/" << c.background << " at " << x << "," << y;
      }
  }
}

TEST_F(TextTest, ABlankWithAnOpaqueBackgroundPaintsTheWholeCell) {
  SetUpMode(8);
  DrawText(0, 0, " ", 15, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(At(x, y), 4) << x << "," << y;
  EXPECT_EQ(At(8, 0), 0xEE);
  EXPECT_EQ(At(0, 16), 0xEE);
}

// The text starts at x = -4, so x 0 to 3 show columns 4 to 7 of 'A' and x 4 to 11 the whole 'B'.
TEST_F(TextTest, TextIsCutPixelByPixelAtTheClipRectangle) {
  SetUpMode(8);
  SetClip(0, 0, 12, 480);
  DrawText(-4, 10, "AB", 15, 1);  // the first cell shows its right half
  for (int y = 10; y < 26; ++y) {
    for (int x = 0; x < 12; ++x) {
      const int cell_column = x + 4;  // column within the text
      const bool ink = GlyphBit(cell_column < 8 ? 'A' : 'B', y - 10, cell_column % 8);
      ASSERT_EQ(At(x, y), ink ? 15 : 1) << x << "," << y;
    }
    ASSERT_EQ(At(12, y), 0xEE) << y;
    // Nothing wraps to the end of the row above.
    ASSERT_EQ(At(639, y - 1), 0xEE) << y;
    // With 640 bytes to a line, an unclipped x of -4 would land at x 636 of the row above; 636 and
    // 639 are the ends of that stretch.
    ASSERT_EQ(At(636, y - 1), 0xEE) << y;
  }
}

TEST_F(TextTest, TextEndsAtTheFirstZeroByte) {
  SetUpMode(8);
  DrawText(0, 0, "", 15, 1);
  // The explicit length 3 keeps the zero byte and the B inside the string, so it is the drawing
  // that has to stop. The B cell would start at 100 + 8 = 108.
  DrawMessage(int16_t(100), int16_t(0), std::string("A\0B", 3), 15, 1);
  EXPECT_EQ(At(0, 0), 0xEE);
  EXPECT_EQ(At(100, 0), 1);   // a background pixel of the A cell's top row
  EXPECT_EQ(At(108, 0), 0xEE);  // no B
}

// At 8, 24 and 32 bits the negative values tried here leave the screen alone, while at 15 and 16
// bits -2 is drawn as a colour and only -1 is skipped.
TEST_F(TextTest, OnlyMinusOneIsTransparentAt15And16Bits) {
  struct Case {
    int16_t depth;
    int32_t background;
    bool drawn;
  } cases[] = {
      {8, -2, false}, {24, -2, false}, {32, int32_t(0x80000000), false},
      {15, -2, true}, {16, -2, true}, {16, -1, false},
  };
  for (const Case& c : cases) {
    SetUpMode(c.depth);
    // A blank has no ink, so the background alone decides whether anything is stored.
    DrawText(0, 0, " ", -1, c.background);
    EXPECT_EQ(memory()[0] != 0xEE, c.drawn) << c.depth << " " << c.background;
    if (c.drawn) {
      EXPECT_EQ(LoadPixel(0), uint32_t(uint16_t(PackColour(c.background))));
    }
  }
}

TEST_F(TextTest, ColoursAreStoredAsPutPixelStoresThem) {
  struct Case {
    int16_t depth;
    int32_t colour;
  } cases[] = {{15, 0x1F1001}, {16, 0x1F3F1F}, {24, 0x123456}, {32, 0x7A112233}};
  for (const Case& c : cases) {
    SetUpMode(c.depth);
    DrawText(0, 0, " ", -1, c.colour);
    // x = 8 is the first column right of the cell, so the two drawings lie side by side without
    // overlapping.
    PutPixel(8, 0, c.colour);
    EXPECT_EQ(LoadPixel(LinearAddress(0, 0)), LoadPixel(LinearAddress(8, 0))) << c.depth;
    EXPECT_EQ(GetPixel(7, 15), GetPixel(8, 0)) << c.depth;
  }
}

// Pixels 80 to 84 of row 34 lie below the 64 KB boundary and 86 to 95 above it. Pixel 85 has its
// lowest byte, 0x33, before the boundary and the other two after it.
TEST_F(TextTest, A24BitCellAcrossTheBlockEndIsWholeOnBothSides) {
  SetUpMode(24);
  // Row 34 starts at 65280; pixel 85 begins at 0xFFFF.
  DrawText(80, 34, "  ", -1, 0x112233);
  for (int16_t y = 34; y < 50; ++y)
    for (int16_t x = 80; x < 96; ++x) ASSERT_EQ(GetPixel(x, y), 0x112233) << x << "," << y;
  EXPECT_EQ(memory()[0xFFFF], 0x33);
  EXPECT_EQ(memory()[0x10000], 0x22);
  EXPECT_EQ(memory()[0x10001], 0x11);
  EXPECT_EQ(GetPixel(96, 34), 0xEEEEEE);
}

}  // namespace

}  // namespace vorn
