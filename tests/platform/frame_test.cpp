// Scan-out of every frame kind to 0x00RRGGBB, with colours whose channels differ so that a
// swapped channel, a wrong widening or a skipped pixel shows.
#include <algorithm>
#include <cstring>
#include <span>

#include "platform/bios_fonts.h"
#include "platform/frame.h"
#include "platform_fixture.h"

namespace vorn {

namespace {

pc::Frame Graphics(uint16_t width, uint16_t height, uint8_t bits, uint16_t pitch,
                   std::vector<uint8_t> pixels) {
  pc::Frame f;
  f.kind = pc::Frame::Kind::kGraphics;
  f.width = width;
  f.height = height;
  f.bits_per_pixel = bits;
  f.pitch = pitch;
  f.pixels = std::move(pixels);
  return f;
}

struct DepthCase {
  const char* name;
  uint8_t bits;
  uint16_t pitch;  // 3 pixels and a padding byte or two per row
  std::vector<uint8_t> pixels;  // 2 rows
  std::vector<uint32_t> want;
};

class ScanOutTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ScanOutTest, ConvertsEveryPixelByItsChannelLayout) {
  const DepthCase& c = GetParam();
  pc::Frame f = Graphics(3, 2, c.bits, c.pitch, c.pixels);
  // DAC entries for the 8-bit case: 6-bit components.
  const uint8_t dac[][3] = {{63, 0, 0}, {0, 32, 0}, {1, 2, 62}};
  for (int i = 0; i < 3; ++i) std::memcpy(&f.dac[(10 + i) * 3], dac[i], 3);
  EXPECT_EQ(pc::ScanOut(f), c.want) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ScanOutTest,
    ::testing::Values(
        // 6-bit v -> (v << 2) | (v >> 4): 63 -> FF, 32 -> 82, 1 -> 04, 2 -> 08, 62 -> FB.
        DepthCase{"8", 8, 4,
                  {10, 11, 12, 0xEE,  12, 10, 11, 0xEE},
                  {0xFF0000, 0x008200, 0x0408FB, 0x0408FB, 0xFF0000, 0x008200}},
        // x:5:5:5 words: red 31 / green 16 / blue 1; 5-bit c -> (c << 3) | (c >> 2):
        // 31 -> FF, 16 -> 84, 1 -> 08, 2 -> 10.
        DepthCase{"15", 15, 8,
                  {0x00, 0x7C,  0x00, 0x02,  0x01, 0x00,  0xEE, 0xEE,
                   0x02, 0x88,  0xFF, 0xFF,  0x00, 0x00,  0xEE, 0xEE},
                  {0xFF0000, 0x008400, 0x000008, 0x100010, 0xFFFFFF, 0x000000}},
        // 5:6:5 words: red 31, green 63 / 32 / 1, blue 1; 6-bit green 32 -> 82, 1 -> 04.
        DepthCase{"16", 16, 6,
                  {0x00, 0xF8,  0x00, 0x04,  0x21, 0x00,
                   0xE0, 0x07,  0xFF, 0xFF,  0x01, 0x00},
                  {0xFF0000, 0x008200, 0x000408, 0x00FF00, 0xFFFFFF, 0x000008}},
        // Bytes blue, green, red.
        DepthCase{"24", 24, 10,
                  {0x01, 0x02, 0x03,  0x10, 0x20, 0x30,  0xFF, 0x00, 0x80,  0xEE,
                   0x00, 0x00, 0xFF,  0x00, 0xFF, 0x00,  0xFF, 0x00, 0x00,  0xEE},
                  {0x030201, 0x302010, 0x8000FF, 0xFF0000, 0x00FF00, 0x0000FF}},
        // Bytes blue, green, red, reserved (the reserved byte never shows).
        DepthCase{"32", 32, 12,
                  {0x01, 0x02, 0x03, 0xAA,  0x10, 0x20, 0x30, 0x55,  0xFF, 0x00, 0x80, 0xFF,
                   0x00, 0x00, 0xFF, 0x00,  0x00, 0xFF, 0x00, 0x00,  0xFF, 0x00, 0x00, 0x00},
                  {0x030201, 0x302010, 0x8000FF, 0xFF0000, 0x00FF00, 0x0000FF}}),
    [](const auto& info) { return std::string("Bits") + info.param.name; });

TEST(ScanOut, TextCellsUseThe8x16FontAndTheAttributeColours) {
  pc::Frame f;
  f.kind = pc::Frame::Kind::kText;
  f.columns = 2;
  f.rows = 1;
  f.cells = {uint16_t('A' | 0x1E << 8), uint16_t(' ' | 0x07 << 8)};  // yellow on blue
  const uint8_t yellow[3] = {63, 63, 21}, blue[3] = {0, 0, 42};
  std::memcpy(&f.dac[14 * 3], yellow, 3);
  std::memcpy(&f.dac[1 * 3], blue, 3);
  ASSERT_EQ(pc::FrameWidth(f), 16);
  ASSERT_EQ(pc::FrameHeight(f), 16);
  std::vector<uint32_t> rgb = pc::ScanOut(f);
  const uint8_t* glyph = pc::BiosFont(16) + 'A' * 16;
  for (int r = 0; r < 16; ++r) {
    for (int b = 0; b < 8; ++b) {
      const bool set = glyph[r] & (0x80 >> b);
      EXPECT_EQ(rgb[r * 16 + b], set ? 0xFFFF55u : 0x0000AAu) << r << "," << b;
    }
    EXPECT_EQ(rgb[r * 16 + 8], 0u);  // the blank cell: black
  }
}

TEST(ScanOut, ShortPixelBufferLeavesMissingRowsBlack) {
  pc::Frame f = Graphics(2, 2, 32, 8, {1, 2, 3, 0, 4, 5, 6, 0});
  EXPECT_EQ(pc::ScanOut(f), (std::vector<uint32_t>{0x030201, 0x060504, 0, 0}));
}

TEST_F(PlatformTest, SnapshotTakesTheVisiblePageFromTheDisplayStart) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = 0x10F;  // 320x200x24
  pc::Int10(r);
  const size_t page = 320 * 3 * 200;
  video().memory()[page + 0] = 0x11;  // first pixel of page 1: blue
  video().memory()[page + 2] = 0x33;  // red
  r = {};
  r.ax = 0x4F07;
  r.dx = 200;
  pc::Int10(r);
  pc::Frame f = machine().Snapshot();
  ASSERT_EQ(f.kind, pc::Frame::Kind::kGraphics);
  EXPECT_EQ(f.width, 320);
  EXPECT_EQ(f.pitch, 960);
  EXPECT_EQ(f.bits_per_pixel, 24);
  EXPECT_EQ(pc::ScanOut(f)[0], 0x330011u);
  EXPECT_GT(machine().Snapshot().serial, f.serial);
}

// A display start near the end of video memory: the rows that lie in it are copied, the
// rest of the frame is black.
TEST_F(PlatformTest, SnapshotPastTheEndOfVideoMemoryIsBlack) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = 0x10F;  // 320x200x24, 960 bytes per scan line
  pc::Int10(r);
  const std::span<uint8_t> memory = video().memory();
  const uint16_t start_row = uint16_t(memory.size() / 960 - 2);  // two whole rows, then a part
  std::fill(memory.begin() + size_t(start_row) * 960, memory.end(), uint8_t(0xAB));
  r = {};
  r.ax = 0x4F07;
  r.dx = start_row;
  pc::Int10(r);
  const pc::Frame f = machine().Snapshot();
  ASSERT_EQ(f.pixels.size(), 960u * 200);
  const size_t inside = memory.size() - size_t(start_row) * 960;
  for (size_t i = 0; i < f.pixels.size(); ++i)
    ASSERT_EQ(f.pixels[i], i < inside ? 0xAB : 0) << i << " of " << inside << " in memory";
}

}  // namespace

namespace {

// Every 16-bit pixel value, in rows wide enough for the converters' eight-at-a-time paths,
// against the documented widening.
TEST(ScanOut, EveryFifteenAndSixteenBitValueWidensAsDocumented) {
  std::vector<uint8_t> pixels(65536 * 2);
  for (uint32_t v = 0; v < 65536; ++v) {
    pixels[2 * v] = uint8_t(v);
    pixels[2 * v + 1] = uint8_t(v >> 8);
  }
  auto w5 = [](uint32_t c) { return (c << 3) | (c >> 2); };
  auto w6 = [](uint32_t g) { return (g << 2) | (g >> 4); };
  const std::vector<uint32_t> rgb15 = pc::ScanOut(Graphics(256, 256, 15, 512, pixels));
  const std::vector<uint32_t> rgb16 = pc::ScanOut(Graphics(256, 256, 16, 512, pixels));
  for (uint32_t v = 0; v < 65536; ++v) {
    ASSERT_EQ(rgb15[v], w5((v >> 10) & 31) << 16 | w5((v >> 5) & 31) << 8 | w5(v & 31)) << v;
    ASSERT_EQ(rgb16[v], w5(v >> 11) << 16 | w6((v >> 5) & 63) << 8 | w5(v & 31)) << v;
  }
}

TEST(ScanOut, WideRowsOfTwentyFourAndThirtyTwoBits) {
  // 13 pixels: past the four-at-a-time part and the row's last pixel.
  std::vector<uint8_t> p24, p32;
  std::vector<uint32_t> want;
  for (int x = 0; x < 13; ++x) {
    const uint8_t b = uint8_t(x), g = uint8_t(0x40 + x), r = uint8_t(0x80 + x);
    p24.insert(p24.end(), {b, g, r});
    p32.insert(p32.end(), {b, g, r, 0xFF});
    want.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
  }
  EXPECT_EQ(pc::ScanOut(Graphics(13, 1, 24, 39, p24)), want);
  EXPECT_EQ(pc::ScanOut(Graphics(13, 1, 32, 52, p32)), want);
}

}  // namespace

}  // namespace vorn
