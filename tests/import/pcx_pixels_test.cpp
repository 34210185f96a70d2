// LoadPcx against the plain way to the same screen: the decoding steps one code at a time,
// each single pixel drawn with PutPixel and each run with DrawLine.
// Random pictures of one and three planes (runs of every length and of 0, runs past the end of
// the line and of the line buffer, lines wider than the screen's bytes per line, data that
// ends before its rows do) on screens of every depth and window granularity.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "draw/shapes.h"
#include "import/loader.h"
#include "platform/dos_files.h"
#include "support/machine_fixture.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

constexpr size_t kHeaderBytes = 128, kTableBytes = 768;

struct Picture {
  int planes = 1;
  int bytes_per_line = 0;
  int last_row = 0;  // Ymax - Ymin
  std::vector<uint8_t> file;
};

// Codes as drawn pictures have them: mostly single bytes and short runs, now and then a run
// of 0, a long run or a single byte from 0xC0 up written as a run of 1.
std::vector<uint8_t> RandomCodes(size_t count, std::mt19937& random) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) {
    const unsigned roll = random() % 100;
    const uint8_t value = uint8_t(random());
    if (roll < 55 && value < 0xC0) {
      out.push_back(value);
    } else if (roll < 90) {
      out.insert(out.end(), {uint8_t(0xC1 + random() % 3), value});
    } else if (roll < 93) {
      out.insert(out.end(), {0xC0, value});
    } else {
      out.insert(out.end(), {uint8_t(0xC0 + random() % 64), value});
    }
  }
  return out;
}

Picture RandomPicture(std::mt19937& random) {
  Picture p;
  p.planes = random() % 2 ? 3 : 1;
  const int widths[] = {1, 3, 17, 64, 333, 640, 641, 700, 2600};
  p.bytes_per_line = widths[random() % std::size(widths)];
  p.last_row = int(random() % 60);
  const size_t bytes = size_t(p.bytes_per_line) * size_t(p.planes) * size_t(p.last_row + 1);
  // About as many codes as the rows need; fewer now and then, so the data runs out first.
  const size_t codes = std::max<size_t>(1, random() % 4 == 0 ? bytes / 3 : bytes);
  p.file.assign(kHeaderBytes, 0);
  p.file[0] = 10;                                  // Manufacturer
  p.file[1] = 5;                                   // Version
  p.file[2] = 1;                                   // Encoding
  p.file[3] = 8;                                   // BitsPerPixel
  p.file[10] = uint8_t(p.last_row);                // Ymax (Ymin 0)
  p.file[65] = uint8_t(p.planes);                  // NPlanes
  p.file[66] = uint8_t(p.bytes_per_line);          // BytesPerLine
  p.file[67] = uint8_t(p.bytes_per_line >> 8);
  const std::vector<uint8_t> data = RandomCodes(codes, random);
  p.file.insert(p.file.end(), data.begin(), data.end());
  p.file.push_back(0x0C);                          // the colour table's marker
  for (size_t i = 0; i < kTableBytes; ++i) p.file.push_back(uint8_t(random()));
  return p;
}

// The decoding steps one code at a time, with single pixels and lines.
void PlainLoad(const Picture& p, int16_t x, int16_t y) {
  const std::vector<uint8_t>& f = p.file;
  const bool palette_screen = GetPixelFormat() == 0;
  std::array<int32_t, 256> colours{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = &f[f.size() - kTableBytes + 3 * size_t(i)];
    colours[size_t(i)] = palette_screen ? i : RgbToColour(e[0], e[1], e[2]);
  }
  size_t at = kHeaderBytes;
  auto next = [&]() -> uint8_t { return at < f.size() ? f[at++] : (at++, 0); };
  const int screen_bytes = GetBytesPerLine(), height = GetScreenHeight();
  const int width = p.bytes_per_line;
  const int64_t budget = p.planes == 1 ? int64_t(f.size()) - 897 : int64_t(f.size()) - 128;
  int column = 0, row = 0;
  if (p.planes == 1) {
    for (int64_t codes = 0; codes < budget && row <= height && row <= p.last_row; ++codes) {
      const uint8_t t = next();
      if (t < 0xC0) {
        if (column < screen_bytes) PutPixel(int16_t(x + column), int16_t(y + row), colours[t]);
        ++column;
      } else {
        const uint8_t v = next();
        const int count = t - 0xC0;
        if (column < screen_bytes && count > 0) {
          DrawLine(int16_t(x + column), int16_t(y + row), int16_t(x + column + count - 1),
                   int16_t(y + row), colours[v], 0xFFFF);
        }
        column += count;
      }
      if (column >= width) {
        column = 0;
        ++row;
      }
    }
    return;
  }
  const int line_bytes = 3 * width;
  std::vector<uint8_t> line(size_t(line_bytes), 0);
  int write = 0;
  for (int64_t codes = 0; codes < budget && row <= height && row <= p.last_row; ++codes) {
    const uint8_t t = next();
    int count = 1;
    uint8_t v = t;
    bool store = true;
    if (t >= 0xC0) {
      v = next();
      count = t - 0xC0;
      store = column < line_bytes;  // the column limit of three planes: the line buffer
    }
    for (int k = 0, to = write; store && k < count; ++k, to = (to + 1) % line_bytes) {
      line[size_t(to)] = v;
    }
    column += count;
    write = (write + count) % line_bytes;
    if (write == 0) {
      for (int i = 0; i < width; ++i) {
        PutPixel(int16_t(x + i), int16_t(y + row),
                 RgbToColour(line[size_t(i)], line[size_t(width + i)], line[size_t(2 * width + i)]));
      }
      if (column >= width) {
        column = 0;
        ++row;
      }
    }
  }
}

class PcxAgainstPixels : public MachineTest, public ::testing::WithParamInterface<uint16_t> {
 protected:
  std::vector<uint8_t> Screen(const Picture& p, int depth, int16_t x, int16_t y, bool plain) {
    BootWithGranularity(GetParam());
    int16_t d = int16_t(depth);
    SetMode640x480(d);
    const std::span<uint8_t> memory = machine().video().memory();
    std::fill(memory.begin(), memory.end(), uint8_t(0x5A));
    if (plain) {
      PlainLoad(p, x, y);
    } else {
      pc::AddMemoryFile("C:\\PIC.PCX", p.file);
      std::string name = "C:\\PIC.PCX";
      LoadPcx(name, x, y);
    }
    return {memory.begin(), memory.end()};
  }
};

TEST_P(PcxAgainstPixels, EveryPictureDrawsAsSinglePixelsAndLinesWould) {
  std::mt19937 random(7 + GetParam());
  for (int picture = 0; picture < 30; ++picture) {
    const Picture p = RandomPicture(random);
    const int16_t x = int16_t(int(random() % 9) - 3), y = int16_t(int(random() % 9) - 3);
    for (int depth : {8, 15, 16, 24, 32}) {
      const std::vector<uint8_t> plain = Screen(p, depth, x, y, true);
      const std::vector<uint8_t> loaded = Screen(p, depth, x, y, false);
      ASSERT_TRUE(plain == loaded) << "picture " << picture << ": " << p.planes << " planes, "
                                   << p.bytes_per_line << " bytes per line, " << p.last_row + 1
                                   << " rows, at " << x << "," << y << ", " << depth << " bits";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Granularity, PcxAgainstPixels, ::testing::Values(64, 4),
                         [](const auto& info) { return "Kb" + std::to_string(info.param); });

}  // namespace

}  // namespace vorn
