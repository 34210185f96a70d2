// Image blocks: clipping at every edge in every depth, the transparent key, blocks across a
// 64 KB block boundary, blending, and blocks whose header claims more than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "draw/image_block.h"
#include "draw_fixture.h"
#include "video/mode_switch.h"
#include "video/pixels.h"

namespace vorn {

namespace {

constexpr int kDepths[] = {8, 15, 16, 24, 32};

// Byte i of a test pixel at (c, r): never 0, and different for neighbours, so that a lost,
// shifted or swapped byte shows.
uint8_t TestByte(int c, int r, int i) { return uint8_t((c * 7 + r * 13 + i * 29) % 255 + 1); }

class BlockTest : public DrawTest {
 protected:
  // A block of w x h test pixels: header width - 1, height - 1, then the rows.
  std::vector<uint8_t> MakeBlock(int w, int h) {
    std::vector<uint8_t> b(4 + size_t(w) * h * bpp());
    b[0] = uint8_t(w - 1);  // width - 1, low byte
    b[1] = uint8_t((w - 1) >> 8);
    b[2] = uint8_t(h - 1);  // height - 1, low byte
    b[3] = uint8_t((h - 1) >> 8);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        for (int i = 0; i < bpp(); ++i) b[BlockByte(w, c, r) + i] = TestByte(c, r, i);
    return b;
  }
  size_t BlockByte(int w, int c, int r) const { return 4 + (size_t(r) * w + c) * bpp(); }
  uint32_t BlockPixel(const std::vector<uint8_t>& b, int w, int c, int r) const {
    uint32_t v = 0;
    for (int i = 0; i < bpp(); ++i) v |= uint32_t(b[BlockByte(w, c, r) + i]) << (8 * i);
    return v;
  }
  uint32_t TestPixel(int c, int r) const {
    uint32_t v = 0;
    for (int i = 0; i < bpp(); ++i) v |= uint32_t(TestByte(c, r, i)) << (8 * i);
    return v;
  }

  // Checks that exactly the pixels in `expected` changed on page 0, to those values.
  void ExpectPage(const std::map<std::pair<int, int>, uint32_t>& expected) {
    for (auto [x, y] : Changed()) {
      ASSERT_TRUE(expected.count({x, y})) << "drawn outside at " << x << "," << y;
    }
    for (auto [at, v] : expected) {
      ASSERT_EQ(Stored(at.first, at.second), v) << at.first << "," << at.second;
    }
  }
};

// ---------------------------------------------------------------- PutImage clipping

struct Clip {
  int left, top, right, bottom;
};

class PutImageEdges : public BlockTest,
                      public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// A 16 x 12 block at every edge and corner of the clip rectangle, inside it and wholly
// outside it: it is drawn exactly where it overlaps the clip, from the right block pixels.
TEST_P(PutImageEdges, DrawsOnlyInsideTheClip) {
  const auto [bits, inner_clip] = GetParam();
  SetMode(bits);
  const Clip clip = inner_clip ? Clip{100, 50, 300, 200} : Clip{0, 0, 640, 480};
  SetClip(int16_t(clip.left), int16_t(clip.top), int16_t(clip.right), int16_t(clip.bottom));
  const int w = 16, h = 12;
  const std::vector<uint8_t> block = MakeBlock(w, h);
  const std::pair<int, int> places[] = {
      {clip.left - 4, clip.top + 10},       // left edge
      {clip.right - 12, clip.top + 10},     // right edge
      {clip.left + 10, clip.top - 5},       // top edge
      {clip.left + 10, clip.bottom - 7},    // bottom edge
      {clip.left - 5, clip.top - 3},        // top-left corner
      {clip.right - 3, clip.top - 11},      // top-right corner
      {clip.left - 15, clip.bottom - 1},    // bottom-left corner
      {clip.right - 1, clip.bottom - 2},    // bottom-right corner
      {clip.left + 30, clip.top + 30},      // inside
      {clip.left - 16, clip.top + 10},      // just left of the clip
      {clip.right, clip.top + 10},          // just right
      {clip.left + 10, clip.top - 12},      // just above
      {clip.left + 10, clip.bottom},        // just below
  };
  for (auto [x, y] : places) {
    SCOPED_TRACE("at " + std::to_string(x) + "," + std::to_string(y));
    FillPage(0);
    PutImage(int16_t(x), int16_t(y), block);
    std::map<std::pair<int, int>, uint32_t> expected;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const int sx = x + c, sy = y + r;
        if (sx >= clip.left && sx < clip.right && sy >= clip.top && sy < clip.bottom)
          expected[{sx, sy}] = BlockPixel(block, w, c, r);
      }
    ExpectPage(expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryDepth, PutImageEdges,
    ::testing::Combine(::testing::ValuesIn(kDepths), ::testing::Bool()),
    [](const auto& info) {
      return std::to_string(std::get<0>(info.param)) + "bpp" +
             (std::get<1>(info.param) ? "InnerClip" : "ScreenClip");
    });

// ---------------------------------------------------------------- GetImage clipping

class GetImageEdges : public BlockTest, public ::testing::WithParamInterface<int> {};

// GetImage clips to the screen, not to the clip rectangle: the header always gives the
// requested size, pixels off the screen keep the block's previous bytes.
TEST_P(GetImageEdges, ReadsTheScreenPartAndKeepsTheRest) {
  SetMode(GetParam());
  SetClip(300, 300, 310, 310);  // ignored by GetImage
  const int W = 640, H = 480;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) Store(x, y, TestPixel(x, y));

  struct Rect {
    int x1, y1, x2, y2;
  };
  const Rect rects[] = {
      {-4, 0, 11, 15},         // left edge: block columns 0..3 keep their bytes
      {W - 5, 10, W + 10, 20},  // right edge
      {10, -3, 20, 5},         // top edge
      {10, H - 4, 20, H + 5},   // bottom edge
      {-3, -3, 4, 4},          // top-left corner
      {W - 2, H - 2, W + 1, H + 1},  // bottom-right corner
      {25, 25, 10, 10},        // corners given the other way round
      {0, 0, 639, 0},          // a whole row
  };
  for (const Rect& rc : rects) {
    SCOPED_TRACE(std::to_string(rc.x1) + "," + std::to_string(rc.y1) + " - " +
                 std::to_string(rc.x2) + "," + std::to_string(rc.y2));
    const int xa = std::min(rc.x1, rc.x2), xb = std::max(rc.x1, rc.x2);
    const int ya = std::min(rc.y1, rc.y2), yb = std::max(rc.y1, rc.y2);
    const int w = xb - xa + 1, h = yb - ya + 1;
    std::vector<uint8_t> block(4 + size_t(w) * h * bpp(), 0xEE);
    GetImage(int16_t(rc.x1), int16_t(rc.y1), int16_t(rc.x2), int16_t(rc.y2), block);
    EXPECT_EQ(block[0] | block[1] << 8, w - 1);
    EXPECT_EQ(block[2] | block[3] << 8, h - 1);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const int sx = xa + c, sy = ya + r;
        const bool on_screen = sx >= 0 && sx < W && sy >= 0 && sy < H;
        const uint32_t untouched = 0xEEEEEEEEu >> (32 - 8 * bpp());
        ASSERT_EQ(BlockPixel(block, w, c, r), on_screen ? TestPixel(sx, sy) : untouched)
            << "block " << c << "," << r;
      }
  }
}

TEST_P(GetImageEdges, WhollyOffTheScreen) {
  SetMode(GetParam());
  std::vector<uint8_t> block(4 + 16 * 16 * 4, 0xEE);
  const std::vector<uint8_t> untouched = block;
  GetImage(-20, 0, -1, 15, block);  // x2 < 0: not even the header
  EXPECT_EQ(block, untouched);
  GetImage(0, -20, 15, -1, block);  // y2 < 0
  EXPECT_EQ(block, untouched);
  GetImage(640, 0, 655, 15, block);  // from XResolution on: only the header
  EXPECT_EQ(block[0], 15);
  EXPECT_EQ(block[2], 15);
  EXPECT_TRUE(std::all_of(block.begin() + 4, block.end(), [](uint8_t b) { return b == 0xEE; }));
  GetImage(0, 480, 3, 490, block);  // from YResolution on: only the header
  EXPECT_EQ(block[0], 3);
  EXPECT_EQ(block[2], 10);
  EXPECT_TRUE(std::all_of(block.begin() + 4, block.end(), [](uint8_t b) { return b == 0xEE; }));
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, GetImageEdges, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

// ---------------------------------------------------------------- the key

TEST_F(BlockTest, KeyLeavesTheScreenUnderKeyPixels) {
  SetMode(8);
  FillPage(0x55);
  std::vector<uint8_t> block = {1, 0, 0, 0,  // 2 x 1
                                0xFF, 0x07};
  Screen.TransparentColour = 0xFF;
  PutImage(10, 10, block);
  EXPECT_EQ(Stored(10, 10), 0x55u);
  EXPECT_EQ(Stored(11, 10), 0x07u);
  Screen.TransparentColour = -1;  // no key: every pixel drawn
  PutImage(10, 10, block);
  EXPECT_EQ(Stored(10, 10), 0xFFu);
  EXPECT_EQ(Stored(11, 10), 0x07u);
}

// PutImage compares all four bytes of a 32-bit pixel with the key.
TEST_F(BlockTest, KeyComparesFourBytesAt32Bits) {
  SetMode(32);
  std::vector<uint8_t> block = {2, 0, 0, 0,              // 3 x 1
                                0x33, 0x22, 0x11, 0x00,  // equals the key
                                0x33, 0x22, 0x11, 0xAA,  // same colour, other fourth byte
                                0x01, 0x02, 0x03, 0x04};
  Screen.TransparentColour = 0x00112233;
  PutImage(0, 0, block);
  EXPECT_EQ(Stored(0, 0), 0u);
  EXPECT_EQ(Stored(1, 0), 0xAA112233u);
  EXPECT_EQ(Stored(2, 0), 0x04030201u);
}

// At 15 and 16 bits "no key" packs to 0x1FFFFF, which no 16-bit pixel equals.
TEST_F(BlockTest, PackedNoKeyDrawsEveryPixelAt16Bits) {
  SetMode(16);
  SetTransparentColour(-1);
  ASSERT_EQ(Screen.TransparentColour, 0x1FFFFF);
  std::vector<uint8_t> block = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x1F};
  PutImage(0, 0, block);
  EXPECT_EQ(Stored(0, 0), 0xFFFFu);
  EXPECT_EQ(Stored(1, 0), 0x1FFFu);
}

// ---------------------------------------------------------------- across a block boundary

// 640 x 480 x 24: pixel 85 of row 34 starts at byte 65535, the last byte of block 0.
class BankEnd24 : public BlockTest {
 protected:
  void SetUp() override {
    SetMode(24);
    ASSERT_EQ(ByteAt(85, 34), 65535u);
  }
  // Every pixel of the 16 x 8 block drawn at (80, 30) as in the block, or as `kept` where
  // the block holds the key.
  void ExpectBlockAt8030(const std::vector<uint8_t>& block, uint32_t key = ~0u) {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 16; ++c) {
        const uint32_t v = BlockPixel(block, 16, c, r);
        ASSERT_EQ(Stored(80 + c, 30 + r), v == key ? 0u : v) << c << "," << r;
      }
  }
};

TEST_F(BankEnd24, PutImageDrawsTheStraddlingPixelUnbroken) {
  const std::vector<uint8_t> block = MakeBlock(16, 8);
  const uint32_t calls = window_calls();
  PutImage(80, 30, block);
  EXPECT_EQ(window_calls() - calls, 2u) << "one move to block 1 (windows A and B)";
  EXPECT_EQ(machine().video().window_position(0), 1u << Screen.BankShift);  // block 1
  ExpectBlockAt8030(block);
  EXPECT_EQ(vram()[65535], TestByte(5, 4, 0));
  EXPECT_EQ(vram()[65536], TestByte(5, 4, 1));
  EXPECT_EQ(vram()[65537], TestByte(5, 4, 2));
}

TEST_F(BankEnd24, KeyedPutImageAcrossTheBankEnd) {
  std::vector<uint8_t> block = MakeBlock(16, 8);
  // Block pixels (5, 4), the straddling one, and (7, 4) hold the key.
  const uint32_t key = 0x010203;
  for (int c : {5, 7})
    for (int i = 0; i < 3; ++i) block[BlockByte(16, c, 4) + i] = uint8_t(key >> (8 * i));
  Screen.TransparentColour = int32_t(key);
  const uint32_t calls = window_calls();
  PutImage(80, 30, block);
  EXPECT_EQ(window_calls() - calls, 2u);
  ExpectBlockAt8030(block, key);
  EXPECT_EQ(vram()[65535], 0);
  EXPECT_EQ(vram()[65536], 0);
}

TEST_F(BankEnd24, GetImageReadsTheStraddlingPixelBack) {
  const std::vector<uint8_t> block = MakeBlock(16, 8);
  PutImage(80, 30, block);
  std::vector<uint8_t> back(block.size(), 0);
  const uint32_t calls = window_calls();
  GetImage(80, 30, 95, 37, back);
  // From block 1 back to block 0 for row 30, then on to block 1 inside row 34.
  EXPECT_EQ(window_calls() - calls, 4u);
  EXPECT_EQ(back, block);
}

// ---------------------------------------------------------------- blocks with their size

TEST_F(BlockTest, HeaderClaimingMoreThanTheBlockDrawsNothing) {
  SetMode(24);
  std::vector<uint8_t> block = MakeBlock(16, 16);
  std::vector<uint8_t> short_block(block.begin(), block.end() - 1);
  PutImage(0, 0, short_block);
  EXPECT_TRUE(Changed().empty());
  PutImage(0, 0, std::span<const uint8_t>(block.data(), 3));  // not even a header
  EXPECT_TRUE(Changed().empty());
  const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};  // 65536 x 65536
  PutImage(0, 0, huge);
  EXPECT_TRUE(Changed().empty());
  PutImageArray(0, 0, short_block);
  EXPECT_TRUE(Changed().empty());
  PutImageArray(0, 0, block);  // the exact size is enough
  EXPECT_EQ(Changed().size(), 256u);
}

TEST_F(BlockTest, BlockTooSmallForTheRectangleReadsNothing) {
  SetMode(32);
  FillPage(0x42);
  std::vector<uint8_t> block(4 + 16 * 16 * 4 - 1, 0xEE);
  const std::vector<uint8_t> untouched = block;
  GetImage(0, 0, 15, 15, block);
  EXPECT_EQ(block, untouched);
  GetImageArray(0, 0, 15, 15, block);
  EXPECT_EQ(block, untouched);
  block.push_back(0xEE);
  GetImageArray(0, 0, 15, 15, block);
  EXPECT_EQ(block[0], 15);
  EXPECT_EQ(block.back(), 0x42);
}

// ---------------------------------------------------------------- BlendImage

struct BlendCase {
  std::string name;
  int bits;
  int16_t level;
  uint32_t target, other, expected;
};

void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class Blend : public BlockTest, public ::testing::WithParamInterface<BlendCase> {};

// A 2 x 1 target: the pixel under test, then a pixel of zero bytes that stays as it is.
TEST_P(Blend, MixesEachChannelAtTheDepthsWidth) {
  const BlendCase& c = GetParam();
  SetMode(c.bits);
  auto block = [&](uint32_t first, uint32_t second) {
    std::vector<uint8_t> b = {1, 0, 0, 0};
    for (uint32_t v : {first, second})
      for (int i = 0; i < bpp(); ++i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
  };
  std::vector<uint8_t> target = block(c.target, 0);
  const std::vector<uint8_t> other = block(c.other, c.other);
  BlendImage(c.level, target, other);
  EXPECT_EQ(BlockPixel(target, 2, 0, 0), c.expected);
  EXPECT_EQ(BlockPixel(target, 2, 1, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, Blend,
    ::testing::Values(
        // Blue 0 over 255 at half: 255 + floor(-127.5) = 127; green 128 -> 64; red 255 ->
        // 127 (rounding down); the fourth byte stays the target's.
        BlendCase{"Half32", 32, 128, 0x7FFF8000, 0x110000FF, 0x7F7F407F},
        BlendCase{"Full32KeepsTarget", 32, 256, 0x7FFF8000, 0x110000FF, 0x7FFF8000},
        BlendCase{"Zero32TakesOther", 32, 0, 0x7FFF8000, 0x110000FF, 0x7F0000FF},
        // Only the fourth byte set: not a zero pixel, so it is blended.
        BlendCase{"FourthByteOnly32", 32, 0, 0xFF000000, 0x110000FF, 0xFF0000FF},
        BlendCase{"Half24", 24, 128, 0xFF8000, 0x0000FF, 0x7F407F},
        // 5-6-5: (31, 63, 31) over 0 at half gives (15, 31, 15).
        BlendCase{"Half16", 16, 128, 0xFFFF, 0x0000, 0x7BEF},
        // Blue 1 over 31: 31 + floor(-15) = 16; green 0 over 63: 63 + floor(-31.5) = 31;
        // red 0 over 31: 31 + floor(-15.5) = 15.
        BlendCase{"Half16RoundsDown", 16, 128, 0x0001, 0xFFFF, 0x7BF0},
        // 5-5-5 with bit 15 set: the channels are halved, bit 15 stays.
        BlendCase{"Half15", 15, 128, 0xFFFF, 0x0000, 0xBDEF},
        BlendCase{"Quarter8", 8, 64, 200, 100, 125}),
    [](const auto& info) { return info.param.name; });

TEST_F(BlockTest, BlendNeedsBothBlocksToHoldTheTargetsSize) {
  SetMode(32);
  std::vector<uint8_t> target = {1, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};  // 2 x 1
  const std::vector<uint8_t> before = target;
  const std::vector<uint8_t> other_short = {1, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9};
  BlendImage(0, target, other_short);
  EXPECT_EQ(target, before);
  std::vector<uint8_t> target_claims_more = {2, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};  // 3 x 1
  const std::vector<uint8_t> claims_before = target_claims_more;
  const std::vector<uint8_t> other(16, 9);
  BlendImage(0, target_claims_more, other);
  EXPECT_EQ(target_claims_more, claims_before);
}

}  // namespace

}  // namespace vorn
