// Colour conversions in every depth, single pixels, and ClearScreen's stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "video/frame_access.h"
#include "video/pixels.h"
#include "video_fixture.h"

namespace vorn {

namespace {

class PixelsTest : public VideoTest {
 protected:
  void SetUpMode(int16_t depth, uint16_t granularity_kb = 64) {
    pc::AdapterConfig adapter;
    adapter.granularity_kb = granularity_kb;
    Boot(adapter);
    SetMode(640, 480, depth);
    std::fill(memory().begin(), memory().end(), uint8_t(0xEE));
  }
  std::vector<uint8_t> Bytes(uint32_t at, size_t count) {
    return {memory().begin() + at, memory().begin() + at + count};
  }
};

TEST_F(PixelsTest, ConversionsInEveryDepth) {
  struct Case {
    int16_t depth;
    int16_t r, g, b;
    int32_t pixel;   // RgbToPixel
    int32_t colour;  // RgbToColour
  } cases[] = {
      {8, 1, 2, 3, 3, 0x010203},
      {15, 255, 128, 8, 0x7E01, 0x1F1001},
      {15, 255, 255, 255, 0x7FFF, 0x1F1F1F},
      {16, 255, 255, 255, 0xFFFF, 0x1F3F1F},
      {16, 0x12, 0x34, 0x56, (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3, 0x020D0A},
      {24, 0x12, 0x34, 0x56, 0x123456, 0x123456},
      {32, 0x12, 0x34, 0x56, 0x123456, 0x123456},
      {32, 0x112, 0x234, 0x356, 0x123456, 0x123456},  // only the low bytes count
  };
  for (const Case& c : cases) {
    SetUpMode(c.depth);
    EXPECT_EQ(RgbToPixel(c.r, c.g, c.b), c.pixel) << c.depth;
    EXPECT_EQ(RgbToColour(c.r, c.g, c.b), c.colour) << c.depth;
  }
}

TEST_F(PixelsTest, PixelValuesBackToColours) {
  struct Case {
    int16_t depth;
    int32_t value, colour;
  } cases[] = {
      {8, 0x1234, 0x34},
      {15, 0x7E01, 0x1F1001},
      {15, 0x8000, 0x200000},  // red reads 6 bits wide: 32
      {16, 0xFFFF, 0x1F3F1F},
      {16, 0x10000 | 0x07E0, 0x003F00},  // only the low word counts
      {24, 0x7F123456, 0x123456},
      {32, int32_t(0xAA112233), 0x112233},  // the fourth byte becomes 0
  };
  for (const Case& c : cases) {
    SetUpMode(c.depth);
    EXPECT_EQ(PixelToColour(c.value), c.colour) << c.depth << " " << std::hex << c.value;
  }
}

TEST_F(PixelsTest, PackingKeepsTwentyOneBitsAndTheTransparentKeyDependsOnTheDepth) {
  struct Case {
    int16_t depth;
    int32_t colour, packed;
  } cases[] = {
      {8, -1, -1},
      {24, -1, -1},
      {32, -1, -1},
      {15, -1, 0x1FFFFF},
      {16, -1, 0x1FFFFF},
      {15, 0x1F1F1F, 0x7FFF},
      {16, 0x1F3F1F, 0xFFFF},
      {15, 0xFF0000, 0xFF << 10},  // red bits above 5 reach bits 16 to 20
      {16, 0x01000000, 0x080000},  // the fourth byte lands above bit 15
      {32, int32_t(0xAA112233), int32_t(0xAA112233)},
  };
  for (const Case& c : cases) {
    SetUpMode(c.depth);
    EXPECT_EQ(PackColour(c.colour), c.packed) << c.depth << " " << std::hex << c.colour;
    SetTransparentColour(c.colour);
    EXPECT_EQ(Screen.TransparentColour, c.packed) << c.depth << " " << std::hex << c.colour;
  }
}

TEST_F(PixelsTest, PutPixelStoresThePixelValueAndGetPixelReadsTheColour) {
  struct Case {
    int16_t depth;
    int32_t colour;
    std::vector<uint8_t> stored;
    int32_t read;
  } cases[] = {
      {8, 0x010203, {0x03}, 0x03},
      {15, 0x1F1001, {0x01, 0x7E}, 0x1F1001},
      {15, 0x200000, {0x00, 0x80}, 0x200000},  // red 32 reads back as 32
      {16, 0x1F3F1F, {0xFF, 0xFF}, 0x1F3F1F},
      {24, int32_t(0xAA123456), {0x56, 0x34, 0x12}, 0x123456},
      {32, int32_t(0xAA112233), {0x33, 0x22, 0x11, 0xAA}, int32_t(0xAA112233)},
  };
  for (const Case& c : cases) {
    SetUpMode(c.depth);
    PutPixel(3, 2, c.colour);
    const uint32_t at = LinearAddress(3, 2);
    EXPECT_EQ(Bytes(at, c.stored.size()), c.stored) << c.depth;
    EXPECT_EQ(memory()[at + c.stored.size()], 0xEE) << c.depth;
    EXPECT_EQ(GetPixel(3, 2), c.read) << c.depth;
  }
}

TEST_F(PixelsTest, OutsideTheClipRectangleNothingIsWrittenOrRead) {
  SetUpMode(32);
  SetClip(10, 20, 30, 40);
  SetBank(5);
  const uint32_t calls = video().window_calls();
  for (auto [x, y] : std::array<std::pair<int16_t, int16_t>, 6>{
           {{9, 25}, {30, 25}, {15, 19}, {15, 40}, {-1, -1}, {640, 479}}}) {
    PutPixel(x, y, 0x123456);
    EXPECT_EQ(GetPixel(x, y), -1) << x << "," << y;
  }
  EXPECT_EQ(video().window_calls(), calls);
  EXPECT_TRUE(std::all_of(memory().begin(), memory().end(), [](uint8_t b) { return b == 0xEE; }));
  PutPixel(29, 39, 0x123456);
  EXPECT_EQ(GetPixel(29, 39), 0x123456);
}

TEST_F(PixelsTest, PixelsGoToTheActivePage) {
  SetUpMode(8);
  SetActivePage(1);
  PutPixel(0, 0, 9);
  EXPECT_EQ(memory()[480 * 640], 9);
  EXPECT_EQ(memory()[0], 0xEE);
}

TEST_F(PixelsTest, ClearScreenAt24BitsRunsBlueGreenRedWithTails) {
  SetUpMode(24);
  // 5 pixels: 15 bytes, three 32-bit stores and a 16-bit and an 8-bit tail.
  for (int16_t width : {1, 2, 3, 4, 5, 6, 7, 8, 21}) {
    std::fill(memory().begin(), memory().begin() + 4 * 1920, uint8_t(0xEE));
    SetClip(2, 1, int16_t(2 + width), 3);
    ClearScreen(0x112233);
    for (uint32_t row : {1u, 2u}) {
      const uint32_t start = row * 1920 + 6;
      for (int i = 0; i < width * 3; ++i)
        ASSERT_EQ(memory()[start + i], (std::array<uint8_t, 3>{0x33, 0x22, 0x11}[i % 3]))
            << "width " << width << " row " << row << " byte " << i;
      EXPECT_EQ(memory()[start - 1], 0xEE) << width;
      EXPECT_EQ(memory()[start + width * 3], 0xEE) << width;
    }
    EXPECT_EQ(memory()[3 * 1920 + 6], 0xEE) << width;
    EXPECT_EQ(memory()[0 * 1920 + 6], 0xEE) << width;
  }
}

TEST_F(PixelsTest, ClearScreenWithAnEmptyClipWritesNothing) {
  SetUpMode(32);
  for (auto [l, t, r, b] : std::array<std::array<int16_t, 4>, 2>{{{0, 100, 640, 100}, {50, 0, 50, 480}}}) {
    SetClip(l, t, r, b);
    const uint32_t calls = video().window_calls();
    ClearScreen(0);
    EXPECT_EQ(video().window_calls(), calls);
  }
  EXPECT_TRUE(std::all_of(memory().begin(), memory().end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(PixelsTest, ClearScreenFillsOnlyTheClipRectangleOfTheActivePage) {
  SetUpMode(16);
  SetActivePage(1);
  SetClip(10, 20, 13, 22);
  ClearScreen(0x1F3F1F);  // packed to 0xFFFF
  const uint32_t page = 480 * 1280;
  for (uint32_t y = 19; y <= 22; ++y)
    for (uint32_t x = 9; x <= 13; ++x) {
      const bool inside = y >= 20 && y < 22 && x >= 10 && x < 13;
      const uint8_t expected = inside ? 0xFF : 0xEE;
      EXPECT_EQ(memory()[page + y * 1280 + x * 2], expected) << x << "," << y;
      EXPECT_EQ(memory()[page + y * 1280 + x * 2 + 1], expected) << x << "," << y;
    }
}

class ClearScreenBlocksTest : public PixelsTest, public ::testing::WithParamInterface<uint16_t> {};

// The whole 640x480 page at 32 bits: 1228800 bytes over blocks 0 to 18. The rows that cross
// a block end (row 25 spans 64000..66559) go pixel by pixel, and the window moves once per
// crossing.
TEST_P(ClearScreenBlocksTest, AWholePageAt32BitsMovesTheWindowOncePerBlock) {
  SetUpMode(32, GetParam());
  const uint32_t calls = video().window_calls();
  ClearScreen(int32_t(0x80112233));
  EXPECT_EQ(video().window_calls(), calls + 2 * 18);
  EXPECT_EQ(video().window_position(0), 18 * (64 / GetParam()));
  const std::array<uint8_t, 4> pixel{0x33, 0x22, 0x11, 0x80};
  for (uint32_t i = 0; i < 1228800; ++i) ASSERT_EQ(memory()[i], pixel[i % 4]) << i;
  EXPECT_EQ(memory()[1228800], 0xEE);
}

TEST_P(ClearScreenBlocksTest, TheRowThatCrossesABlockMovesTheWindowOnce) {
  SetUpMode(32, GetParam());
  SetClip(0, 24, 640, 27);  // row 24 in block 0, row 25 at 64000..66559, row 26 in block 1
  const uint32_t calls = video().window_calls();
  ClearScreen(0x00445566);
  EXPECT_EQ(video().window_calls(), calls + 2);
  EXPECT_EQ(video().window_position(0), 64 / GetParam());
  const std::array<uint8_t, 4> pixel{0x66, 0x55, 0x44, 0x00};
  for (uint32_t i = 24 * 2560; i < 27 * 2560; ++i) ASSERT_EQ(memory()[i], pixel[i % 4]) << i;
  EXPECT_EQ(memory()[24 * 2560 - 1], 0xEE);
  EXPECT_EQ(memory()[27 * 2560], 0xEE);
}

TEST_P(ClearScreenBlocksTest, AWholePageAt24BitsSplitsThePixelsThatStraddleABlock) {
  SetUpMode(24, GetParam());
  const uint32_t calls = video().window_calls();
  ClearScreen(0x112233);
  EXPECT_EQ(video().window_calls(), calls + 2 * 14);  // 921600 bytes: blocks 0 to 14
  const std::array<uint8_t, 3> pixel{0x33, 0x22, 0x11};
  for (uint32_t i = 0; i < 921600; ++i) ASSERT_EQ(memory()[i], pixel[i % 3]) << i;
  EXPECT_EQ(memory()[921600], 0xEE);
}

TEST_P(ClearScreenBlocksTest, ANarrowRectangleStepsOverTheBlockEndBetweenRows) {
  SetUpMode(8, GetParam());
  // Rows of 640 bytes: the rectangle's row 101 ends at 64950 and row 102 starts at 65580,
  // so the step between them crosses into block 1.
  SetClip(300, 100, 310, 104);
  const uint32_t calls = video().window_calls();
  ClearScreen(7);
  EXPECT_EQ(video().window_calls(), calls + 2);
  for (uint32_t y = 99; y <= 104; ++y)
    for (uint32_t x = 299; x <= 310; ++x) {
      const bool inside = y >= 100 && y < 104 && x >= 300 && x < 310;
      EXPECT_EQ(memory()[y * 640 + x], inside ? 7 : 0xEE) << x << "," << y;
    }
}

// ClearScreen against the plain way to the same screen, PutPixel on every pixel of the clip
// rectangle: at every depth, with colours whose bytes differ (word stores) and agree (a byte
// fill), on rectangles that cross block ends as whole rows, as rows with gaps between them,
// with rows too short for the string store, and with a last row whose step to the next scan
// line crosses a block end (rows 20 to 102, 200 pixels wide, in every depth).
TEST_P(ClearScreenBlocksTest, EveryDepthFillsAsPixelByPixelStoresWould) {
  struct Clip {
    int16_t left, top, right, bottom;
  };
  const Clip clips[] = {{0, 0, 640, 480},  {0, 101, 640, 140}, {7, 20, 600, 300},
                        {1, 0, 4, 480},    {0, 20, 200, 103}};
  for (int16_t depth : {8, 15, 16, 24, 32}) {
    for (int32_t colour : {int32_t(0x80112233), int32_t(0x00050505)}) {
      for (const Clip& c : clips) {
        SetUpMode(depth, GetParam());
        SetClip(c.left, c.top, c.right, c.bottom);
        for (int16_t y = c.top; y < c.bottom; ++y)
          for (int16_t x = c.left; x < c.right; ++x) PutPixel(x, y, colour);
        const std::vector<uint8_t> plain(memory().begin(), memory().end());

        SetUpMode(depth, GetParam());
        SetClip(c.left, c.top, c.right, c.bottom);
        ClearScreen(colour);
        const std::string what = std::to_string(depth) + " bits, colour " +
                                 std::to_string(colour) + ", clip " + std::to_string(c.left) +
                                 "," + std::to_string(c.top) + " " + std::to_string(c.right) +
                                 "," + std::to_string(c.bottom);
        ASSERT_TRUE(std::equal(plain.begin(), plain.end(), memory().begin())) << what;
        // The walk of the rows ends one scan line below the rectangle's last row.
        const uint32_t after = LinearAddress(c.left, c.bottom);
        EXPECT_EQ(video().window_position(0), (after >> 16) * (64 / GetParam())) << what;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Granularity, ClearScreenBlocksTest, ::testing::Values(64, 4),
                         [](const auto& info) { return "Kb" + std::to_string(info.param); });

}  // namespace

}  // namespace vorn
