// The pixels a host uploads for a frame: a 32-bit page as the program thread copied it,
// every other frame converted by ScanOut.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/frame.h"
#include "host/viewport.h"

namespace vorn {

namespace {

pc::Frame Graphics(uint8_t bits, uint16_t width, uint16_t height, uint16_t pitch) {
  pc::Frame f;
  f.kind = pc::Frame::Kind::kGraphics;
  f.width = width;
  f.height = height;
  f.pitch = pitch;
  f.bits_per_pixel = bits;
  f.pixels.resize(size_t(pitch) * height);
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = uint8_t(i * 7 + 3);
  return f;
}

// The window's pixel (x, y) as a 0x00RRGGBB word.
uint32_t At(const void* pixels, int pitch, int x, int y) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(pixels) + size_t(y) * pitch + size_t(x) * 4, 4);
  return v & 0x00FFFFFF;
}

TEST(XrgbPixelsTest, A32BitPageIsTakenAsItIs) {
  const pc::Frame f = Graphics(32, 5, 3, 24);  // 4 bytes beyond the row at its end
  std::vector<uint32_t> scratch;
  int pitch = 0;
  const void* pixels = host::XrgbPixels(f, scratch, pitch);
  EXPECT_EQ(pixels, f.pixels.data());
  EXPECT_EQ(pitch, 24);
  const std::vector<uint32_t> reference = pc::ScanOut(f);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(pixels, pitch, x, y), reference[y * 5 + x]);
  }
}

TEST(XrgbPixelsTest, OtherFramesGoThroughScanOut) {
  pc::Frame text;
  text.kind = pc::Frame::Kind::kText;
  text.columns = 2;
  text.rows = 1;
  text.cells = {uint16_t('A' | 0x07 << 8), uint16_t('B' | 0x1F << 8)};
  const pc::Frame short32 = [] {
    pc::Frame f = Graphics(32, 4, 2, 16);
    f.pixels.resize(20);  // less than the page: ScanOut fills the rest black
    return f;
  }();
  for (const pc::Frame& f : {Graphics(16, 6, 2, 12), Graphics(24, 3, 3, 9), Graphics(8, 4, 4, 4),
                             text, short32}) {
    std::vector<uint32_t> scratch;
    int pitch = 0;
    const void* pixels = host::XrgbPixels(f, scratch, pitch);
    EXPECT_EQ(pixels, scratch.data());
    EXPECT_EQ(pitch, pc::FrameWidth(f) * 4);
    EXPECT_EQ(scratch, pc::ScanOut(f));
  }
}

}  // namespace

}  // namespace vorn
