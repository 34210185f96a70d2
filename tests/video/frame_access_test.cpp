// The addressing rule and the moves through the window, across 64 KB block boundaries, at
// window granularities of 64 KB and 4 KB; checked in video memory and in the 4F05h calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "video/frame_access.h"
#include "video/pixels.h"
#include "video_fixture.h"

namespace vorn {

namespace {

class FrameAccessTest : public VideoTest, public ::testing::WithParamInterface<uint16_t> {
 protected:
  // A mode of the given depth at 640x480 on an adapter with the parameter's granularity.
  void SetUpMode(int16_t depth) {
    BootWithGranularity(GetParam());
    SetMode(640, 480, depth);
    std::fill(memory().begin(), memory().end(), uint8_t(0xEE));
  }
  // The window position of a 64 KB block at this granularity.
  uint16_t PositionOf(uint16_t block) { return uint16_t(block * (64 / GetParam())); }
  uint32_t calls() { return video().window_calls(); }
};

TEST_P(FrameAccessTest, LinearAddressAddsTheOriginAndTheColumnBytes) {
  SetUpMode(24);
  EXPECT_EQ(LinearAddress(0, 0), 0u);
  EXPECT_EQ(LinearAddress(85, 34), 65535u);  // 34 x 1920 + 85 x 3
  EXPECT_EQ(LinearAddress(639, 479), 479u * 1920 + 639 * 3);
  Screen.OriginY = 480;
  EXPECT_EQ(LinearAddress(1, 0), 480u * 1920 + 3);
}

TEST_P(FrameAccessTest, A24BitPixelAtTheBlockEndIsSplitWithTheWindowMovedBetween) {
  SetUpMode(24);
  const uint32_t before = calls();
  PutPixel(85, 34, 0x112233);  // first byte at offset 0xFFFF of block 0
  EXPECT_EQ(memory()[0xFFFF], 0x33);
  EXPECT_EQ(memory()[0x10000], 0x22);
  EXPECT_EQ(memory()[0x10001], 0x11);
  EXPECT_EQ(memory()[0xFFFE], 0xEE);
  EXPECT_EQ(memory()[0x10002], 0xEE);
  // Block 0 is where the window already was; one move to block 1, through both windows.
  EXPECT_EQ(calls(), before + 2);
  EXPECT_EQ(video().window_position(0), PositionOf(1));

  EXPECT_EQ(GetPixel(85, 34), 0x112233);
  EXPECT_EQ(calls(), before + 6);  // back to block 0 and on to block 1 again
}

TEST_P(FrameAccessTest, PixelsOfTheLastBytesOfABlockSplitOnlyWhereTheyCross) {
  SetUpMode(24);
  // Offsets 0xFFFD and 0xFFFE: the second fits in block 0 with one byte, the first whole.
  StorePixel(0xFFFD, 0xA1A2A3);
  EXPECT_EQ((std::vector<uint8_t>(memory().begin() + 0xFFFD, memory().begin() + 0x10000)),
            (std::vector<uint8_t>{0xA3, 0xA2, 0xA1}));
  EXPECT_EQ(video().window_position(0), PositionOf(0));
  StorePixel(0xFFFE, 0xB1B2B3);
  EXPECT_EQ((std::vector<uint8_t>(memory().begin() + 0xFFFE, memory().begin() + 0x10001)),
            (std::vector<uint8_t>{0xB3, 0xB2, 0xB1}));
  EXPECT_EQ(video().window_position(0), PositionOf(1));
  EXPECT_EQ(LoadPixel(0xFFFE), 0xB1B2B3u);
}

TEST_P(FrameAccessTest, RunsAreCopiedPerBlockWithOneWindowMoveAtTheBoundary) {
  SetUpMode(8);
  std::array<uint8_t, 10> run{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const uint32_t before = calls();
  StoreBytes(0xFFFB, run.data(), run.size());  // 5 bytes in block 0, 5 in block 1
  EXPECT_TRUE(std::equal(run.begin(), run.end(), memory().begin() + 0xFFFB));
  EXPECT_EQ(memory()[0xFFFA], 0xEE);
  EXPECT_EQ(memory()[0x10005], 0xEE);
  EXPECT_EQ(calls(), before + 2);

  std::array<uint8_t, 10> back{};
  LoadBytes(0xFFFB, back.data(), back.size());
  EXPECT_EQ(back, run);
  EXPECT_EQ(calls(), before + 6);

  // A run that ends exactly at the block end stays in its window.
  StoreBytes(0x1FFF6, run.data(), run.size());
  EXPECT_EQ(video().window_position(0), PositionOf(1));
  EXPECT_TRUE(std::equal(run.begin(), run.end(), memory().begin() + 0x1FFF6));
}

TEST_P(FrameAccessTest, FilledRunsKeepThe24BitSequenceAcrossTheBoundary) {
  SetUpMode(24);
  const uint32_t before = calls();
  FillPixels(0xFFF0, 0x112233, 10);  // 30 bytes: 16 in block 0, 14 in block 1
  for (uint32_t i = 0; i < 30; ++i) {
    const uint8_t expected = std::array<uint8_t, 3>{0x33, 0x22, 0x11}[i % 3];
    EXPECT_EQ(memory()[0xFFF0 + i], expected) << i;
  }
  EXPECT_EQ(memory()[0xFFF0 + 30], 0xEE);
  EXPECT_EQ(calls(), before + 2);
}

TEST_P(FrameAccessTest, FilledRunsOfEveryPixelSize) {
  struct Case {
    int16_t depth;
    uint32_t value;
    std::vector<uint8_t> pixel;
  } cases[] = {
      {8, 0x7F, {0x7F}},
      {16, 0xF81F, {0x1F, 0xF8}},
      {32, 0x80112233, {0x33, 0x22, 0x11, 0x80}},
  };
  for (const Case& c : cases) {
    SetUpMode(c.depth);
    const size_t count = 200;  // long enough for several whole chunks and a tail
    const uint32_t start = 0x10000 - 100 * uint32_t(c.pixel.size());
    FillPixels(start, c.value, count);
    for (size_t i = 0; i < count * c.pixel.size(); ++i)
      ASSERT_EQ(memory()[start + i], c.pixel[i % c.pixel.size()]) << c.depth << " byte " << i;
    EXPECT_EQ(memory()[start + count * c.pixel.size()], 0xEE) << c.depth;
    EXPECT_EQ(memory()[start - 1], 0xEE) << c.depth;
  }
}

INSTANTIATE_TEST_SUITE_P(Granularity, FrameAccessTest, ::testing::Values(64, 4),
                         [](const auto& info) { return "Kb" + std::to_string(info.param); });

}  // namespace

}  // namespace vorn
