// Bitmap rows against the plain way to the same screen: each row read on its own with one
// read of one stride into a buffer kept for every row, converted with ConvertRow24 or
// ConvertRow8 into a row of pixel values and drawn with PutScanLine. The reader takes its rows
// from blocks of many rows and draws 24-bit rows through PutScanLine24; pictures of 8 and 24
// bits larger than a block, cut short at random places, drawn at places that clip them, on
// every screen depth and window granularity, with and without a transparent key, give the
// same screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "draw/scan_line.h"
#include "import/loader.h"
#include "platform/dos_files.h"
#include "support/bmp_fixtures.h"
#include "support/machine_fixture.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

constexpr uint32_t kDataStart = 14 + 40 + 256 * 4;

struct Picture {
  int32_t width, height;
  uint16_t bits;
  std::vector<uint8_t> file;
};

// A picture of random pixels and colour table.
Picture PictureOf(std::mt19937& random, uint16_t bits, int32_t width, int32_t height) {
  Picture p;
  p.bits = bits;
  p.width = width;
  p.height = height;
  bmp_test::Bytes b;
  const uint32_t stride = (uint32_t(p.width) * (p.bits / 8) + 3) & ~3u;
  b.u16(0x4D42).u32(0).u32(0).u32(kDataStart);  // bfType, bfSize, reserved, bfOffBits
  bmp_test::InfoHeaderBytes(b, 40, p.width, p.height, p.bits, 0, 0);
  for (int i = 0; i < 256 * 4; ++i) b.u8(uint8_t(random()));  // 256 entries, for 8 bits
  for (uint32_t i = 0; i < stride * uint32_t(p.height); ++i) b.u8(uint8_t(random()));
  p.file = std::move(b.data);
  return p;
}

Picture RandomPicture(std::mt19937& random) {
  const uint16_t bits = random() % 2 ? 24 : 8;
  const int32_t width = int32_t(random() % 700 + 1);
  const int32_t height = int32_t(random() % 300 + 1);
  Picture p = PictureOf(random, bits, width, height);
  // Now and then cut short, in the middle of a row or at its start.
  if (random() % 3 == 0) p.file.resize(kDataStart + random() % (p.file.size() - kDataStart));
  return p;
}

// The plain steps for a bitmap on a direct-colour screen (8-bit pictures also on a palette
// screen, whose DAC the reader loads: the indices are drawn as they are).
void PlainLoad(const Picture& p, int16_t x, int16_t y) {
  const bool palette_screen = GetPixelFormat() == 0;
  if (p.bits == 24 && palette_screen) return;
  std::vector<uint32_t> table(256);
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t* q = &p.file[14 + 40 + 4 * i];
    table[i] = uint32_t(RgbToPixel(q[2], q[1], q[0]));
  }
  const size_t stride = (size_t(p.width) * (p.bits / 8) + 3) & ~size_t(3);
  std::vector<uint8_t> file_row(stride, 0), converted(size_t(p.width) * 4, 0);
  const int32_t first = std::max<int32_t>(0, -int32_t(y));
  const int32_t end = std::min<int32_t>(p.height, int32_t(GetScreenHeight()) - y);
  const int16_t right = int16_t(x + p.width - 1);
  for (int32_t j = first; j < end; ++j) {
    const size_t offset = kDataStart + size_t(p.height - 1 - j) * stride;
    for (size_t i = 0; i < stride && offset + i < p.file.size(); ++i) file_row[i] = p.file[offset + i];
    if (p.bits == 8 && palette_screen) {
      PutScanLine(int16_t(y + j), x, right, file_row);
      continue;
    }
    if (p.bits == 8) {
      ConvertRow8(table, converted, file_row, int16_t(p.width));
    } else {
      ConvertRow24(converted, file_row, int16_t(p.width));
    }
    PutScanLine(int16_t(y + j), x, right, converted);
  }
}

class BmpRowsAgainstPlain : public MachineTest, public ::testing::WithParamInterface<uint16_t> {
 protected:
  std::vector<uint8_t> Screen(const Picture& p, int16_t depth, int16_t x, int16_t y, bool keyed,
                              bool plain) {
    BootWithGranularity(GetParam());
    int16_t d = depth;
    SetMode640x480(d);
    const std::span<uint8_t> memory = machine().video().memory();
    std::fill(memory.begin(), memory.end(), uint8_t(0x5A));
    // A key of the colour of the bottom row's first pixel, so that the key matches.
    if (keyed && p.file.size() >= kDataStart + 3) {
      const uint8_t* first = &p.file[kDataStart];
      const uint8_t* quad = &p.file[14 + 40 + 4 * size_t(first[0])];
      SetTransparentColour(p.bits == 24   ? RgbToColour(first[2], first[1], first[0])
                           : d == 8       ? first[0]
                                          : RgbToColour(quad[2], quad[1], quad[0]));
    }
    if (plain) {
      PlainLoad(p, x, y);
    } else {
      pc::AddMemoryFile("C:\\PIC.BMP", p.file);
      std::string name = "C:\\PIC.BMP";
      LoadImage(name, x, y);
    }
    // Asked for again: a guarded window stores back what it holds when memory is looked at.
    const std::span<const uint8_t> shown = std::as_const(machine().video()).memory();
    return {shown.begin(), shown.end()};
  }
};

TEST_P(BmpRowsAgainstPlain, EveryBitmapDrawsAsRowByRowReadsAndScanLinesWould) {
  std::mt19937 random(11 + GetParam());
  for (int picture = 0; picture < 24; ++picture) {
    const Picture p = RandomPicture(random);
    const int16_t x = int16_t(int(random() % 200) - 60), y = int16_t(int(random() % 400) - 100);
    for (int16_t depth : {8, 15, 16, 24, 32}) {
      const bool keyed = picture % 2 == 0;
      const std::vector<uint8_t> plain = Screen(p, depth, x, y, keyed, true);
      const std::vector<uint8_t> loaded = Screen(p, depth, x, y, keyed, false);
      ASSERT_TRUE(plain == loaded) << "picture " << picture << ": " << p.width << "x" << p.height
                                   << "x" << p.bits << ", " << p.file.size() << " bytes, at " << x
                                   << "," << y << ", " << depth << " bits"
                                   << (keyed ? ", keyed" : "");
    }
  }
}

// Rows as long as a block of rows or longer: a 24-bit row of more than 21845 pixels is over
// 64 KB, a block holds it alone; the widest 8-bit rows (32767 pixels) fill a block two at a
// time. Drawn with their left and with their right end on the screen.
TEST_P(BmpRowsAgainstPlain, RowsOfABlockAndLongerDrawAsRowByRowReadsWould) {
  std::mt19937 random(5 + GetParam());
  struct Wide {
    uint16_t bits;
    int32_t width;
  };
  for (const Wide w : {Wide{8, 32767}, Wide{24, 21846}, Wide{24, 32767}}) {
    const Picture p = PictureOf(random, w.bits, w.width, 3);
    for (const int16_t x : {int16_t(0), int16_t(640 - w.width)}) {
      for (int16_t depth : {8, 15, 16, 24, 32}) {
        const std::vector<uint8_t> plain = Screen(p, depth, x, 1, false, true);
        const std::vector<uint8_t> loaded = Screen(p, depth, x, 1, false, false);
        ASSERT_TRUE(plain == loaded) << p.width << "x" << p.height << "x" << p.bits << " at "
                                     << x << ", " << depth << " bits";
        if (w.bits == 8 || depth != 8) {
          ASSERT_TRUE(std::any_of(plain.begin(), plain.end(), [](uint8_t b) { return b != 0x5A; }))
              << "nothing drawn at " << depth << " bits";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Granularity, BmpRowsAgainstPlain, ::testing::Values(64, 4),
                         [](const auto& info) { return "Kb" + std::to_string(info.param); });

}  // namespace

}  // namespace vorn
