// vorn-render --fit: the PNG is the picture at its own size, pixel for pixel what the readers
// draw of it on the whole screen, in every format and at every depth.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "support/reference_files.h"
#include "support/temp_folder.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;
using bmp_test::Bytes;
using bmp_test::Rgb;

constexpr int kWidth = 5, kHeight = 3;  // odd, so that padding and lost columns show

// Five colours whose channels all differ.
const std::vector<Rgb> kColours = {
    {0xF0, 0x10, 0x20}, {0x10, 0xE0, 0x30}, {0x20, 0x30, 0xD0}, {0xC0, 0xB0, 0x40}, {0x50, 0x90, 0xA0}};

// The colour index of picture pixel (x, y), counted from the top.
uint8_t IndexAt(int x, int y) { return uint8_t((x + 2 * y) % 5); }

std::vector<Rgb> Palette256() {
  std::vector<Rgb> palette = kColours;
  palette.resize(256, {0, 0, 0});
  return palette;
}

// Bottom-up 8-bit rows of `stride` bytes.
std::vector<std::vector<uint8_t>> BottomUpRows(size_t stride) {
  std::vector<std::vector<uint8_t>> rows;
  for (int y = kHeight - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < kWidth; ++x) row[size_t(x)] = IndexAt(x, y);
    rows.push_back(row);
  }
  return rows;
}

std::vector<uint8_t> Bmp() {
  bmp_test::BitmapParts parts;
  parts.width = kWidth, parts.height = kHeight, parts.bits = 8;
  parts.palette = Palette256();
  parts.rows = BottomUpRows(8);
  return bmp_test::Bitmap(parts);
}

std::vector<uint8_t> Icon(uint16_t type) {
  bmp_test::IconImage image;
  image.width = kWidth, image.height = kHeight, image.bits = 8;
  image.palette = Palette256();
  image.rows = BottomUpRows(8);
  image.tail.assign(kHeight * 4, 0x00);  // the AND mask: every pixel shown
  return bmp_test::IconFile(type, {image});
}

// One plane of 8 bits, 6 bytes a line (the picture is 5 wide, the line padded to even).
std::vector<uint8_t> Pcx() {
  Bytes file;
  file.u8(10).u8(5).u8(1).u8(8)                       // Manufacturer, Version, Encoding, bits
      .u16(0).u16(0).u16(kWidth - 1).u16(kHeight - 1)  // Xmin, Ymin, Xmax, Ymax
      .u16(72).u16(72).fill(48, 0)                     // DPI, 16-colour map
      .u8(0).u8(1).u16(6)                              // Reserved, NPlanes, BytesPerLine
      .u16(1).fill(58, 0);                             // PaletteInfo, filler to 128 bytes
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < 6; ++x) file.u8(x < kWidth ? IndexAt(x, y) : 0);  // literals below C0h
  }
  file.u8(0x0C);
  for (const Rgb& c : Palette256()) file.u8(c.r).u8(c.g).u8(c.b);
  return file.data;
}

// Logical screen and image of the picture's size, a table of 8 colours; the LZW data is a
// clear code before every pixel, so that every code is 4 bits wide.
std::vector<uint8_t> Gif() {
  Bytes file;
  file.raw({'G', 'I', 'F', '8', '9', 'a'})
      .u16(kWidth).u16(kHeight).u8(0x82).u8(0).u8(0);  // global table of 8, background 0
  std::vector<Rgb> table = kColours;
  table.resize(8, {0, 0, 0});
  for (const Rgb& c : table) file.u8(c.r).u8(c.g).u8(c.b);
  file.u8(0x2C).u16(0).u16(0).u16(kWidth).u16(kHeight).u8(0);  // image, no local table
  constexpr uint32_t kClear = 8, kEnd = 9;
  std::vector<uint8_t> data;
  uint32_t bits = 0, count = 0;
  const auto put = [&](uint32_t code) {
    bits |= code << count;
    count += 4;
    while (count >= 8) {
      data.push_back(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) put(kClear), put(IndexAt(x, y));
  }
  put(kEnd);
  if (count > 0) data.push_back(uint8_t(bits));
  file.u8(3).u8(uint8_t(data.size())).raw(data).u8(0);  // minimum code size, one block
  file.u8(0x3B);
  return file.data;
}

class VornRenderFitTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshTempFolder("vorn_render_fit"); }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // vorn-render with `arguments` in the test's folder; its exit status.
  int Render(const std::string& arguments) {
    const fs::path tool = fs::path(VORN_BUILD_DIR) / "vorn-render";
    const std::string command = "cd '" + folder_.string() + "' && '" + tool.string() + "' " +
                                arguments + " >/dev/null 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path folder_;
};

TEST_F(VornRenderFitTest, ThePngIsThePictureAsTheWholeScreenShowsIt) {
  Write("PIC.BMP", Bmp());
  Write("PIC.ICO", Icon(1));
  Write("PIC.CUR", Icon(2));
  Write("PIC.PCX", Pcx());
  Write("PIC.GIF", Gif());
  struct Format {
    const char* file;
    int width;  // the PCX picture is its line's 6 bytes wide
  };
  for (const Format format : {Format{"PIC.BMP", 5}, Format{"PIC.ICO", 5}, Format{"PIC.CUR", 5},
                              Format{"PIC.PCX", 6}, Format{"PIC.GIF", 5}}) {
    for (const int depth : {8, 15, 16, 24, 32}) {
      const std::string mode = "--mode 640x480x" + std::to_string(depth) + " ";
      const std::string what = std::string(format.file) + " at " + std::to_string(depth);
      ASSERT_EQ(Render(mode + format.file + " whole.png"), 0) << what;
      ASSERT_EQ(Render(mode + "--fit " + format.file + " fit.png"), 0) << what;
      const auto whole = reference::ReadPng(folder_ / "whole.png");
      const auto fit = reference::ReadPng(folder_ / "fit.png");
      ASSERT_TRUE(whole && fit) << what;
      ASSERT_EQ(whole->width, 640) << what;
      ASSERT_EQ(fit->width, format.width) << what;
      ASSERT_EQ(fit->height, kHeight) << what;
      std::set<uint32_t> colours;
      for (int y = 0; y < fit->height; ++y) {
        for (int x = 0; x < fit->width; ++x) {
          const uint32_t pixel = fit->argb[size_t(y * fit->width + x)];
          ASSERT_EQ(pixel, whole->argb[size_t(y * whole->width + x)]) << what << " " << x << "," << y;
          colours.insert(pixel);
        }
      }
      EXPECT_GE(colours.size(), 5u) << what << ": the picture's colours are drawn";
    }
  }
}

// A picture that notes no place (refused before it) still fails as without --fit, --at
// (a place on the whole screen) is refused with --fit, and so is a picture too large for a
// screen of its own.
TEST_F(VornRenderFitTest, ARefusedOrTooLargePictureGivesNoPng) {
  Write("BAD.BMP", {'X', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Write("PIC.BMP", Bmp());
  EXPECT_EQ(Render("--fit BAD.BMP out.png"), 1);
  EXPECT_FALSE(fs::exists(folder_ / "out.png"));
  EXPECT_EQ(Render("--fit --at 1,1 PIC.BMP out.png"), 2);
  // A screen of 5000 x 5000 at 32 bits would take 95 MB: refused with the sizes.
  bmp_test::BitmapParts huge;
  huge.width = 5000, huge.height = 5000, huge.bits = 8;
  huge.palette = Palette256();
  Write("HUGE.BMP", bmp_test::Bitmap(huge));  // no rows: the size is all the reader needs
  const fs::path tool = fs::path(VORN_BUILD_DIR) / "vorn-render";
  const std::string command = "cd '" + folder_.string() + "' && '" + tool.string() +
                              "' --fit HUGE.BMP out.png 2>err.txt </dev/null";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  std::ifstream err(folder_ / "err.txt");
  const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(message, "vorn-render: HUGE.BMP: a picture of 5000 x 5000 needs a screen of 95 MB at "
                     "32 bits; --fit makes screens of up to 64 MB with rows of up to 65535 bytes\n");
  EXPECT_FALSE(fs::exists(folder_ / "out.png"));
}

}  // namespace

}  // namespace vorn
