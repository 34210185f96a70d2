// Lines, spans, boxes and circles: the exact pixels each writes, on an 8-bit screen unless a
// depth is the point of the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw/shapes.h"
#include "draw_fixture.h"
#include "video/mode_switch.h"
#include "video/pixels.h"

namespace vorn {

namespace {

using Points = std::set<std::pair<int, int>>;

class ShapesTest : public DrawTest {
 protected:
  void SetUp() override { SetMode(8); }

  Points Drawn() {
    const auto changed = Changed();
    return Points(changed.begin(), changed.end());
  }
};

Points Offset(const Points& points, int dx, int dy) {
  Points out;
  for (auto [x, y] : points) out.emplace(x + dx, y + dy);
  return out;
}

// ---------------------------------------------------------------- lines

struct LineCase {
  std::string name;
  int x1, y1, x2, y2;
  uint16_t pattern;
  Points expected;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LinePixels : public ShapesTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LinePixels, WritesExactlyThesePixels) {
  const LineCase& c = GetParam();
  DrawLine(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), 7, c.pattern);
  EXPECT_EQ(Drawn(), c.expected);
}

Points Row(int y, int from, int to) {
  Points out;
  for (int x = from; x <= to; ++x) out.emplace(x, y);
  return out;
}

Points Join(std::initializer_list<Points> parts) {
  Points out;
  for (const Points& p : parts) out.insert(p.begin(), p.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Bresenham, LinePixels,
    ::testing::Values(
        // The first decision value is 0 and takes the diagonal step.
        LineCase{"XMajorZeroDecision", 0, 0, 6, 3, 0xFFFF,
                 {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}}},
        LineCase{"XMajor", 0, 0, 5, 2, 0xFFFF,
                 {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        LineCase{"XMajorBackwards", 5, 2, 0, 0, 0xFFFF,
                 {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        // dx = dy is y-major: every step is diagonal.
        LineCase{"Diagonal", 0, 0, 4, 4, 0xFFFF, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        LineCase{"YMajorUpLeft", 12, 16, 10, 10, 0xFFFF,
                 {{12, 16}, {12, 15}, {11, 14}, {11, 13}, {11, 12}, {10, 11}, {10, 10}}},
        LineCase{"Vertical", 3, 5, 3, 1, 0xFFFF, {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}},
        LineCase{"PointWithTopBit", 9, 9, 9, 9, 0x8000, {{9, 9}}},
        LineCase{"PointWithoutTopBit", 9, 9, 9, 9, 0x7FFF, {}},
        LineCase{"PatternZeroDrawsNothing", 0, 0, 20, 0, 0x0000, {}},
        // Bit 15 is the first pixel; the pattern starts again after 16 pixels.
        LineCase{"PatternRepeats", 0, 0, 31, 0, 0xFF00, Join({Row(0, 0, 7), Row(0, 16, 23)})},
        LineCase{"PatternLowBitIsSixteenth", 0, 0, 17, 0, 0x0001, {{15, 0}}},
        // Off the screen's left and top: the pixels outside the clip are skipped.
        LineCase{"ClippedAtScreenEdge", -3, -3, 2, 2, 0xFFFF, {{0, 0}, {1, 1}, {2, 2}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ShapesTest, ClippedPixelsStillUseTheirPatternBits) {
  // 0xF0F0: pixels 0-3 and 8-11 of every 16 are on. With the clip from x = 10, the line's
  // own start still decides which bits the visible pixels get.
  SetClip(10, 0, 640, 480);
  DrawLine(0, 4, 31, 4, 7, 0xF0F0);
  EXPECT_EQ(Drawn(), Join({Row(4, 10, 11), Row(4, 16, 19), Row(4, 24, 27)}));
}

TEST_F(ShapesTest, LineFromOffScreenKeepsItsPattern) {
  // Starting 5 pixels left of the screen, the first visible pixel is the line's sixth.
  DrawLine(-5, 0, 20, 0, 7, 0xAAAA);  // on, off, on, off, ...
  Points expected;
  for (int x = 0; x <= 20; ++x) {
    if ((x + 5) % 2 == 0) expected.emplace(x, 0);
  }
  EXPECT_EQ(Drawn(), expected);
}

TEST_F(ShapesTest, LineClippedByTheClipRectangleOnEverySide) {
  SetClip(2, 2, 6, 6);
  DrawLine(0, 0, 9, 9, 7, 0xFFFF);
  EXPECT_EQ(Drawn(), (Points{{2, 2}, {3, 3}, {4, 4}, {5, 5}}));
}

// ---------------------------------------------------------------- spans and boxes

TEST_F(ShapesTest, HLineOrdersItsEnds) {
  DrawHLine(5, 20, 10, 7);
  EXPECT_EQ(Drawn(), Row(5, 10, 20));
}

TEST_F(ShapesTest, HLineClipsBothEndsAndSkipsRowsOutside) {
  SetClip(100, 10, 200, 20);
  DrawHLine(15, 50, 400, 7);
  DrawHLine(9, 50, 400, 7);    // above ClipTop
  DrawHLine(20, 50, 400, 7);   // ClipBottom is exclusive
  DrawHLine(12, 20, 99, 7);    // ends left of the clip
  DrawHLine(13, 200, 300, 7);  // starts at ClipRight
  EXPECT_EQ(Drawn(), Row(15, 100, 199));
}

TEST_F(ShapesTest, FillBoxOfOnePixel) {
  FillBox(3, 3, 3, 3, 7);
  EXPECT_EQ(Drawn(), (Points{{3, 3}}));
}

TEST_F(ShapesTest, FillBoxOrdersCornersAndClips) {
  SetClip(0, 0, 10, 10);
  FillBox(12, 8, 7, 5, 7);
  EXPECT_EQ(Drawn(), Join({Row(5, 7, 9), Row(6, 7, 9), Row(7, 7, 9), Row(8, 7, 9)}));
}

TEST_F(ShapesTest, DrawBoxOutline) {
  DrawBox(0, 0, 4, 2, 7);
  EXPECT_EQ(Drawn(), Join({Row(0, 0, 4), Points{{0, 1}, {4, 1}}, Row(2, 0, 4)}));
  EXPECT_EQ(Drawn().size(), 12u);
}

TEST_F(ShapesTest, DrawBoxDegenerate) {
  DrawBox(5, 9, 5, 6, 7);  // one column wide: one pixel per row
  DrawBox(20, 3, 24, 3, 7);  // one row high: just the top edge
  EXPECT_EQ(Drawn(), Join({Points{{5, 6}, {5, 7}, {5, 8}, {5, 9}}, Row(3, 20, 24)}));
}

// ---------------------------------------------------------------- circles

TEST_F(ShapesTest, CircleOfRadiusOneIsTheEightNeighbours) {
  DrawCircle(50, 40, 1, 7);
  EXPECT_EQ(Drawn(), Offset({{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1},
                             {1, 1}},
                            50, 40));
}

TEST_F(ShapesTest, CircleOfRadiusTwo) {
  DrawCircle(50, 40, 2, 7);
  EXPECT_EQ(Drawn(), Offset({{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 0}, {2, 0}, {-2, 1},
                             {2, 1}, {-1, 2}, {1, 2}, {0, -2}, {0, 2}},
                            50, 40));
}

TEST_F(ShapesTest, FillCircleOfRadiusOneIsTheSquare) {
  FillCircle(50, 40, 1, 7);
  EXPECT_EQ(Drawn(), Join({Row(39, 49, 51), Row(40, 49, 51), Row(41, 49, 51)}));
}

TEST_F(ShapesTest, FillCircleOfRadiusTwo) {
  FillCircle(50, 40, 2, 7);
  EXPECT_EQ(Drawn(), Join({Row(38, 49, 51), Row(39, 48, 52), Row(40, 48, 52), Row(41, 48, 52),
                           Row(42, 49, 51)}));
}

TEST_F(ShapesTest, NoCircleWithoutRadius) {
  DrawCircle(50, 40, 0, 7);
  DrawCircle(50, 40, -3, 7);
  FillCircle(50, 40, 0, 7);
  FillCircle(50, 40, -3, 7);
  EXPECT_TRUE(Drawn().empty());
}

// Larger circles: the outline is symmetric about both axes, every row of the filled circle
// from cy - r to cy + r is one span symmetric about cx, and the outline lies on the filled
// circle's border.
TEST_F(ShapesTest, CirclesAreSymmetricAndFilledRowsAreWhole) {
  const int cx = 320, cy = 240;
  for (int r = 1; r <= 60; ++r) {
    SCOPED_TRACE("r = " + std::to_string(r));
    FillPage(0);
    DrawCircle(cx, cy, int16_t(r), 7);
    const Points outline = Drawn();
    for (auto [x, y] : outline) {
      EXPECT_TRUE(outline.count({2 * cx - x, y}) && outline.count({x, 2 * cy - y}))
          << x << "," << y;
      EXPECT_LE(std::abs(x - cx), r);
      EXPECT_LE(std::abs(y - cy), r);
    }
    EXPECT_TRUE(outline.count({cx, cy - r}) && outline.count({cx + r, cy}));

    FillPage(0);
    FillCircle(cx, cy, int16_t(r), 7);
    const Points filled = Drawn();
    std::map<int, std::pair<int, int>> rows;  // y -> leftmost, rightmost
    for (auto [x, y] : filled) {
      auto [it, fresh] = rows.emplace(y, std::pair{x, x});
      if (!fresh) it->second = {std::min(it->second.first, x), std::max(it->second.second, x)};
    }
    ASSERT_EQ(rows.size(), size_t(2 * r + 1));
    EXPECT_EQ(rows.begin()->first, cy - r);
    size_t pixels = 0;
    for (auto [y, ends] : rows) {
      EXPECT_EQ(ends.first + ends.second, 2 * cx) << "row " << y;
      EXPECT_EQ(rows.at(2 * cy - y), ends) << "row " << y;
      pixels += size_t(ends.second - ends.first + 1);
    }
    EXPECT_EQ(filled.size(), pixels) << "rows have gaps";
    // The outline's outermost pixel in each row is the filled row's end.
    for (auto [x, y] : outline) {
      ASSERT_TRUE(filled.count({x, y})) << x << "," << y;
    }
    for (auto [y, ends] : rows) EXPECT_TRUE(outline.count({ends.second, y})) << "row " << y;
  }
}

TEST_F(ShapesTest, CircleClippedAtTheScreenCorner) {
  DrawCircle(0, 0, 2, 7);
  EXPECT_EQ(Drawn(), (Points{{2, 0}, {2, 1}, {1, 2}, {0, 2}}));
  FillPage(0);
  FillCircle(0, 0, 2, 7);
  EXPECT_EQ(Drawn(), Join({Row(0, 0, 2), Row(1, 0, 2), Row(2, 0, 1)}));
}

// ---------------------------------------------------------------- depths

struct DepthColour {
  int bits;
  int32_t colour;
  uint32_t stored;  // the pixel value as video memory holds it, lowest byte first
};

void PrintTo(const DepthColour& c, std::ostream* os) { *os << c.bits << " bpp"; }

class ShapeDepths : public DrawTest, public ::testing::WithParamInterface<DepthColour> {};

// Each primitive stores the colour exactly as PutPixel does in the depth.
TEST_P(ShapeDepths, EveryPrimitiveStoresThePackedColour) {
  const DepthColour& c = GetParam();
  SetMode(c.bits);
  DrawLine(0, 0, 9, 0, c.colour, 0xFFFF);
  DrawHLine(1, 0, 9, c.colour);
  FillBox(0, 2, 9, 3, c.colour);
  DrawBox(0, 4, 9, 6, c.colour);
  DrawCircle(20, 20, 3, c.colour);
  FillCircle(40, 20, 3, c.colour);
  for (int x = 0; x <= 9; ++x) {
    for (int y : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(Stored(x, y), c.stored) << x << "," << y;
  }
  EXPECT_EQ(Stored(0, 5), c.stored);
  EXPECT_EQ(Stored(9, 5), c.stored);
  EXPECT_EQ(Stored(5, 5), 0u);
  EXPECT_EQ(Stored(20, 17), c.stored);
  EXPECT_EQ(Stored(40, 20), c.stored);
  EXPECT_EQ(Stored(20, 20), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ShapeDepths,
    ::testing::Values(DepthColour{8, 0x12345678, 0x78},
                      DepthColour{15, 0x1F1001, 0x7E01},
                      DepthColour{16, 0x1F3F1F, 0xFFFF},
                      DepthColour{24, int32_t(0xAA112233), 0x112233},
                      DepthColour{32, int32_t(0xAA112233), 0xAA112233}),
    [](const auto& info) { return std::to_string(info.param.bits) + "bpp"; });

// FillBox against the plain way to the same screen, PutPixel on every pixel of the box: at
// every depth and window granularity, for boxes that span whole scan lines across block ends
// (one run), boxes whose rows are separate runs, spans too short for the string store, and
// boxes cut by the clip rectangle.
class FillBoxBlocks : public DrawTest, public ::testing::WithParamInterface<uint16_t> {
 protected:
  void SetUpMode(int bits) {
    BootWithGranularity(GetParam());
    SetMode(bits);
    std::fill(vram().begin(), vram().end(), uint8_t(0xEE));
  }
};

TEST_P(FillBoxBlocks, EveryDepthFillsAsPixelByPixelStoresWould) {
  struct Box {
    int16_t x1, y1, x2, y2;
    bool clipped;  // drawn inside the clip rectangle 5,30 .. 635,470
  };
  const Box boxes[] = {{-10, -5, 700, 500, false}, {639, 139, 0, 101, false},
                       {7, 20, 599, 299, false},   {1, 0, 3, 479, false},
                       {-10, -5, 700, 500, true},  {0, 25, 9, 40, true}};
  for (int bits : {8, 15, 16, 24, 32}) {
    for (int32_t colour : {int32_t(0x80112233), int32_t(0x00050505)}) {
      for (const Box& b : boxes) {
        SetUpMode(bits);
        if (b.clipped) SetClip(5, 30, 635, 470);
        for (int y = std::min(b.y1, b.y2); y <= std::max(b.y1, b.y2); ++y)
          for (int x = std::min(b.x1, b.x2); x <= std::max(b.x1, b.x2); ++x)
            PutPixel(int16_t(x), int16_t(y), colour);
        const std::vector<uint8_t> plain(vram().begin(), vram().end());

        SetUpMode(bits);
        if (b.clipped) SetClip(5, 30, 635, 470);
        FillBox(b.x1, b.y1, b.x2, b.y2, colour);
        ASSERT_TRUE(std::equal(plain.begin(), plain.end(), vram().begin()))
            << bits << " bits, colour " << colour << ", box " << b.x1 << "," << b.y1 << " "
            << b.x2 << "," << b.y2 << (b.clipped ? " clipped" : "");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Granularity, FillBoxBlocks, ::testing::Values(64, 4),
                         [](const auto& info) { return "Kb" + std::to_string(info.param); });

// A patterned line along a row takes the pattern bits of the walk pixel by pixel, forwards and
// backwards, clipped on both sides, at every depth, across the end of a 64 KB block.
TEST_P(ShapeDepths, RowLinesKeepTheWalksPatternAcrossABankEnd) {
  const DepthColour& c = GetParam();
  SetMode(c.bits);
  const int row = int(65536 / Screen.ModeInfo.BytesPerScanLine());  // crosses a block end
  SetClip(3, 0, 600, 480);
  DrawLine(-2, int16_t(row), 639, int16_t(row), c.colour, 0xE4C1);
  DrawLine(630, int16_t(row + 2), 1, int16_t(row + 2), c.colour, 0x1FF8);
  // Pixel k of a line takes bit 15 - k % 16 of the pattern.
  auto bit = [](uint16_t pattern, int k) { return (pattern >> (15 - k % 16) & 1) != 0; };
  for (int x = 0; x < 640; ++x) {
    const bool forward = bit(0xE4C1, x + 2);
    const bool backward = x <= 630 && bit(0x1FF8, 630 - x);
    const bool inside = x >= 3 && x < 600;
    EXPECT_EQ(Stored(x, row), inside && forward ? c.stored : 0u) << "forward " << x;
    EXPECT_EQ(Stored(x, row + 2), inside && backward ? c.stored : 0u) << "backward " << x;
  }
}

// 640 x 480 x 24: row 34 starts at byte 65280, so pixel 85 starts at byte 65535 and its
// other two bytes lie in the next 64 KB block.
TEST_F(DrawTest, SpanAcrossTheBankEndAt24Bits) {
  SetMode(24);
  ASSERT_EQ(ByteAt(85, 34), 65535u);
  FillBox(0, 0, 0, 0, 0);  // the window on block 0
  const uint32_t calls = window_calls();
  DrawHLine(34, 80, 90, 0x112233);
  EXPECT_EQ(window_calls() - calls, 2u) << "one move to block 1, windows A and B";
  for (int x = 80; x <= 90; ++x) EXPECT_EQ(Stored(x, 34), 0x112233u) << x;
  EXPECT_EQ(vram()[65535], 0x33);
  EXPECT_EQ(vram()[65536], 0x22);
  EXPECT_EQ(vram()[65537], 0x11);
  EXPECT_EQ(Stored(79, 34), 0u);
  EXPECT_EQ(Stored(91, 34), 0u);
}

// A box as wide as the screen, over rows 20 ... 40 (bytes 38400 ... 80639 at 24 bits),
// crosses into block 1 once and fills exactly its rows.
TEST_F(DrawTest, FullWidthBoxAcrossTheBankEndAt24Bits) {
  SetMode(24);
  const uint32_t calls = window_calls();
  FillBox(-10, 20, 700, 40, 0x445566);
  EXPECT_EQ(window_calls() - calls, 2u);
  for (int y = 19; y <= 41; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(Stored(x, y), y == 19 || y == 41 ? 0u : 0x445566u) << x << "," << y;
}

TEST_F(DrawTest, LineAcrossTheBankEndAt24Bits) {
  SetMode(24);
  DrawLine(84, 34, 86, 34, 0x445566, 0xFFFF);
  EXPECT_EQ(Stored(84, 34), 0x445566u);
  EXPECT_EQ(Stored(85, 34), 0x445566u);
  EXPECT_EQ(Stored(86, 34), 0x445566u);
}

TEST_F(DrawTest, FillBoxOnASecondPageUsesTheOrigin) {
  SetMode(8);
  ASSERT_GE(GetMaxPage(), 1);
  SetActivePage(1);
  FillBox(0, 0, 3, 0, 9);
  const size_t page = pitch() * 480;
  EXPECT_EQ(vram()[page + 0], 9);
  EXPECT_EQ(vram()[page + 3], 9);
  EXPECT_EQ(vram()[0], 0);
}

}  // namespace

}  // namespace vorn
