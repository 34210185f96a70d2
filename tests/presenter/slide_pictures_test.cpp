// The slide pictures the build draws into drive_c/VORN: 640x480 uncompressed 24-bit bitmaps
// whose button lies exactly over the stage's hot-spot, so a person knows where to click.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "presenter/presenter.h"

namespace vorn {

namespace {

struct Bitmap {
  std::vector<uint8_t> bytes;
  uint32_t U32(size_t at) const {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  }
  uint16_t U16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
  // 0xRRGGBB of screen pixel (x, y); the rows are stored bottom up.
  uint32_t Pixel(int x, int y) const {
    const size_t row = 640 * 3;
    const size_t at = U32(10) + size_t(479 - y) * row + size_t(x) * 3;
    return uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 1]) << 8 | bytes[at];
  }
};

Bitmap Read(const std::string& file) {
  const std::filesystem::path path =
      std::filesystem::path(VORN_BUILD_DIR) / "drive_c" / "VORN" / file;
  std::ifstream in(path, std::ios::binary);
  Bitmap b;
  b.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return b;
}

std::string FileOf(const presenter::Stage& stage) {
  return std::string(stage.picture.substr(stage.picture.rfind('\\') + 1));
}

class SlidePictureTest : public ::testing::TestWithParam<size_t> {};

TEST_P(SlidePictureTest, IsAnUncompressed24BitBitmapOfTheScreen) {
  const Bitmap b = Read(FileOf(presenter::kStages[GetParam()]));
  ASSERT_EQ(b.bytes.size(), 54u + 640u * 480u * 3u);
  EXPECT_EQ(b.bytes[0], 'B');
  EXPECT_EQ(b.bytes[1], 'M');
  EXPECT_EQ(b.U32(10), 54u);   // bfOffBits
  EXPECT_EQ(b.U32(14), 40u);   // biSize
  EXPECT_EQ(b.U32(18), 640u);  // biWidth
  EXPECT_EQ(b.U32(22), 480u);  // biHeight, bottom up
  EXPECT_EQ(b.U16(28), 24u);   // biBitCount
  EXPECT_EQ(b.U32(30), 0u);    // biCompression BI_RGB
}

// The button's white outer edge runs along the inclusive extent of the hot-spot; the pixels
// on the four limits, just outside, are not part of it.
TEST_P(SlidePictureTest, TheButtonCoversExactlyTheHotSpot) {
  const presenter::Stage& s = presenter::kStages[GetParam()];
  const Bitmap b = Read(FileOf(s));
  ASSERT_EQ(b.bytes.size(), 54u + 640u * 480u * 3u);
  constexpr uint32_t kEdge = 0xFFFFFF;
  const int x1 = s.left + 1, x2 = s.right - 1, y1 = s.top + 1, y2 = s.bottom - 1;
  for (int x = x1; x <= x2; ++x) {
    EXPECT_EQ(b.Pixel(x, y1), kEdge) << "top edge at x " << x;
    EXPECT_EQ(b.Pixel(x, y2), kEdge) << "bottom edge at x " << x;
    EXPECT_NE(b.Pixel(x, s.top), kEdge) << "above the button at x " << x;
    if (s.bottom < 480) {
      EXPECT_NE(b.Pixel(x, s.bottom), kEdge) << "below the button at x " << x;
    }
  }
  for (int y = y1; y <= y2; ++y) {
    EXPECT_EQ(b.Pixel(x1, y), kEdge) << "left edge at y " << y;
    EXPECT_EQ(b.Pixel(x2, y), kEdge) << "right edge at y " << y;
    EXPECT_NE(b.Pixel(s.left, y), kEdge) << "left of the button at y " << y;
    EXPECT_NE(b.Pixel(s.right, y), kEdge) << "right of the button at y " << y;
  }
}

// The rating's letter stands large in white on its card (the title: the kit's name in gold
// across its band), drawn from the BIOS font's glyphs.
TEST_P(SlidePictureTest, ShowsItsLetterLarge) {
  const Bitmap b = Read(FileOf(presenter::kStages[GetParam()]));
  ASSERT_EQ(b.bytes.size(), 54u + 640u * 480u * 3u);
  const bool title = GetParam() == 0;
  const uint32_t ink = title ? 0xF2B632 : 0xFFFFFF;
  const int x1 = title ? 0 : 44, x2 = title ? 639 : 235;
  const int y1 = title ? 58 : 92, y2 = title ? 241 : 307;
  int inked = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) inked += b.Pixel(x, y) == ink;
  }
  EXPECT_GT(inked, title ? 10000 : 3000);
}

INSTANTIATE_TEST_SUITE_P(Stages, SlidePictureTest, ::testing::Range<size_t>(0, 5),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name = FileOf(presenter::kStages[info.param]);
                           return name.substr(0, name.find('.'));
                         });

TEST(SlidePicturesTest, EachPictureIsItsOwn) {
  std::vector<Bitmap> all;
  for (const presenter::Stage& s : presenter::kStages) all.push_back(Read(FileOf(s)));
  for (size_t i = 0; i < all.size(); ++i) {
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i].bytes, all[j].bytes);
  }
}

}  // namespace

}  // namespace vorn
