// The PNG encoder of vorn-render's pictures: each picture comes back from libpng pixel for
// pixel, in the smallest colour type that holds it (palette of 1, 2, 4 or 8 bits, grey, RGB),
// with its text chunks.
#include "host/png_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/png_file.h"
#include "support/reference_files.h"
#include "support/temp_folder.h"

namespace vorn::host {

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* what;
  int width, height;
  std::function<uint32_t(int x, int y)> pixel;  // 0x00RRGGBB
  uint8_t colour_type, bits;                    // as the header must hold them
};

// A colour per index whose channels all differ, so a swapped channel shows.
uint32_t Colour(int index) {
  return uint32_t((index * 37 + 11) & 0xFF) << 16 | uint32_t((index * 91 + 5) & 0xFF) << 8 |
         uint32_t((index * 53 + 200) & 0xFF);
}

TEST(PngEncodingTest, EveryPictureComesBackWholeInTheSmallestColourType) {
  const Case cases[] = {
      {"2 colours, 1 bit", 13, 5, [](int x, int y) { return Colour((x + y) % 2); }, 3, 1},
      {"4 colours, 2 bits", 7, 4, [](int x, int y) { return Colour((x * 3 + y) % 4); }, 3, 2},
      {"16 colours, 4 bits", 9, 3, [](int x, int y) { return Colour((x + 5 * y) % 16); }, 3, 4},
      {"200 colours, 8 bits", 20, 11, [](int x, int y) { return Colour((x + 20 * y) % 200); }, 3, 8},
      {"256 greys", 16, 17,
       [](int x, int y) { const uint32_t v = uint32_t(x + 16 * y) & 0xFF; return v * 0x010101u; },
       0, 8},
      {"one colour", 3, 2, [](int, int) { return 0x123456u; }, 3, 1},
      // More than 256 colours: RGB, with rows where each filter wins (flat, left to right,
      // top to bottom, diagonal and noise).
      {"a gradient and noise", 31, 40,
       [](int x, int y) {
         if (y < 8) return uint32_t(0x804020);
         if (y < 16) return uint32_t(x * 8) << 16 | uint32_t(y);
         if (y < 24) return uint32_t(y * 6) << 8 | 0x40;
         if (y < 32) return uint32_t((x + y) * 4) * 0x010101u & 0xFFFFFF;
         return (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) & 0xFFFFFF;
       },
       2, 8},
  };
  const fs::path folder = FreshTempFolder("png_encoding");
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) pixels.push_back(c.pixel(x, y));
    }
    const std::vector<PngText> texts = {{"vorn-render options", "--mode 640x480x8"}};
    const std::vector<uint8_t> bytes = EncodePng(pixels, c.width, c.height, texts);
    ASSERT_GT(bytes.size(), 33u) << c.what;
    EXPECT_EQ(bytes[24], c.bits) << c.what;         // IHDR bit depth
    EXPECT_EQ(bytes[25], c.colour_type) << c.what;  // IHDR colour type
    const fs::path path = folder / "picture.png";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const auto picture = reference::ReadPng(path);
    ASSERT_TRUE(picture) << c.what;
    ASSERT_EQ(picture->width, c.width) << c.what;
    ASSERT_EQ(picture->height, c.height) << c.what;
    for (size_t i = 0; i < pixels.size(); ++i) {
      ASSERT_EQ(picture->argb[i], 0xFF000000 | pixels[i]) << c.what << ", pixel " << i;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    EXPECT_EQ(ReadPngText(file.get(), "vorn-render options"), "--mode 640x480x8") << c.what;
  }
  fs::remove_all(folder);
}

TEST(PngEncodingTest, NoPictureGivesNoBytes) {
  const std::vector<uint32_t> pixels(6, 0);
  EXPECT_TRUE(EncodePng(pixels, 0, 3, {}).empty());
  EXPECT_TRUE(EncodePng(pixels, 4, 2, {}).empty());  // 8 pixels needed, 6 given
}

}  // namespace

}  // namespace vorn::host
