// The PCX reader on small pictures built byte by byte: rows, runs, limits, colours, the
// header tests and the pictures it refuses.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/load_reason.h"
#include "import/loader.h"
#include "import/pcx_reader.h"
#include "platform/bios.h"
#include "platform/dos_files.h"
#include "host/headless_frontend.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "support/machine_fixture.h"
#include "support/reference_files.h"
#include "support/temp_folder.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

// The header fields a test sets; every other header byte is 0.
struct PcxFields {
  uint8_t manufacturer = 10;
  uint8_t bits_per_pixel = 8;
  int16_t ymin = 0;
  int16_t ymax = 0;
  uint8_t planes = 1;
  int16_t bytes_per_line = 4;
  uint8_t encoding = 1;  // 1 run-length, 0 plain rows
};

void Put16(std::vector<uint8_t>& bytes, size_t at, int value) {
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

// Colour-table entry i: every index has its own colour, none of them black.
std::array<uint8_t, 3> TableEntry(int i) {
  return {uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i)};
}

// A PCX file: the 128-byte header, the encoded data, the 0x0C marker and the colour table.
std::vector<uint8_t> PcxFile(const PcxFields& f, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> file(128, 0);
  file.reserve(128 + data.size() + 1 + 768);
  file[0] = f.manufacturer;        // Manufacturer
  file[1] = 5;                     // Version
  file[2] = f.encoding;            // Encoding
  file[3] = f.bits_per_pixel;      // BitsPerPixel
  Put16(file, 4, 0);               // Xmin
  Put16(file, 6, f.ymin);          // Ymin
  Put16(file, 8, f.bytes_per_line - 1);  // Xmax
  Put16(file, 10, f.ymax);         // Ymax
  file[65] = f.planes;             // NPlanes
  Put16(file, 66, f.bytes_per_line);     // BytesPerLine
  Put16(file, 68, 1);              // PaletteInfo
  file.insert(file.end(), data.begin(), data.end());  // the encoded rows
  file.push_back(0x0C);            // marker of the colour table
  for (int i = 0; i < 256; ++i) {  // the colour table: 256 x red, green, blue
    const auto entry = TableEntry(i);
    file.insert(file.end(), entry.begin(), entry.end());
  }
  return file;
}

// The channel colour of table entry i on a 32-bit screen.
int32_t Colour32(int i) {
  const auto e = TableEntry(i);
  return e[0] << 16 | e[1] << 8 | e[2];
}

// How a load ended: returned normally (status -1) or ended the program, and what it showed.
struct LoadEnd {
  int status = -1;
  std::vector<std::string> echoed;
};

class PcxTest : public MachineTest {
 protected:
  void Mode(int depth, bool small = false) {
    int16_t d = int16_t(depth);
    if (small) {
      SetMode320x200(d);
    } else {
      SetMode640x480(d);
    }
  }

  LoadEnd Load(const std::vector<uint8_t>& file, int16_t x = 0, int16_t y = 0) {
    pc::AddMemoryFile("C:\\PIC.PCX", file);
    std::string name = "C:\\PIC";
    return LoadNamed(name, x, y);
  }

  LoadEnd LoadNamed(std::string& name, int16_t x, int16_t y) {
    host::HeadlessFrontend frontend(machine());
    machine().keyboard().Deliver(pc::CharKey(' '));  // the key the error message waits for
    LoadEnd end;
    try {
      LoadPcx(name, x, y);
    } catch (const pc::ProgramEnd& program_end) {
      end.status = program_end.status;
    }
    end.echoed = frontend.echoed();
    return end;
  }
};

// 320 x 200, one plane: each row is eight runs of 40 pixels of index (row % 100) + 1.
std::vector<uint8_t> Rows320(int rows) {
  std::vector<uint8_t> data;
  for (int r = 0; r < rows; ++r)
    for (int run = 0; run < 8; ++run) data.insert(data.end(), {0xC0 + 40, uint8_t(r % 100 + 1)});
  return data;
}

struct RowsCase {
  int16_t ymin, ymax;
};
class PcxRowsTest : public PcxTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(PcxRowsTest, OnePlaneDrawsRowsZeroToLastRowAndStops) {
  Mode(32);
  PcxFields f;
  f.ymin = GetParam().ymin;
  f.ymax = GetParam().ymax;
  f.bytes_per_line = 320;
  // 201 rows of data: the row after the last one must not be drawn.
  ASSERT_EQ(Load(PcxFile(f, Rows320(201)), 10, 5).status, -1);
  for (int r : {0, 1, 100, 199}) {
    EXPECT_EQ(GetPixel(10, int16_t(5 + r)), Colour32(r % 100 + 1)) << "row " << r;
    EXPECT_EQ(GetPixel(10 + 319, int16_t(5 + r)), Colour32(r % 100 + 1)) << "row " << r;
    EXPECT_EQ(GetPixel(10 + 320, int16_t(5 + r)), 0) << "row " << r;
    EXPECT_EQ(GetPixel(9, int16_t(5 + r)), 0) << "row " << r;
  }
  EXPECT_EQ(GetPixel(10, 5 + 200), 0);
  EXPECT_EQ(GetPixel(10, 4), 0);
}
INSTANTIATE_TEST_SUITE_P(MinMax, PcxRowsTest,
                         ::testing::Values(RowsCase{0, 199}, RowsCase{199, 0}));

TEST_F(PcxTest, PaddingPixelOfTheLineIsDrawn) {
  Mode(32);
  PcxFields f;
  f.bytes_per_line = 321;
  f.ymax = 1;
  std::vector<uint8_t> data;
  for (int r = 0; r < 2; ++r) {
    for (int run = 0; run < 8; ++run) data.insert(data.end(), {0xC0 + 40, uint8_t(r + 1)});
    data.push_back(uint8_t(50 + r));  // column 320, the padding pixel
  }
  ASSERT_EQ(Load(PcxFile(f, data)).status, -1);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(GetPixel(319, int16_t(r)), Colour32(r + 1));
    EXPECT_EQ(GetPixel(320, int16_t(r)), Colour32(50 + r));
    EXPECT_EQ(GetPixel(321, int16_t(r)), 0);
  }
}

// A literal 3 at column 0, then the run of index 7, then a literal 9.
struct RunCase {
  uint8_t run_byte;
  int count;
};
class PcxRunTest : public PcxTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PcxRunTest, RunDrawsItsCountOfPixels) {
  Mode(32);
  const int count = GetParam().count;
  PcxFields f;
  f.bytes_per_line = int16_t(count + 2);  // one row, which ends with the literal 9
  ASSERT_EQ(Load(PcxFile(f, {3, GetParam().run_byte, 7, 9}), 0, 10).status, -1);
  EXPECT_EQ(GetPixel(0, 10), Colour32(3));
  for (int c = 1; c <= count; ++c) EXPECT_EQ(GetPixel(int16_t(c), 10), Colour32(7)) << c;
  EXPECT_EQ(GetPixel(int16_t(count + 1), 10), Colour32(9));
  EXPECT_EQ(GetPixel(int16_t(count + 2), 10), 0);
  EXPECT_EQ(GetPixel(1, 11), 0);
}
// 0xC0 is a run of count 0: it draws nothing (no line back over the pixel before it).
INSTANTIATE_TEST_SUITE_P(Counts, PcxRunTest,
                         ::testing::Values(RunCase{0xC1, 1}, RunCase{0xFF, 63},
                                           RunCase{0xC0, 0}));

TEST_F(PcxTest, ColourTableReachesTheDacDividedBy405) {
  Mode(8);
  PcxFields f;
  std::vector<uint8_t> file = PcxFile(f, {1, 2, 3, 4});
  const size_t table = file.size() - 768;
  const std::array<uint8_t, 3> entry5 = {255, 128, 4};
  std::copy(entry5.begin(), entry5.end(), file.begin() + long(table + 3 * 5));
  ASSERT_EQ(Load(file).status, -1);
  const auto dac = [](int index) {
    pc::PortOut(0x3C7, uint8_t(index));
    std::array<int, 3> rgb{};
    for (int& c : rgb) c = pc::PortIn(0x3C9);
    return rgb;
  };
  EXPECT_EQ(dac(5), (std::array<int, 3>{62, 31, 0}));
  // Entry 200 is (200, 157, 55): 49, 38, 13 after the division by 4.05.
  EXPECT_EQ(dac(200), (std::array<int, 3>{49, 38, 13}));
  // On an 8-bit screen the pixels are the indices themselves.
  EXPECT_EQ(GetPixel(0, 0), 1);
  EXPECT_EQ(GetPixel(3, 0), 4);
}

TEST_F(PcxTest, TallerThanTheScreenStopsAfterRowScreenHeight) {
  Mode(8, true);  // 320 x 200
  ASSERT_EQ(GetScreenHeight(), 200);
  PcxFields f;
  f.bytes_per_line = 8;
  f.ymax = 299;
  std::vector<uint8_t> data;
  for (int r = 0; r < 300; ++r) data.insert(data.end(), {0xC8, uint8_t(r % 150 + 1)});
  ASSERT_EQ(Load(PcxFile(f, data), 0, -10).status, -1);
  EXPECT_EQ(GetPixel(0, 0), 10 % 150 + 1);
  EXPECT_EQ(GetPixel(0, 190), 200 % 150 + 1);  // picture row 200 = GetScreenHeight()
  EXPECT_EQ(GetPixel(0, 191), 0);              // picture row 201 is not decoded
}

TEST_F(PcxTest, ColumnsFromTheScreensBytesPerLineOnAreNotDrawn) {
  Mode(8, true);  // 320 bytes per scan line
  PcxFields f;
  f.bytes_per_line = 400;
  std::vector<uint8_t> data;
  for (int run = 0; run < 8; ++run) data.insert(data.end(), {0xC0 + 50, uint8_t(run + 1)});
  ASSERT_EQ(Load(PcxFile(f, data), -100, 0).status, -1);
  // The run from column 300 starts inside the limit and is drawn in full (to column 349);
  // the run from column 350 is not drawn.
  EXPECT_EQ(GetPixel(0, 0), 3);      // column 100
  EXPECT_EQ(GetPixel(200, 0), 7);    // column 300
  EXPECT_EQ(GetPixel(249, 0), 7);    // column 349
  EXPECT_EQ(GetPixel(250, 0), 0);    // column 350
}

TEST_F(PcxTest, ThreePlanesMakeOneRowOfEachTwelveBytes) {
  Mode(32);
  PcxFields f;
  f.planes = 3;
  f.bytes_per_line = 4;
  f.ymax = 1;
  const std::vector<uint8_t> data = {
      10, 20, 30, 40,     // row 0 red
      50, 60, 70, 80,     // row 0 green
      90, 100, 110, 120,  // row 0 blue
      0xC4, 11,           // row 1 red: four times 11
      0xC4, 22,           // row 1 green
      0xC4, 33,           // row 1 blue
  };
  ASSERT_EQ(Load(PcxFile(f, data), 5, 5).status, -1);
  EXPECT_EQ(GetPixel(5, 5), 10 << 16 | 50 << 8 | 90);
  EXPECT_EQ(GetPixel(8, 5), 40 << 16 | 80 << 8 | 120);
  EXPECT_EQ(GetPixel(9, 5), 0);
  EXPECT_EQ(GetPixel(5, 6), 11 << 16 | 22 << 8 | 33);
  EXPECT_EQ(GetPixel(8, 6), 11 << 16 | 22 << 8 | 33);
  EXPECT_EQ(GetPixel(5, 7), 0);  // the colour table that follows is not drawn (last row 1)
}

TEST_F(PcxTest, EveryDepthShowsTheColoursAndLeavesTheKeyAsItFoundIt) {
  for (int depth : {8, 15, 16, 24, 32}) {
    Boot(pc::MachineConfig{});
    Mode(depth);
    // A key set by someone else, equal to the colour drawn: single pixels and lines do not
    // look at it.
    const auto e = TableEntry(3);
    SetTransparentColour(depth == 8 ? 3 : RgbToColour(e[0], e[1], e[2]));
    const int32_t key = Screen.TransparentColour;
    PcxFields one;
    ASSERT_EQ(Load(PcxFile(one, {3, 0xC3, 3})).status, -1) << depth;
    for (int16_t c = 0; c < 4; ++c)
      EXPECT_EQ(GetPixel(c, 0), depth == 8 ? 3 : RgbToColour(e[0], e[1], e[2])) << depth;
    EXPECT_EQ(Screen.TransparentColour, key) << depth;

    PcxFields three;
    three.planes = 3;
    three.bytes_per_line = 2;
    // Each byte as a run of one, as bytes from 0xC0 up must be.
    const std::vector<uint8_t> planes = {0xC1, 200, 0xC1, 8, 0xC1, 100, 0xC1, 252, 0xC1, 36, 0xC1, 255};
    ASSERT_EQ(Load(PcxFile(three, planes), 0, 1).status, -1) << depth;
    // Red 200, green 100, blue 36; then red 8, green 252, blue 255. An 8-bit screen keeps
    // the blue byte as the index.
    EXPECT_EQ(GetPixel(0, 1), depth == 8 ? 36 : RgbToColour(200, 100, 36)) << depth;
    EXPECT_EQ(GetPixel(1, 1), depth == 8 ? 255 : RgbToColour(8, 252, 255)) << depth;
    EXPECT_EQ(Screen.TransparentColour, key) << depth;
  }
}

TEST_F(PcxTest, ThreePlaneRunPastTheLineBufferWrapsToItsStart) {
  Mode(32);
  PcxFields f;
  f.planes = 3;
  f.bytes_per_line = 4;
  f.ymax = 0;
  const std::vector<uint8_t> data = {
      1, 2, 3, 4, 5, 6, 7, 8, 9, 10,  // buffer bytes 0 to 9
      0xC5, 99,                        // five bytes: 10, 11, then 0, 1, 2 again
      13, 14, 15, 16, 17, 18, 19, 20, 21,  // bytes 3 to 11: the write index is 0 again
  };
  ASSERT_EQ(Load(PcxFile(f, data)).status, -1);
  // Red 99, 99, 99, 13; green 14 to 17; blue 18 to 21.
  EXPECT_EQ(GetPixel(0, 0), 99 << 16 | 14 << 8 | 18);
  EXPECT_EQ(GetPixel(3, 0), 13 << 16 | 17 << 8 | 21);
}

TEST_F(PcxTest, OnePlaneTakesNoMoreCodesThanLieBeforeTheTable) {
  Mode(32);
  PcxFields f;
  f.bytes_per_line = 4;
  f.ymax = 5;
  // Six codes: row 0 and two pixels of row 1. The marker byte and the table are not drawn.
  ASSERT_EQ(Load(PcxFile(f, {1, 2, 3, 4, 5, 6})).status, -1);
  EXPECT_EQ(GetPixel(1, 1), Colour32(6));
  EXPECT_EQ(GetPixel(2, 1), 0);
}

TEST_F(PcxTest, OtherPlaneCountsDrawNothingAndShowNothing) {
  Mode(32);
  for (uint8_t planes : {0, 2, 4}) {
    PcxFields f;
    f.planes = planes;
    std::vector<uint8_t> file = PcxFile(f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // With the colour table, and cut to 200 bytes: too short to hold one, but what length a
    // kind that is not drawn needs is no concern of the reader's.
    for (size_t length : {file.size(), size_t(200)}) {
      const LoadEnd end = Load(std::vector<uint8_t>(file.begin(), file.begin() + long(length)));
      EXPECT_EQ(end.status, -1) << int(planes) << ", " << length << " bytes";
      EXPECT_TRUE(end.echoed.empty()) << int(planes) << ", " << length << " bytes";
      EXPECT_EQ(GetPixel(0, 0), 0) << int(planes);
      EXPECT_EQ(LoadReason(), "a PCX picture of " + std::to_string(planes) +
                                  " planes; pictures of one and of three planes are drawn");
    }
  }
}

// Three planes as encoders write them: the header and the rows, no marker, no colour table.
std::vector<uint8_t> ThreePlaneFile(int16_t bytes_per_line, int16_t ymax,
                                    const std::vector<uint8_t>& data) {
  PcxFields f;
  f.planes = 3;
  f.bytes_per_line = bytes_per_line;
  f.ymax = ymax;
  std::vector<uint8_t> file = PcxFile(f, data);
  file.resize(file.size() - 1 - 768);
  return file;
}

TEST_F(PcxTest, ThreePlanesNeedNoColourTable) {
  for (int depth : {8, 16, 32}) {
    Boot(pc::MachineConfig{});
    Mode(depth);
    SetDacEntry(255, 1, 2, 3);
    // 2 x 2, 140 bytes in all.
    const std::vector<uint8_t> data = {
        0xC1, 200,  // row 0 red: 200 as a run of one (bytes from 0xC0 up must be runs)
        8,          // and 8
        100, 152,   // row 0 green
        36, 177,    // row 0 blue
        0xC2, 9,    // row 1 red: twice 9
        0xC2, 99,   // row 1 green
        0xC2, 190,  // row 1 blue
    };
    const LoadEnd end = Load(ThreePlaneFile(2, 1, data));
    ASSERT_EQ(end.status, -1) << depth << ": " << (end.echoed.empty() ? "" : end.echoed[0]);
    const auto shown = [&](int r, int g, int b) {
      return depth == 8 ? b : RgbToColour(int16_t(r), int16_t(g), int16_t(b));
    };
    EXPECT_EQ(GetPixel(0, 0), shown(200, 100, 36)) << depth;
    EXPECT_EQ(GetPixel(1, 0), shown(8, 152, 177)) << depth;
    EXPECT_EQ(GetPixel(1, 1), shown(9, 99, 190)) << depth;
    EXPECT_EQ(GetPixel(2, 1), 0) << depth;
    // Without a table after the header the DAC stays as it was.
    const auto dac = machine().video().dac();
    EXPECT_EQ(dac[3 * 255], 1) << depth;
    EXPECT_EQ(dac[3 * 255 + 2], 3) << depth;
  }
}

// Runs of one value over a plane of a three-plane line: `bytes` bytes in runs of up to 63.
void PlaneRuns(std::vector<uint8_t>& data, int bytes, uint8_t value) {
  for (; bytes > 0; bytes -= 63) data.insert(data.end(), {uint8_t(0xC0 + std::min(bytes, 63)), value});
}

// A run of 0 stores nothing. At the start of a line it leaves the write index at 0, so the
// line is drawn as it stands: here the line of row 0 once more, on row 1, whose own line the
// data does not complete.
TEST_F(PcxTest, ThreePlaneRunsOfZeroAtTheStartOfALineDrawItAsItStands) {
  Mode(32);
  std::vector<uint8_t> data;
  PlaneRuns(data, 32, 10);  // row 0: red 10, green 20, blue 30
  PlaneRuns(data, 32, 20);
  PlaneRuns(data, 32, 30);
  for (int i = 0; i < 5; ++i) data.insert(data.end(), {0xC0, uint8_t(77 + i)});  // runs of 0
  for (int i = 0; i < 20; ++i) data.push_back(uint8_t(1 + i));  // 20 of row 1's 96 bytes
  ASSERT_EQ(Load(ThreePlaneFile(32, 2, data)).status, -1);
  for (int16_t x = 0; x < 32; ++x) {
    EXPECT_EQ(GetPixel(x, 0), 10 << 16 | 20 << 8 | 30) << x;
    EXPECT_EQ(GetPixel(x, 1), 10 << 16 | 20 << 8 | 30) << x;
    EXPECT_EQ(GetPixel(x, 2), 0) << x;
  }
}

// 96 MB of runs of 0 between the two rows of a three-plane picture 10,922 bytes wide (the
// widest line), on a 16-bit screen: drawn as the same picture without them, within the test's
// time limit. A decoder that draws the line again for each run of 0 after the first (about
// 6 us a line here: 48 million of them take several minutes) runs out of that limit; one that
// passes them over takes a fraction of a second.
TEST_F(PcxTest, ThreePlaneFileOfRunsOfZeroDrawsAsWithoutThem) {
  Mode(16);
  constexpr int kWidth = 10922;
  constexpr size_t kRunsOfZero = size_t(48) << 20;
  const auto picture = [&](size_t runs_of_zero) {
    std::vector<uint8_t> data;
    data.reserve(2 * runs_of_zero + 4096);
    for (uint8_t value : {10, 20, 30}) PlaneRuns(data, kWidth, value);  // row 0
    const size_t at = data.size();
    data.resize(at + 2 * runs_of_zero);
    for (size_t i = 0; i < runs_of_zero; ++i) {
      data[at + 2 * i] = 0xC0;
      data[at + 2 * i + 1] = uint8_t(i);
    }
    for (uint8_t value : {40, 50, 60}) PlaneRuns(data, kWidth, value);  // row 1
    return ThreePlaneFile(kWidth, 1, data);
  };
  ASSERT_EQ(Load(picture(0)).status, -1);
  const std::vector<uint8_t> without(machine().video().memory().begin(),
                                     machine().video().memory().end());
  EXPECT_EQ(GetPixel(639, 0), RgbToColour(10, 20, 30));
  EXPECT_EQ(GetPixel(639, 1), RgbToColour(40, 50, 60));
  std::fill(machine().video().memory().begin(), machine().video().memory().end(), uint8_t(0));
  ASSERT_EQ(Load(picture(kRunsOfZero)).status, -1);
  EXPECT_TRUE(std::equal(without.begin(), without.end(), machine().video().memory().begin()));
}

TEST_F(PcxTest, ThreePlanesLoadTheDacOnlyFromBytesAfterTheHeader) {
  // A 1 x 1 picture, then filler up to the length; its last three bytes are 255, 128, 4.
  for (size_t length : {size_t(128 + 767), size_t(128 + 768)}) {
    Boot(pc::MachineConfig{});
    Mode(8);
    SetDacEntry(255, 1, 2, 3);
    std::vector<uint8_t> file = ThreePlaneFile(1, 0, {40, 50, 60});  // red, green, blue
    file.resize(length - 3, 0x11);
    file.insert(file.end(), {255, 128, 4});
    ASSERT_EQ(Load(file).status, -1) << length;
    EXPECT_EQ(GetPixel(0, 0), 60) << length;  // the blue byte is the index
    const auto dac = machine().video().dac();
    const std::array<int, 3> entry = {dac[3 * 255], dac[3 * 255 + 1], dac[3 * 255 + 2]};
    const std::array<int, 3> want =
        length == 896 ? std::array<int, 3>{62, 31, 0} : std::array<int, 3>{1, 2, 3};
    EXPECT_EQ(entry, want) << length;
  }
}

// A three-plane picture 640 wide, two rows, each plane in runs of 32 bytes whose values differ
// from plane to plane and from run to run.
uint8_t PlaneByte(int plane, int row, int column) {
  return uint8_t(plane * 80 + row * 7 + column / 32 * 9 + 1);
}

using reference::kEveryScreen;
using reference::ScreenCase;

class PcxEveryScreen : public PcxTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(PcxEveryScreen, ThreePlanesKeepEveryPlane) {
  Mode(GetParam().depth, GetParam().width == 320);
  std::vector<uint8_t> data;
  for (int row = 0; row < 2; ++row)
    for (int plane = 0; plane < 3; ++plane)
      for (int column = 0; column < 640; column += 32)
        data.insert(data.end(), {0xC0 + 32, PlaneByte(plane, row, column)});
  PcxFields f;
  f.planes = 3;
  f.bytes_per_line = 640;
  f.ymax = 1;
  ASSERT_EQ(Load(PcxFile(f, data)).status, -1);
  int wrong = 0;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < GetParam().width; ++column) {
      const int16_t r = PlaneByte(0, row, column), g = PlaneByte(1, row, column),
                    b = PlaneByte(2, row, column);
      const int32_t want = GetParam().depth == 8 ? b : RgbToColour(r, g, b);
      if (GetPixel(int16_t(column), int16_t(row)) != want && ++wrong <= 3)
        ADD_FAILURE() << "at " << column << "," << row << ": " << std::hex
                      << GetPixel(int16_t(column), int16_t(row)) << ", expected " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
}
INSTANTIATE_TEST_SUITE_P(Screens, PcxEveryScreen, ::testing::ValuesIn(kEveryScreen));

// Encoding 0: the rows as they stand, BytesPerLine bytes a plane; bytes from 0xC0 up are
// pixels like any other, and nothing is drawn right of the line or below the last row.
TEST_F(PcxTest, EncodingZeroIsReadAsPlainRowsOnEveryScreen) {
  for (int depth : {8, 15, 16, 24, 32}) {
    Boot(pc::MachineConfig{});
    Mode(depth);
    const auto colour = [&](int i) {
      const auto e = TableEntry(i);
      return depth == 8 ? i : RgbToColour(e[0], e[1], e[2]);
    };
    PcxFields one;
    one.encoding = 0;
    one.bytes_per_line = 5;
    one.ymax = 2;
    const std::vector<uint8_t> rows = {0xC5, 7, 0xFF, 0xC0, 1,      // row 0
                                       0xC1, 0xC1, 2, 0xE0, 0xDF,   // row 1
                                       9, 0xFE, 0xC3, 4, 0xC2};     // row 2
    ASSERT_EQ(Load(PcxFile(one, rows), 3, 2).status, -1) << depth;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 5; ++c)
        EXPECT_EQ(GetPixel(int16_t(3 + c), int16_t(2 + r)), colour(rows[size_t(5 * r + c)]))
            << depth << " bits, row " << r << ", column " << c;
      for (int c = 5; c < 70; ++c)
        ASSERT_EQ(GetPixel(int16_t(3 + c), int16_t(2 + r)), 0) << depth << ", column " << c;
    }
    EXPECT_EQ(GetPixel(3, 5), 0) << depth << ": the marker and table are not drawn";

    PcxFields three;
    three.encoding = 0;
    three.planes = 3;
    three.bytes_per_line = 2;
    three.ymax = 1;
    const std::vector<uint8_t> planes = {0xC8, 200, 0x10, 0xFC, 0xD0, 0xC1,   // row 0 R, G, B
                                         0xC2, 0x30, 0x40, 0xE5, 0x50, 0xFF};  // row 1
    ASSERT_EQ(Load(PcxFile(three, planes), 0, 10).status, -1) << depth;
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        const uint8_t red = planes[size_t(6 * r + c)], green = planes[size_t(6 * r + 2 + c)],
                      blue = planes[size_t(6 * r + 4 + c)];
        EXPECT_EQ(GetPixel(int16_t(c), int16_t(10 + r)),
                  depth == 8 ? blue : RgbToColour(red, green, blue))
            << depth << " bits, three planes, row " << r << ", column " << c;
      }
      EXPECT_EQ(GetPixel(2, int16_t(10 + r)), 0) << depth;
    }
    EXPECT_EQ(GetPixel(0, 12), 0) << depth;
  }
}

// Three planes of Encoding 0 whose data ends exactly with the last row: every row is drawn,
// the last one too, and no row past the last one though the data goes on.
TEST_F(PcxTest, EncodingZeroThreePlanesDrawTheirLastRow) {
  Mode(32);
  std::vector<uint8_t> rows;  // 4 rows of 3 planes of 3 bytes: row r, plane p, column c
  for (int r = 0; r < 4; ++r)
    for (int p = 0; p < 3; ++p)
      for (int c = 0; c < 3; ++c) rows.push_back(uint8_t(1 + 40 * r + 10 * p + c));
  const auto expect_row = [&](int r, bool drawn) {
    for (int c = 0; c < 3; ++c) {
      const int32_t colour = RgbToColour(int16_t(1 + 40 * r + c), int16_t(11 + 40 * r + c),
                                         int16_t(21 + 40 * r + c));
      EXPECT_EQ(GetPixel(int16_t(c), int16_t(r)), drawn ? colour : 0) << "row " << r << ", " << c;
    }
  };
  std::vector<uint8_t> file = ThreePlaneFile(3, 3, rows);
  file[2] = 0;  // Encoding 0
  ASSERT_EQ(Load(file).status, -1);
  for (int r = 0; r < 4; ++r) expect_row(r, true);

  std::fill(machine().video().memory().begin(), machine().video().memory().end(), uint8_t(0));
  file = ThreePlaneFile(3, 2, rows);  // Ymax 2: rows 0 to 2 of the 4 in the data
  file[2] = 0;
  ASSERT_EQ(Load(file).status, -1);
  for (int r = 0; r < 4; ++r) expect_row(r, r < 3);
}

// One plane of Encoding 0 at a negative x on an 8-bit screen, whose bytes per line are its
// pixels per line: the picture's columns from 640 on are not drawn, though they would land on
// the screen (columns 640 to 649 at x 630 to 639), and what is there stays.
TEST_F(PcxTest, EncodingZeroColumnLimitIsThePicturesColumnAtANegativeX) {
  Mode(8);
  PcxFields f;
  f.encoding = 0;
  f.bytes_per_line = 700;
  f.ymax = 1;
  std::vector<uint8_t> rows(2 * 700);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(1 + i % 200);
  std::fill(machine().video().memory().begin(), machine().video().memory().end(), uint8_t(0x5A));
  ASSERT_EQ(Load(PcxFile(f, rows), -10, 3).status, -1);
  for (int r = 0; r < 2; ++r) {
    for (int x = 0; x < 630; ++x)
      ASSERT_EQ(GetPixel(int16_t(x), int16_t(3 + r)), rows[size_t(700 * r + x + 10)]) << r << "," << x;
    for (int x = 630; x < 640; ++x) ASSERT_EQ(GetPixel(int16_t(x), int16_t(3 + r)), 0x5A) << x;
  }
}

struct RefusedCase {
  const char* what;
  std::vector<uint8_t> file;
  std::string message;
  std::string reason;  // the reason the reader gives with it
};

PcxFields With(uint8_t manufacturer, uint8_t bits, int16_t bytes_per_line = 4, uint8_t planes = 1) {
  PcxFields f;
  f.manufacturer = manufacturer;
  f.bits_per_pixel = bits;
  f.bytes_per_line = bytes_per_line;
  f.planes = planes;
  return f;
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& file, size_t bytes) {
  return std::vector<uint8_t>(file.begin(), file.begin() + long(bytes));
}

TEST_F(PcxTest, RefusedFilesEndWithTheirMessageAndFailureStatus) {
  const std::string too_short =
      "; one plane needs 898 or more: the header, its data, the marker byte and the 768-byte "
      "colour table";
  const std::string line_length = "; lines of 1 to 10922 bytes a plane are read";
  const std::vector<RefusedCase> cases = {
      {"manufacturer 11", PcxFile(With(11, 8), {1}), "Unknown type.",
       "the file starts with the byte 11, where a PCX file starts with 10"},
      {"4 bits per pixel", PcxFile(With(10, 4), {1}), "Not an 8 bit image.",
       "a PCX picture of 4 bits per pixel and plane; pictures of 8 are drawn"},
      {"both wrong: manufacturer first", PcxFile(With(11, 1), {1}), "Unknown type.",
       "the file starts with the byte 11, where a PCX file starts with 10"},
      {"header only", Prefix(PcxFile(With(10, 8), {}), 128), "PCX file too short.",
       "a one-plane picture of 128 bytes" + too_short},
      {"four bytes", {10, 5, 1, 8}, "PCX file too short.",
       "the file holds 4 bytes, fewer than the 128 of a PCX header"},
      {"table cut short", Prefix(PcxFile(With(10, 8), {}), 895), "PCX file too short.",
       "a one-plane picture of 895 bytes" + too_short},
      // One plane needs a data byte, the marker and the table after the header.
      {"one plane, 896 bytes", Prefix(PcxFile(With(10, 8), {}), 896), "PCX file too short.",
       "a one-plane picture of 896 bytes" + too_short},
      {"three planes, header cut short", Prefix(PcxFile(With(10, 8, 4, 3), {}), 127),
       "PCX file too short.", "the file holds 127 bytes, fewer than the 128 of a PCX header"},
      {"BytesPerLine 0", PcxFile(With(10, 8, 0), {1}), "Bad PCX line length.",
       "BytesPerLine 0" + line_length},
      {"BytesPerLine -1", PcxFile(With(10, 8, -1), {1}), "Bad PCX line length.",
       "BytesPerLine -1" + line_length},
      {"3 x BytesPerLine above 32767", PcxFile(With(10, 8, 10923, 3), {1}),
       "Bad PCX line length.", "BytesPerLine 10923" + line_length},
  };
  for (const RefusedCase& c : cases) {
    Boot(pc::MachineConfig{});
    Mode(32);
    const LoadEnd end = Load(c.file);
    EXPECT_EQ(end.status, pc::kExitFailure) << c.what;
    ASSERT_FALSE(end.echoed.empty()) << c.what;
    EXPECT_EQ(end.echoed.front(), c.message) << c.what;
    EXPECT_EQ(LoadReason(), c.reason) << c.what;
  }
}

TEST_F(PcxTest, LargestLineBufferIsDrawn) {
  Mode(32);
  PcxFields f = With(10, 8, 10922, 3);
  const LoadEnd end = Load(PcxFile(f, {0xC5, 7}));
  EXPECT_EQ(end.status, -1);
  EXPECT_TRUE(end.echoed.empty());
}

TEST_F(PcxTest, NameIsCompletedAndAMissingFileIsNeitherDrawnNorCreated) {
  Mode(32);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorn_pcx_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  pc::SetDriveFolder('D', folder);

  std::string name = "D:\\PIC";
  const LoadEnd end = LoadNamed(name, 0, 0);
  EXPECT_EQ(end.status, -1);
  EXPECT_EQ(name, "D:\\PIC.PCX");
  EXPECT_FALSE(std::filesystem::exists(folder / "PIC.PCX"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  std::string dotted = "D:\\DIR.V2\\PIC";  // has a "." already: nothing is appended
  LoadNamed(dotted, 0, 0);
  EXPECT_EQ(dotted, "D:\\DIR.V2\\PIC");

  pc::AddMemoryFile("D:\\EMPTY.PCX", {});
  std::string empty = "D:\\EMPTY";
  EXPECT_EQ(LoadNamed(empty, 0, 0).status, -1);
  EXPECT_EQ(GetPixel(0, 0), 0);
  std::filesystem::remove_all(folder);
}

// Comparison with reference decodes ------------------------------------------------------
//
// Pictures are drawn through LoadPcx at (0, 0) and compared pixel for pixel with another
// program's decode: for the files made here by ImageMagick and netpbm, the maker's own decode,
// on every screen; for the public files, the agreed reference decode (*.ref.png) at 640 x 480
// x 32. Direct-colour screens show the colour at their channel widths; an 8-bit screen shows a
// one-plane picture's colours through the DAC and a three-plane picture's blue byte as the
// index.

using reference::Picture;
using reference::ReadFile;
using reference::ReadPng;
using reference::Shell;

class PcxReferenceTest : public PcxTest {
 protected:
  // Pixels of the drawn picture that differ from the reference, and pixels beside or below it
  // that are not left black; -1 when the load did not return normally.
  long Differences(const std::vector<uint8_t>& file, const Picture& reference,
                   const ScreenCase& screen, std::string* first) {
    Boot(pc::MachineConfig{});
    Mode(screen.depth, screen.width == 320);
    if (Load(file).status != -1) {
      *first = "the load ended the program";
      return -1;
    }
    const bool three_planes = file.size() > 65 && file[65] == 3;
    const auto dac = machine().video().dac();
    const int width = GetScreenWidth(), height = GetScreenHeight();
    long differences = 0;
    const auto count = [&](int c, int r, bool same, uint32_t want) {
      if (same || differences++ > 0) return;
      char text[96];
      std::snprintf(text, sizeof text, "(%d, %d): %X, reference %06X", c, r,
                    unsigned(GetPixel(int16_t(c), int16_t(r))), want);
      *first = text;
    };
    for (int r = 0; r < std::min(reference.height, height); ++r) {
      for (int c = 0; c < std::min(reference.width, width); ++c) {
        const uint32_t want = reference.argb[size_t(r) * size_t(reference.width) + size_t(c)];
        const uint8_t red = uint8_t(want >> 16), green = uint8_t(want >> 8), blue = uint8_t(want);
        const int32_t got = GetPixel(int16_t(c), int16_t(r));
        bool same = false;
        if (screen.depth != 8) {
          same = got == RgbToColour(red, green, blue);
        } else if (three_planes) {
          same = got == blue;
        } else {
          const size_t at = 3 * size_t(got & 0xFF);
          same = dac[at] == PcxDacComponent(red) && dac[at + 1] == PcxDacComponent(green) &&
                 dac[at + 2] == PcxDacComponent(blue);
        }
        count(c, r, same, want & 0xFFFFFF);
      }
    }
    for (int r = 0; r < height && reference.width < width; ++r)
      count(reference.width, r, GetPixel(int16_t(reference.width), int16_t(r)) == 0, 0);
    for (int c = 0; c < width && reference.height < height; ++c)
      count(c, reference.height, GetPixel(int16_t(c), int16_t(reference.height)) == 0, 0);
    return differences;
  }
};

// A picture made by another program from a plasma of the given size, and its decode.
struct MadePcx {
  const char* name;
  const char* size;     // of the plasma
  const char* options;  // applied to the plasma
  const char* make;     // {ppm} -> {pcx}
  const char* decode;   // {pcx} -> {png}
  int planes;           // what the tool writes
  bool short_file;      // under 896 bytes: no room for a colour table after the header
};

constexpr const char* kMagickRgb = "convert {ppm} -type truecolor -alpha off {pcx}";
constexpr const char* kMagickPalette = "convert {ppm} -type palette {pcx}";
constexpr const char* kNetpbmRgb = "ppmtopcx -24bit {ppm} > {pcx}";
constexpr const char* kNetpbmPalette = "ppmtopcx -8bit {ppm} > {pcx}";
constexpr const char* kMagickDecode = "convert {pcx} {png}";
constexpr const char* kNetpbmDecode = "pcxtoppm {pcx} | pnmtopng > {png}";

const std::vector<MadePcx> kMadePcx = {
    {"im_7x5", "7x5", "", kMagickRgb, kMagickDecode, 3, true},
    {"pbm_7x5", "7x5", "", kNetpbmRgb, kNetpbmDecode, 3, true},
    {"im_33x9_six", "33x9", "+dither -colors 6", kMagickRgb, kMagickDecode, 3, true},
    {"pbm_33x9_six", "33x9", "+dither -colors 6", kNetpbmRgb, kNetpbmDecode, 3, true},
    {"im_33x9", "33x9", "", kMagickRgb, kMagickDecode, 3, false},
    {"pbm_33x9", "33x9", "", kNetpbmRgb, kNetpbmDecode, 3, false},
    {"im_97x61", "97x61", "", kMagickRgb, kMagickDecode, 3, false},
    {"im_640x480", "640x480", "", kMagickRgb, kMagickDecode, 3, false},
    {"pbm_640x480", "640x480", "", kNetpbmRgb, kNetpbmDecode, 3, false},
    {"im_203x117_palette", "203x117", "-colors 200", kMagickPalette, kMagickDecode, 1, false},
    {"im_97x61_palette", "97x61", "-colors 60", kMagickPalette, kMagickDecode, 1, false},
    {"pbm_33x9_palette", "33x9", "-colors 60", kNetpbmPalette, kNetpbmDecode, 1, false},
};

class PcxMadeByOtherTools : public PcxReferenceTest,
                            public ::testing::WithParamInterface<ScreenCase> {
 protected:
  struct Made {
    std::vector<uint8_t> pcx;
    std::optional<Picture> decode;
  };

  // The files are made once for every screen.
  static void SetUpTestSuite() {
    if (!Shell("convert -version") || !Shell("ppmtopcx -version")) return;
    const std::filesystem::path folder = FreshTempFolder("vorn_pcx_made");
    for (const MadePcx& m : kMadePcx) {
      const std::filesystem::path ppm = folder / (std::string(m.name) + ".ppm"),
                                  pcx = folder / (std::string(m.name) + ".pcx"),
                                  png = folder / (std::string(m.name) + ".png");
      Made& made = made_[m.name];
      if (!Shell(reference::Command(std::string("convert -seed 5 -size ") + m.size +
                                        " plasma:fractal " + m.options + " {ppm}",
                                    {{"ppm", ppm}})) ||
          !Shell(reference::Command(m.make, {{"ppm", ppm}, {"pcx", pcx}})) ||
          !Shell(reference::Command(m.decode, {{"pcx", pcx}, {"png", png}}))) {
        continue;
      }
      made.pcx = ReadFile(pcx);
      made.decode = ReadPng(png);
    }
    std::filesystem::remove_all(folder);
  }
  static void TearDownTestSuite() { made_.clear(); }

  static inline std::map<std::string, Made> made_;
};

TEST_P(PcxMadeByOtherTools, MatchTheirDecode) {
  if (made_.empty()) GTEST_SKIP() << "no ImageMagick or netpbm";
  for (const MadePcx& m : kMadePcx) {
    const Made& made = made_[m.name];
    ASSERT_TRUE(made.decode.has_value()) << m.name << ": the tools failed";
    ASSERT_GT(made.pcx.size(), 65u) << m.name;
    ASSERT_EQ(made.pcx[65], m.planes) << m.name << ": the tool chose another kind";
    EXPECT_EQ(made.pcx.size() < 128 + 768, m.short_file) << m.name << ": " << made.pcx.size();
    std::string first;
    EXPECT_EQ(Differences(made.pcx, *made.decode, GetParam(), &first), 0)
        << m.name << " " << first;
  }
}
INSTANTIATE_TEST_SUITE_P(Screens, PcxMadeByOtherTools, ::testing::ValuesIn(kEveryScreen));

TEST_F(PcxReferenceTest, PublicFilesMatchTheAgreedReferenceDecode) {
  const std::filesystem::path corpus = VORN_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    const std::filesystem::path path = entry.path();
    if (path.extension() != ".pcx") continue;
    const auto reference = ReadPng(path.string() + ".ref.png");
    if (!reference) continue;  // the decoders did not agree on this one
    const std::vector<uint8_t> file = ReadFile(path);
    if (file.size() > 3 && file[3] != 8) {
      // Fewer bits per pixel and plane: refused with its message.
      Boot(pc::MachineConfig{});
      Mode(32);
      const LoadEnd end = Load(file);
      EXPECT_EQ(end.status, pc::kExitFailure) << path.filename();
      EXPECT_FALSE(end.echoed.empty() || end.echoed.front() != "Not an 8 bit image.") << path.filename();
      continue;
    }
    std::string first;
    EXPECT_EQ(Differences(file, *reference, ScreenCase{640, 32}, &first), 0)
        << path.lexically_relative(corpus) << " " << first;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace

}  // namespace vorn
