// The BMP, ICO and CUR reader: colour tables, row layout, clipping, icon choice, the failures
// and the bounds on what a file can claim.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "import/load_reason.h"
#include "import/loader.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

using bmp_test::Bitmap;
using bmp_test::BitmapParts;
using bmp_test::EndStatus;
using bmp_test::IconFile;
using bmp_test::IconImage;
using bmp_test::Rgb;
using bmp_test::TypeKeyAtFirstWait;

// The 8-bit tests below draw indices other than 0xEE (238), so a pixel that still reads 0xEE was
// not drawn as one of theirs.
constexpr int32_t kMarker8 = 0xEE;  // 8-bit screens before a load; others show grey 5A5A5A

// Colours that show a swapped channel or a shifted pixel.
const std::vector<Rgb> kColours = {{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF},
                                   {0x12, 0x34, 0x56}, {0xFE, 0xDC, 0xBA}, {0x80, 0x01, 0x7F},
                                   {0x0F, 0xF0, 0x3C}, {0xC3, 0x5A, 0xA5}};

// Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: {0x12, 0x34, 0x56} gives
// 0x123456. The transparency test uses this form for the key and for the pixels it reads back at
// 32 bits.
int32_t Packed(const Rgb& c) { return int32_t(c.r) << 16 | int32_t(c.g) << 8 | c.b; }

// A palette of `count` entries, entry i being kColours[i % 8] with its blue moved by i / 8.
std::vector<Rgb> Palette(size_t count) {
  // The base colours all differ in red or green, and the XOR gives repeats of one base different
  // blues, so 256 entries are 256 distinct 24-bit colours. Entry 9 is kColours[1] with blue 0x00 ^
  // 1, that is {0x00, 0xFF, 0x01}. A count of 16 gives the same entries as the first 16 of a count
  // of 256.
  std::vector<Rgb> palette;
  for (size_t i = 0; i < count; ++i) {
    Rgb c = kColours[i % kColours.size()];
    c.b = uint8_t(c.b ^ (i / kColours.size()));
    palette.push_back(c);
  }
  return palette;
}

// One file row of palette indices (1, 4 or 8 bits) or colours (24 bits), padded with 0xEE to
// `stride` bytes.
std::vector<uint8_t> Row(uint16_t bits, const std::vector<int>& pixels, size_t stride) {
  std::vector<uint8_t> row;
  if (bits == 24) {
    // For 24 bits the values pick from kColours, so they must be 0 to 7. The file stores a pixel
    // as blue, green, red.
    for (int p : pixels) {
      const Rgb& c = kColours[size_t(p)];
      row.insert(row.end(), {c.b, c.g, c.r});
    }
  } else {
    // The leftmost pixel takes the highest bits of its byte. With 4 bits the shifts are 4 then 0,
    // so {1, 2} becomes 0x12; with 1 bit they run from 7 down to 0, so {1, 0, 1, 0} becomes 0xA0.
    // Values are not masked, so one too large for `bits` would spill into its neighbour.
    const int per_byte = 8 / bits;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (i % size_t(per_byte) == 0) row.push_back(0);
      const int shift = 8 - bits * int(i % size_t(per_byte) + 1);
      row.back() = uint8_t(row.back() | pixels[i] << shift);
    }
  }
  // The resize below would silently cut a row longer than `stride`, so a wrong stride in a test
  // has to be reported here first.
  EXPECT_LE(row.size(), stride);
  row.resize(stride, 0xEE);
  return row;
}

class BmpTest : public MachineTest {
 protected:
  // Puts the screen in a known state and must run before Load, because the tests tell drawn pixels
  // from untouched ones by comparing them with marker_.
  void SetMode(int16_t depth) {
    int16_t width = 320, height = 200, wanted = depth;
    SetModeBySize(width, height, wanted);
    ASSERT_EQ(wanted, depth);
    // A palette screen holds indices, so the marker there is a bare index; on the other depths the
    // grey has to be turned into the screen's own colour form, or GetPixel would not give it back.
    marker_ = depth == 8 ? kMarker8 : RgbToColour(0x5A, 0x5A, 0x5A);
    ClearScreen(marker_);
  }
  // Loads `bytes` under `name` at (x, y); returns the end status when the load ended the
  // program.
  std::optional<int> Load(const std::string& file, const std::vector<uint8_t>& bytes, int16_t x = 0,
                          int16_t y = 0) {
    // The file is put in the machine's memory before the load opens it by name. std::nullopt means
    // that LoadImage came back to its caller, whether or not it drew; tests that care about the
    // difference also look at the pixels or at LoadReason().
    pc::AddMemoryFile(file, bytes);
    std::string name = file;
    return EndStatus([&] { LoadImage(name, x, y); });
  }
  // The screen's colour form of an 8-bit red, green, blue.
  static int32_t Colour(const Rgb& c) { return PixelToColour(RgbToPixel(c.r, c.g, c.b)); }
  // What GetPixel gives for an untouched pixel. It has its real value after SetMode has run, and
  // changes with the depth.
  int32_t marker_ = 0;
};

TEST_F(BmpTest, EightBitBitmapOnPaletteScreenLoadsTheDacAndDrawsIndices) {
  SetMode(8);
  BitmapParts parts;
  parts.width = 3, parts.height = 2, parts.bits = 8;
  parts.palette = Palette(256);
  // Bitmap rows are stored bottom-up, so the first row here lands at y = 1 and the second at y =
  // 0.
  parts.rows = {Row(8, {7, 8, 9}, 4), Row(8, {255, 0, 128}, 4)};  // bottom, top
  ASSERT_EQ(Load("P8.BMP", Bitmap(parts)), std::nullopt);

  const auto dac = machine().video().dac();
  // The DAC holds 6 bits a channel, three values an entry in the order red, green, blue, hence the
  // division by 4: 0xFF loads as 63.
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(dac[3 * i + 0], parts.palette[i].r / 4) << i;
    EXPECT_EQ(dac[3 * i + 1], parts.palette[i].g / 4) << i;
    EXPECT_EQ(dac[3 * i + 2], parts.palette[i].b / 4) << i;
  }
  const int expected[2][4] = {{255, 0, 128, kMarker8}, {7, 8, 9, kMarker8}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(int16_t(x), int16_t(y)), expected[y][x]);
  EXPECT_EQ(GetPixel(0, 2), kMarker8);
}

TEST_F(BmpTest, TableOf256EntriesIsReadWhateverClrUsedSaysAndRowsStartAtBfOffBits) {
  SetMode(8);
  BitmapParts parts;
  parts.width = 3, parts.height = 1, parts.bits = 8, parts.clr_used = 16;
  parts.palette = Palette(16);
  // The rows start right after 16 entries, while the reader still takes 256 from the table. The
  // four pixel bytes are therefore read twice: as entry 16, stored blue, green, red, and as
  // indices 3, 1 and 15 with a padding byte.
  parts.bfOffBits = 14 + 40 + 16 * 4;  // 118
  parts.rows = {{3, 1, 15, 0x40}};     // also the 17th colour entry: B 3, G 1, R 15
  ASSERT_EQ(Load("CLR.BMP", Bitmap(parts)), std::nullopt);

  const auto dac = machine().video().dac();
  EXPECT_EQ(dac[3 * 15 + 0], parts.palette[15].r / 4);
  // Red 15 / 4 is 3, while green 1 / 4 and blue 3 / 4 both round down to 0.
  EXPECT_EQ(dac[3 * 16 + 0], 15 / 4) << "entry 16 comes from the pixel bytes";
  EXPECT_EQ(dac[3 * 16 + 1], 1 / 4);
  EXPECT_EQ(dac[3 * 16 + 2], 3 / 4);
  EXPECT_EQ(GetPixel(0, 0), 3);
  EXPECT_EQ(GetPixel(1, 0), 1);
  EXPECT_EQ(GetPixel(2, 0), 15);
}

// Mended: the colour table follows the info header of whatever size, not offset 54.
class BmpHeaderSize : public BmpTest, public ::testing::WithParamInterface<uint32_t> {};

// The table starts at 14 + biSize, for example at 54 for a size of 40 and at 138 for 124. A reader
// that took offset 54 for all of them would read header bytes as colours in the larger sizes.
TEST_P(BmpHeaderSize, ColourTableIsReadRightAfterTheInfoHeader) {
  SetMode(32);
  for (uint16_t bits : {8, 4}) {
    BitmapParts parts;
    parts.width = 4, parts.height = 1, parts.bits = bits, parts.biSize = GetParam();
    parts.palette = Palette(bits == 8 ? 256 : 16);
    parts.rows = {Row(bits, {1, 2, 3, 12}, 4)};
    ASSERT_EQ(Load("HDR.BMP", Bitmap(parts), 0, int16_t(bits)), std::nullopt);
    for (int x = 0; x < 4; ++x) {
      const int index = std::vector<int>{1, 2, 3, 12}[size_t(x)];
      EXPECT_EQ(GetPixel(int16_t(x), int16_t(bits)), Colour(parts.palette[size_t(index)]))
          << "biSize " << GetParam() << ", " << bits << " bits, x " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpHeaderSize, ::testing::Values(40u, 52u, 108u, 124u));

// Mended: an OS/2 2.x info header of 16 to 39 bytes is followed by its colour table, and the
// fields it does not hold (biCompression among them) read as zero, on every screen. Entry 0
// of the table is not black: read as biCompression, it would refuse the file.
class BmpOs2Header : public BmpTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(BmpOs2Header, ColourTableFollowsTheShortHeaderAndAbsentFieldsReadAsZero) {
  const int16_t depth = GetParam();
  for (uint32_t size : {16u, 20u, 24u, 36u}) {
    for (uint16_t bits : {8, 4}) {
      // The 4-bit palette equals the first 16 entries of the 8-bit one, so DAC values left by the
      // previous case could make this one pass. Booting for each case keeps them apart.
      Boot(pc::MachineConfig{});
      SetMode(depth);
      BitmapParts parts;
      parts.width = 4, parts.height = 2, parts.bits = bits, parts.biSize = size;
      parts.palette = Palette(bits == 8 ? 256 : 16);
      parts.rows = {Row(bits, {5, 6, 7, 0}, 4), Row(bits, {1, 2, 3, 12}, 4)};  // bottom, top
      const std::string what = "biSize " + std::to_string(size) + ", " + std::to_string(bits) +
                               " bits, depth " + std::to_string(depth);
      ASSERT_EQ(Load("OS2.BMP", Bitmap(parts), 2, 1), std::nullopt) << what;
      const std::vector<int> rows[2] = {{1, 2, 3, 12}, {5, 6, 7, 0}};
      const auto dac = machine().video().dac();
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c) {
          const int index = rows[r][size_t(c)];
          const Rgb& entry = parts.palette[size_t(index)];
          // A palette screen gives back the index itself, the others the colour that the table
          // holds for it.
          EXPECT_EQ(GetPixel(int16_t(2 + c), int16_t(1 + r)), depth == 8 ? index : Colour(entry))
              << what << ", row " << r << ", column " << c;
          if (depth == 8) {
            EXPECT_EQ(dac[3 * size_t(index)], entry.r / 4) << what;
          }
        }
      }
      EXPECT_EQ(GetPixel(6, 1), marker_) << what;
      EXPECT_EQ(GetPixel(2, 3), marker_) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpOs2Header, ::testing::Values<int16_t>(8, 15, 16, 24, 32));

// Rows are padded to whole groups of 32 bits, so the stride is (bits * width + 31) / 32 * 4 in
// whole numbers. 24 bits at width 10 is 240 bits, or 30 bytes, padded to 32; 1 bit at width 33
// needs 5 bytes, padded to 8. The values are written out in the table so that the test does not
// repeat the reader's arithmetic.
struct StrideCase {
  uint16_t bits;
  int32_t width;
  size_t stride;  // bytes from one file row to the next
};
std::ostream& operator<<(std::ostream& out, const StrideCase& c) {
  return out << c.bits << " bits, width " << c.width;
}

class BmpStride : public BmpTest, public ::testing::WithParamInterface<StrideCase> {};

TEST_P(BmpStride, RowsArePaddedToFourBytesAndDrawnToTheImageWidth) {
  const StrideCase& c = GetParam();
  SetMode(32);
  std::vector<int> top, bottom;
  const int colours = c.bits == 1 ? 2 : 8;
  for (int i = 0; i < c.width; ++i) {
    // The two rows differ in every column: i * 3 + 1 and i * 5 + 2 are 2 * i + 1 apart, which is
    // odd and so never a multiple of 8 or 2. Swapped rows would fail across the whole width.
    top.push_back((i * 3 + 1) % colours);
    bottom.push_back((i * 5 + 2) % colours);
  }
  BitmapParts parts;
  parts.width = c.width, parts.height = 2, parts.bits = c.bits;
  if (c.bits != 24) parts.palette = Palette(c.bits == 8 ? 256 : c.bits == 4 ? 16 : 2);
  parts.rows = {Row(c.bits, bottom, c.stride), Row(c.bits, top, c.stride)};
  const std::vector<uint8_t> file = Bitmap(parts);
  // Checks the fixture before the reader: with 8 bits and width 5 the file is 14 + 40 + 1024 + 16
  // = 1094 bytes. A 24-bit file has no table, so that term is 0.
  ASSERT_EQ(file.size(), 14 + 40 + 4 * parts.palette.size() + 2 * c.stride);
  ASSERT_EQ(Load("STRIDE.BMP", file, 3, 1), std::nullopt);

  for (int row = 0; row < 2; ++row) {
    const std::vector<int>& pixels = row == 0 ? top : bottom;
    for (int i = 0; i < c.width; ++i) {
      const Rgb& expected = c.bits == 24 ? kColours[size_t(pixels[size_t(i)])]
                                         : parts.palette[size_t(pixels[size_t(i)])];
      EXPECT_EQ(GetPixel(int16_t(3 + i), int16_t(1 + row)), Colour(expected))
          << "row " << row << " column " << i;
    }
    // Nothing right of the image (mended for 1-bit rows: the last group is cut there).
    for (int i = c.width; i < c.width + 16; ++i)
      EXPECT_EQ(GetPixel(int16_t(3 + i), int16_t(1 + row)), marker_) << "column " << i;
    EXPECT_EQ(GetPixel(2, int16_t(1 + row)), marker_);
  }
  EXPECT_EQ(GetPixel(3, 0), marker_);
  EXPECT_EQ(GetPixel(3, 3), marker_);
}

// The 4-bit widths are odd and leave half a byte unused. The 1-bit widths end 4 pixels into a byte
// (20), 1 pixel into a byte (33) and on a byte boundary (16).
INSTANTIATE_TEST_SUITE_P(Table, BmpStride,
                         ::testing::Values(StrideCase{24, 10, 32}, StrideCase{24, 3, 12},
                                           StrideCase{8, 5, 8}, StrideCase{4, 7, 4},
                                           StrideCase{4, 9, 8}, StrideCase{1, 20, 4},
                                           StrideCase{1, 33, 8}, StrideCase{1, 16, 4}));

// Mended: a 1-bit image is drawn in its own two colours on every direct-colour screen, 24-bit
// included; on a palette screen in indices 0 and 15, leaving the DAC alone.
class BmpOneBit : public BmpTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(BmpOneBit, DrawsItsTwoColoursOnEveryScreen) {
  const int16_t depth = GetParam();
  SetMode(depth);
  const auto dac_before = machine().video().dac();
  BitmapParts parts;
  parts.width = 18, parts.height = 1, parts.bits = 1;
  parts.palette = {{0x20, 0x40, 0x80}, {0xF0, 0xE0, 0x10}};
  // Eighteen pixels pack into 0xB1, 0xD2 and 0xC0, with one padding byte after them. The last two
  // pixels sit alone in their byte, so drawing whole bytes would spill into column 18, and drawing
  // the whole 4-byte row would reach column 31.
  const std::vector<int> bits = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1};
  parts.rows = {Row(1, bits, 4)};
  ASSERT_EQ(Load("ONE.BMP", Bitmap(parts)), std::nullopt);
  for (size_t i = 0; i < bits.size(); ++i) {
    const int32_t expected =
        depth == 8 ? (bits[i] ? 15 : 0) : Colour(parts.palette[size_t(bits[i])]);
    EXPECT_EQ(GetPixel(int16_t(i), 0), expected) << "depth " << depth << " column " << i;
  }
  EXPECT_EQ(GetPixel(18, 0), marker_);
  EXPECT_EQ(GetPixel(31, 0), marker_);
  EXPECT_EQ(machine().video().dac(), dac_before);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpOneBit, ::testing::Values<int16_t>(8, 15, 16, 24, 32));

TEST_F(BmpTest, FourBitOnPaletteScreenDrawsIndicesAndLoadsSixteenEntries) {
  SetMode(8);
  BitmapParts parts;
  parts.width = 4, parts.height = 1, parts.bits = 4;
  parts.palette = Palette(16);
  // Packs to 0xF0, 0x94, so both halves of a byte are checked with large and small indices.
  parts.rows = {Row(4, {15, 0, 9, 4}, 4)};
  ASSERT_EQ(Load("P4.BMP", Bitmap(parts)), std::nullopt);
  EXPECT_EQ(GetPixel(0, 0), 15);
  EXPECT_EQ(GetPixel(1, 0), 0);
  EXPECT_EQ(GetPixel(2, 0), 9);
  EXPECT_EQ(GetPixel(3, 0), 4);
  const auto dac = machine().video().dac();
  EXPECT_EQ(dac[3 * 9 + 1], parts.palette[9].g / 4);
}

TEST_F(BmpTest, TrueColourOnPaletteScreenDrawsNothing) {
  SetMode(8);
  const auto dac_before = machine().video().dac();
  BitmapParts parts;
  parts.width = 10, parts.height = 2, parts.bits = 24;
  // Ten pixels of 3 bytes take 30 bytes, padded to 32. The load comes back normally and the reason
  // is the sole sign that the picture was not drawn.
  parts.rows = {Row(24, std::vector<int>(10, 4), 32), Row(24, std::vector<int>(10, 5), 32)};
  ASSERT_EQ(Load("T24.BMP", Bitmap(parts)), std::nullopt);
  EXPECT_EQ(LoadReason(),
            "a 24-bit bitmap on an 8-bit screen; 24-bit bitmaps are drawn on screens of 15, 16, "
            "24 and 32 bits");
  for (int x = 0; x < 10; ++x) EXPECT_EQ(GetPixel(int16_t(x), 0), kMarker8);
  EXPECT_EQ(machine().video().dac(), dac_before);
  // The next load that draws has nothing to say.
  parts.bits = 8, parts.palette = Palette(256);
  parts.rows = {Row(8, std::vector<int>(10, 4), 12), Row(8, std::vector<int>(10, 5), 12)};
  ASSERT_EQ(Load("P8.BMP", Bitmap(parts)), std::nullopt);
  EXPECT_EQ(GetPixel(0, 0), 5);
  EXPECT_EQ(LoadReason(), "");
}

// A 1 x 20 image whose row r (from the top) is colour r % 8 with its blue moved by r.
std::vector<uint8_t> TallBitmap() {
  BitmapParts parts;
  parts.width = 1, parts.height = 20, parts.bits = 8;
  parts.palette = Palette(256);
  // Counting down writes the bottom row first, as the file wants it, so that index r ends up r
  // lines below the top of the image.
  for (int r = 19; r >= 0; --r) parts.rows.push_back(Row(8, {r}, 4));
  return Bitmap(parts);
}

TEST_F(BmpTest, RowsAboveTheScreenAreSkipped) {
  SetMode(32);
  ASSERT_EQ(Load("TALL.BMP", TallBitmap(), 5, -10), std::nullopt);
  const std::vector<Rgb> palette = Palette(256);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(GetPixel(5, int16_t(y)), Colour(palette[size_t(10 + y)]));
  EXPECT_EQ(GetPixel(5, 10), marker_);
  EXPECT_EQ(GetPixel(5, 199), marker_);
}

TEST_F(BmpTest, RowsBelowTheScreenAreSkipped) {
  SetMode(32);
  const int16_t height = GetScreenHeight();
  // Five lines remain, so rows 0 to 4 are drawn and rows 5 to 19 fall past the last line.
  ASSERT_EQ(Load("TALL.BMP", TallBitmap(), 5, int16_t(height - 5)), std::nullopt);
  const std::vector<Rgb> palette = Palette(256);
  for (int r = 0; r < 5; ++r)
    EXPECT_EQ(GetPixel(5, int16_t(height - 5 + r)), Colour(palette[size_t(r)]));
  EXPECT_EQ(GetPixel(5, int16_t(height - 6)), marker_);
  EXPECT_EQ(GetPixel(5, 0), marker_) << "nothing wraps to the top";
}

TEST_F(BmpTest, PixelDataCutShortStillDrawsItsRows) {
  SetMode(32);
  BitmapParts parts;
  parts.width = 2, parts.height = 3, parts.bits = 24;
  parts.rows = {Row(24, {0, 1}, 8), Row(24, {2, 3}, 8), Row(24, {4, 5}, 8)};
  std::vector<uint8_t> file = Bitmap(parts);
  // Taking off 13 of the 24 row bytes leaves the 8 bytes of the bottom row and 3 of the middle
  // one, which is exactly one pixel, kColours[2]. The missing pixels come out as 0, which differs
  // from the grey marker, so they were drawn and not skipped.
  file.resize(file.size() - 8 - 5);  // the top row is gone, the middle one keeps 3 bytes
  ASSERT_EQ(Load("CUT.BMP", file), std::nullopt);
  EXPECT_EQ(GetPixel(0, 0), 0) << "a row past the end leaves the zero-filled buffer";
  EXPECT_EQ(GetPixel(1, 0), 0);
  EXPECT_EQ(GetPixel(0, 1), Colour(kColours[2]));
  EXPECT_EQ(GetPixel(1, 1), 0);
  EXPECT_EQ(GetPixel(0, 2), Colour(kColours[0]));
  EXPECT_EQ(GetPixel(1, 2), Colour(kColours[1]));
}

struct SilentCase {
  const char* what;
  uint16_t bits;
  int32_t width, height;
  const char* reason;  // what the reader says of it
};
std::ostream& operator<<(std::ostream& out, const SilentCase& c) { return out << c.what; }

class BmpSilent : public BmpTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(BmpSilent, VariantsThatAreNotDrawnReturnQuietly) {
  const SilentCase& c = GetParam();
  SetMode(32);
  BitmapParts parts;
  parts.width = c.width, parts.height = c.height, parts.bits = c.bits;
  // The same 64 bytes of rows go with each case, more than any of the drawable sizes would need,
  // so a case cannot be turned down for lack of data. Drawn as 24-bit colour they would be 777777,
  // which stands out from the marker.
  parts.rows.assign(4, std::vector<uint8_t>(16, 0x77));
  ASSERT_EQ(Load("SILENT.BMP", Bitmap(parts)), std::nullopt) << c.what;
  EXPECT_EQ(LoadReason(), c.reason) << c.what;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(int16_t(x), int16_t(y)), marker_) << c.what;
  // The early return has to close the file as well.
  EXPECT_EQ(pc::Pc().files().open_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BmpSilent,
    ::testing::Values(
        SilentCase{"16-bit", 16, 2, 2, "a 16-bit bitmap; bitmaps of 1, 4, 8 and 24 bits are drawn"},
        SilentCase{"32-bit", 32, 2, 2, "a 32-bit bitmap; bitmaps of 1, 4, 8 and 24 bits are drawn"},
        SilentCase{"top-down", 24, 2, -2,
                   "a top-down bitmap (negative height); only bottom-up ones are drawn"},
        SilentCase{"no rows", 24, 2, 0, "a bitmap of 2 x 0 pixels"},
        SilentCase{"no columns", 24, 0, 2, "a bitmap of 0 x 2 pixels"},
        SilentCase{"negative width", 8, -5, 2, "a bitmap of -5 x 2 pixels"},
        SilentCase{"2-bit", 2, 2, 2, "a 2-bit bitmap; bitmaps of 1, 4, 8 and 24 bits are drawn"}));

// A load that ends the program, in contrast to SilentCase, whose loads come back to the caller.
struct FatalCase {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* file;
  std::string reason;  // the reason the reader gives with the message
};
// Without this, gtest would print a failing case as the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const FatalCase& c) { return out << c.what; }

class BmpFatal : public BmpTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(BmpFatal, EndsWithUnknownType) {
  const FatalCase& c = GetParam();
  host::HeadlessFrontend frontend(machine());
  // The key has to be arranged before Load, because the test gets no control back until the load
  // has ended the program.
  TypeKeyAtFirstWait(frontend);
  SetMode(32);
  EXPECT_EQ(Load(c.file, c.bytes), pc::kExitFailure) << c.what;
  EXPECT_EQ(frontend.echoed(), std::vector<std::string>{"Unknown type."}) << c.what;
  EXPECT_EQ(LoadReason(), c.reason) << c.what;
  // 0x03 is the 80 x 25 text mode: the graphics screen has to be gone for the message to be read.
  EXPECT_EQ(machine().video().current_mode(), 0x03);
  EXPECT_EQ(pc::Pc().files().open_count(), 0);
}

BitmapParts Plain24(int32_t width, int32_t height) {
  BitmapParts parts;
  parts.width = width, parts.height = height, parts.bits = 24;
  // One 12-byte row is stored whatever size is claimed, so a header can announce 3000000 x 2000000
  // pixels in a file of a few dozen bytes. A test that checks the drawn picture needs rows that
  // match its size: 12 bytes are right for 3 x 1, but 2 x 2 would take 16.
  parts.rows = {std::vector<uint8_t>(12, 0x11)};
  return parts;
}

std::vector<uint8_t> Rle8() {
  BitmapParts parts = Plain24(2, 2);
  parts.bits = 8, parts.compression = 1;
  return Bitmap(parts);
}
std::vector<uint8_t> BitFields() {
  BitmapParts parts = Plain24(2, 2);
  // A plain 32-bit bitmap returns quietly in BmpSilent, while this one must end the program with a
  // reason about its compression. The compression therefore has to be judged before the bit count.
  parts.bits = 32, parts.compression = 3;
  return Bitmap(parts);
}
std::vector<uint8_t> Signed(char first, char second) {
  std::vector<uint8_t> file = Bitmap(Plain24(2, 2));
  // The rest stays a valid bitmap, so the two signature bytes alone decide the refusal.
  file[0] = uint8_t(first), file[1] = uint8_t(second);
  return file;
}
// The header size matters because one number has two meanings: compression 4 is a JPEG behind a
// 40-byte header, but RLE24 behind the 64-byte OS/2 one.
std::vector<uint8_t> Compressed(uint32_t compression, uint32_t biSize = 40) {
  BitmapParts parts = Plain24(2, 2);
  parts.compression = compression, parts.biSize = biSize;
  return Bitmap(parts);
}
// An OS/2 1.x bitmap: a 12-byte BITMAPCOREHEADER (16-bit width and height), a table of
// 3-byte entries, then the rows.
std::vector<uint8_t> Os2Core() {
  bmp_test::Bytes file;
  // 0x4D42 is written low byte first and so gives "BM". The rows start at 14 + 12 + 6 = 32, and
  // the whole file is 36 bytes.
  file.u16(0x4D42).u32(14 + 12 + 6 + 4).u16(0).u16(0).u32(14 + 12 + 6);  // file header
  file.u32(12).u16(2).u16(1).u16(1).u16(1);  // bcSize, bcWidth, bcHeight, bcPlanes, bcBitCount
  file.raw({0, 0, 0, 0xFF, 0xFF, 0xFF});    // two RGBTRIPLE entries
  file.raw({0x80, 0, 0, 0});                 // one row
  return file.data;
}
std::vector<uint8_t> Directory(uint16_t type, uint16_t count) {
  bmp_test::Bytes file;
  // The file is 6 + 16 = 22 bytes whatever `count` says, so a count of 40000 is a claim with a
  // single entry behind it.
  file.u16(0).u16(type).u16(count);  // idReserved, idType, idCount
  file.fill(16, 0);                  // one IconDirEntry, all zero
  return file.data;
}

// Shared ending of the reasons for refused compressions; the test compares whole strings, so a
// change in the reader's wording has to be made here too.
const std::string kUncompressed = "; the readers draw uncompressed bitmaps of 1, 4, 8 and 24 bits";

// The extension goes with the data: icon and cursor directories are named .ICO or .CUR, bitmaps
// .BMP, and the empty file is tried under both kinds of name. The sizes and the image count of
// 40000 lie above the limit of 32767 named in the reasons. The byte 0x89 is expected as the
// escaped text \x89.
INSTANTIATE_TEST_SUITE_P(
    Table, BmpFatal,
    ::testing::Values(
        FatalCase{"RLE8", Rle8(), "RLE.BMP", "an RLE8-compressed bitmap" + kUncompressed},
        FatalCase{"RLE4", Compressed(2), "RLE4.BMP", "an RLE4-compressed bitmap" + kUncompressed},
        FatalCase{"bit fields", BitFields(), "BF.BMP", "a bit-field bitmap" + kUncompressed},
        FatalCase{"JPEG", Compressed(4), "JPEG.BMP", "a JPEG inside a bitmap" + kUncompressed},
        FatalCase{"PNG", Compressed(5), "PNG.BMP", "a PNG inside a bitmap" + kUncompressed},
        FatalCase{"OS/2 2.x RLE24", Compressed(4, 64), "RLE24.BMP",
                  "an RLE24-compressed OS/2 bitmap" + kUncompressed},
        FatalCase{"compression 9", Compressed(9), "C9.BMP",
                  "a bitmap of compression 9" + kUncompressed},
        FatalCase{"type BA", Signed('B', 'A'), "BA.BMP",
                  "an OS/2 bitmap array (\"BA\"); the readers draw single bitmaps, which start "
                  "with \"BM\""},
        FatalCase{"type PNG", Signed('\x89', 'P'), "SIG.BMP",
                  "the file starts with \"\\x89P\", where a bitmap starts with \"BM\""},
        FatalCase{"OS/2 1.x", Os2Core(), "CORE.BMP",
                  "an OS/2 1.x bitmap (a 12-byte header); the readers draw bitmaps whose info "
                  "header holds 16 bytes or more"},
        FatalCase{"empty file", {}, "EMPTY.BMP", "the file is empty"},
        FatalCase{"one byte", {'B'}, "SHORT.BMP", "the file holds 1 byte, too few for a bitmap"},
        // Mended: sizes a file can claim are bounded before any allocation.
        FatalCase{"width 40000", Bitmap(Plain24(40000, 1)), "WIDE.BMP",
                  "a bitmap of 40000 x 1 pixels; the readers draw up to 32767 x 32767"},
        FatalCase{"height 40000", Bitmap(Plain24(1, 40000)), "HIGH.BMP",
                  "a bitmap of 1 x 40000 pixels; the readers draw up to 32767 x 32767"},
        FatalCase{"width 2^31-1", Bitmap(Plain24(0x7FFFFFFF, 1)), "HUGE.BMP",
                  "a bitmap of 2147483647 x 1 pixels; the readers draw up to 32767 x 32767"},
        FatalCase{"3000000 x 2000000", Bitmap(Plain24(3000000, 2000000)), "CLAIM.BMP",
                  "a bitmap of 3000000 x 2000000 pixels; the readers draw up to 32767 x 32767"},
        FatalCase{"icon type 0", Directory(0, 1), "T0.ICO",
                  "an icon directory of type 0; icons are of type 1 and cursors of type 2"},
        FatalCase{"icon type 3", Directory(3, 1), "T3.CUR",
                  "an icon directory of type 3; icons are of type 1 and cursors of type 2"},
        FatalCase{"empty icon file", {}, "EMPTY.ICO", "the file is empty"},
        FatalCase{"idCount 0", Directory(1, 0), "N0.ICO", "an icon directory that lists no images"},
        FatalCase{"idCount 40000", Directory(2, 40000), "NBIG.ICO",
                  "a cursor directory that lists 40000 images; up to 32767 are read"}));

// An icon image of `width` x `rows.size()` pixels whose mask rows are 0xFF.
IconImage Image(uint16_t bits, int32_t width, std::vector<std::vector<uint8_t>> rows) {
  IconImage image;
  image.bits = bits;
  image.width = width;
  // The height must be taken before `rows` is moved away below. Rows are given bottom first, as in
  // a bitmap.
  image.height = int32_t(rows.size());
  if (bits <= 8) image.palette = Palette(size_t(1) << bits);
  image.rows = std::move(rows);
  // A mask row has 1 bit a pixel, padded to 4 bytes, which is enough for widths up to 32. Its 0xFF
  // bytes would show up as pixels if the reader took them for picture rows.
  image.tail.assign(4 * size_t(image.height), 0xFF);
  return image;
}

TEST_F(BmpTest, IconPrefersTheEightBitImageAndDrawsItAtItsOwnHeight) {
  SetMode(32);
  // A 4-bit image listed first, an 8-bit one second, a 1-bit one third.
  const IconImage four = Image(4, 4, {Row(4, {1, 1, 1, 1}, 4), Row(4, {2, 2, 2, 2}, 4)});
  // The 8-bit image stands between the others, so neither the first nor the last entry would pass
  // for the right choice. In the icon format the header height counts picture and mask together,
  // so these 2 rows are announced as 4 and the reader must draw half of that.
  const IconImage eight = Image(8, 4, {Row(8, {3, 4, 5, 6}, 4), Row(8, {7, 8, 9, 10}, 4)});
  const IconImage one = Image(1, 4, {Row(1, {1, 0, 1, 0}, 4), Row(1, {0, 1, 0, 1}, 4)});
  ASSERT_EQ(Load("PICK.ICO", IconFile(1, {four, eight, one}), 2, 3), std::nullopt);

  const std::vector<int> top = {7, 8, 9, 10}, bottom = {3, 4, 5, 6};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(GetPixel(int16_t(2 + x), 3), Colour(eight.palette[size_t(top[size_t(x)])]));
    EXPECT_EQ(GetPixel(int16_t(2 + x), 4), Colour(eight.palette[size_t(bottom[size_t(x)])]));
    // Mended: no rows of mask bytes below the picture.
    EXPECT_EQ(GetPixel(int16_t(2 + x), 5), marker_);
    EXPECT_EQ(GetPixel(int16_t(2 + x), 6), marker_);
    EXPECT_EQ(GetPixel(int16_t(2 + x), 2), marker_);
  }
}

TEST_F(BmpTest, IconFallsBackToFourBitsThenOneBit) {
  SetMode(32);
  const IconImage four = Image(4, 2, {Row(4, {3, 12}, 4)});
  const IconImage one = Image(1, 2, {Row(1, {0, 1}, 4)});
  const IconImage rgb = Image(24, 2, {Row(24, {5, 5}, 8)});
  // The 4-bit image comes last and still wins over the 1-bit one, and the 24-bit image is passed
  // over. The second load leaves just the 1-bit image to fall back to, this time in a cursor file.
  ASSERT_EQ(Load("F4.ICO", IconFile(1, {one, rgb, four})), std::nullopt);
  EXPECT_EQ(GetPixel(0, 0), Colour(four.palette[3]));
  EXPECT_EQ(GetPixel(1, 0), Colour(four.palette[12]));

  // Mended: a 1-bit icon's two colours are read, its rows follow them.
  ASSERT_EQ(Load("F1.CUR", IconFile(2, {rgb, one})), std::nullopt);
  // This load covers the same pixels as the one before, but red and green are not the colours
  // which that one left, so the check cannot pass on old pixels.
  EXPECT_EQ(GetPixel(0, 0), Colour(one.palette[0]));
  EXPECT_EQ(GetPixel(1, 0), Colour(one.palette[1]));
  EXPECT_EQ(GetPixel(0, 1), marker_);
  EXPECT_EQ(GetPixel(2, 0), marker_);
}

TEST_F(BmpTest, IconWithoutPaletteImageReturnsQuietly) {
  SetMode(32);
  const IconImage rgb = Image(24, 2, {Row(24, {5, 6}, 8)});
  ASSERT_EQ(Load("RGB.ICO", IconFile(1, {rgb})), std::nullopt);
  EXPECT_EQ(LoadReason(),
            "an icon of one 24-bit image; icons and cursors are drawn from an 8-, 4- or 1-bit "
            "image");
  EXPECT_EQ(GetPixel(0, 0), marker_);
  EXPECT_EQ(pc::Pc().files().open_count(), 0);
}

TEST_F(BmpTest, IconEntriesPointingOutsideTheFileDrawNothing) {
  SetMode(32);
  bmp_test::Bytes file;
  file.u16(0).u16(1).u16(2);  // idReserved, idType 1, idCount 2
  // The file is 6 + 2 * 16 = 38 bytes long. Adding a 40-byte header to 0xFFFFFFF0 in 32 bits wraps
  // round to 24, which looks like a place inside the file, and 0x7FFFFFFF turns negative in signed
  // arithmetic as soon as anything is added.
  for (uint32_t offset : {0xFFFFFFF0u, 0x7FFFFFFFu}) {
    file.fill(12, 0);  // bWidth .. dwBytesInRes
    file.u32(offset);  // dwImageOffset, far past the end
  }
  ASSERT_EQ(Load("FAR.ICO", file.data), std::nullopt);
  EXPECT_EQ(GetPixel(0, 0), marker_);
}

TEST_F(BmpTest, HeaderClaimsPastTheEndReadNothingAndCrashNothing) {
  SetMode(32);
  // biSize far past the end: the colour table reads as zeros, so the indices draw black.
  BitmapParts huge_header;
  huge_header.width = 2, huge_header.height = 1, huge_header.bits = 8;
  huge_header.rows = {{1, 2, 0, 0}};
  std::vector<uint8_t> file = Bitmap(huge_header);
  // biSize sits right after the 14-byte file header, low byte first. The rows are still found,
  // through bfOffBits, so the pixels are drawn but their colours are all zero.
  file[14] = 0xF0, file[15] = file[16] = file[17] = 0xFF;  // biSize 0xFFFFFFF0
  ASSERT_EQ(Load("BIGHDR.BMP", file), std::nullopt);
  EXPECT_EQ(GetPixel(0, 0), Colour({0, 0, 0}));
  EXPECT_EQ(GetPixel(2, 0), marker_);

  // bfOffBits far past the end: the rows are drawn from the zero-filled buffer.
  BitmapParts far_rows = Plain24(2, 2);
  far_rows.bfOffBits = 0xFFFFFFFF;
  ASSERT_EQ(Load("FAROFF.BMP", Bitmap(far_rows), 0, 5), std::nullopt);
  EXPECT_EQ(GetPixel(0, 5), 0);
  EXPECT_EQ(GetPixel(1, 6), 0);
  EXPECT_EQ(GetPixel(2, 5), marker_);
}

TEST_F(BmpTest, TransparencyKeySetEarlierAlsoAffectsBitmapRows) {
  SetMode(32);
  // The key equals the middle pixel of the row below, 0x00FF00, so that pixel is left out and the
  // marker shows through while its neighbours are drawn.
  SetTransparentColour(Packed(kColours[1]));
  BitmapParts parts = Plain24(3, 1);
  parts.rows = {Row(24, {0, 1, 2}, 12)};
  ASSERT_EQ(Load("KEY.BMP", Bitmap(parts)), std::nullopt);
  EXPECT_EQ(GetPixel(0, 0), Packed(kColours[0]));
  EXPECT_EQ(GetPixel(1, 0), marker_);
  EXPECT_EQ(GetPixel(2, 0), Packed(kColours[2]));
  EXPECT_EQ(Screen.TransparentColour, Packed(kColours[1])) << "the key is left as it was";
}

}  // namespace

}  // namespace vorn
