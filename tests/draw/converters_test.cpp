// The row converters in every depth, RotateWord and ColourToRgb.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "draw/scan_line.h"
#include "draw_fixture.h"

namespace vorn {

namespace {

using Bytes = std::vector<uint8_t>;

class ConverterTest : public DrawTest {};

// ---------------------------------------------------------------- ConvertRow24

struct Row24Case {
  int bits;
  Bytes expected;  // the destination after converting 3 of the 4 source pixels
};

void PrintTo(const Row24Case& c, std::ostream* os) { *os << c.bits << " bpp"; }

class ConvertRow24Depths : public ConverterTest,
                           public ::testing::WithParamInterface<Row24Case> {};

TEST_P(ConvertRow24Depths, WritesThePixelValuesOfTheDepth) {
  SetMode(GetParam().bits);
  const Bytes source = {
      0xFF, 0xFF, 0xFF,  // pixel 0: blue, green, red = white
      0x08, 0x04, 0x08,  // pixel 1: (B, G, R) = (8, 4, 8)
      0x12, 0x34, 0x56,  // pixel 2
      0x01, 0x02, 0x03,  // pixel 3: beyond the count
  };
  Bytes destination(20, 0xEE);
  ConvertRow24(destination, source, 3);
  EXPECT_EQ(destination, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDepth, ConvertRow24Depths,
    ::testing::Values(
        Row24Case{32, {0xFF, 0xFF, 0xFF, 0x00, 0x08, 0x04, 0x08, 0x00, 0x12, 0x34, 0x56, 0x00,
                       0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        Row24Case{24, {0xFF, 0xFF, 0xFF, 0x08, 0x04, 0x08, 0x12, 0x34, 0x56, 0xEE, 0xEE, 0xEE,
                       0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        // 5-6-5: 0xFFFF, 0x0821, (0x56 >> 3) << 11 | (0x34 >> 2) << 5 | 0x12 >> 3 = 0x51A2.
        Row24Case{16, {0xFF, 0xFF, 0x21, 0x08, 0xA2, 0x51, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                       0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        // 5-5-5: 0x7FFF, 0x0401, (0x56 >> 3) << 10 | (0x34 >> 3) << 5 | 0x12 >> 3 = 0x28C2.
        Row24Case{15, {0xFF, 0x7F, 0x01, 0x04, 0xC2, 0x28, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                       0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        Row24Case{8, Bytes(20, 0xEE)}),
    [](const auto& info) { return std::to_string(info.param.bits) + "bpp"; });

// A longer row at 32 bits: every pixel keeps its own blue, green and red, in groups of four
// and in the pixels left over.
TEST_F(ConverterTest, Row24LongRowAt32Bits) {
  SetMode(32);
  Bytes source(3 * 11);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(0x10 + i);
  Bytes destination(4 * 12, 0xEE);
  ConvertRow24(destination, source, 11);
  for (size_t p = 0; p < 11; ++p) {
    EXPECT_EQ(destination[4 * p + 0], source[3 * p + 0]) << p;
    EXPECT_EQ(destination[4 * p + 1], source[3 * p + 1]) << p;
    EXPECT_EQ(destination[4 * p + 2], source[3 * p + 2]) << p;
    EXPECT_EQ(destination[4 * p + 3], 0) << p;
  }
  EXPECT_EQ(Bytes(destination.begin() + 44, destination.end()), Bytes(4, 0xEE));
}

TEST_F(ConverterTest, Row24GreyAt15Bits) {
  SetMode(15);
  Bytes destination(2);
  ConvertRow24(destination, Bytes{8, 8, 8}, 1);
  EXPECT_EQ(destination, (Bytes{0x21, 0x04}));  // 0x0421
}

// ---------------------------------------------------------------- ConvertRow8 and ConvertRow4

// Entry i of a 256-entry table: four different bytes that name the index.
std::vector<uint32_t> Table() {
  std::vector<uint32_t> t(256);
  for (uint32_t i = 0; i < 256; ++i) t[i] = 0xC0000000u | (i << 16) | ((i ^ 0x5A) << 8) | (255 - i);
  return t;
}

// Entry i written in `width` bytes, lowest first.
Bytes Entry(uint32_t i, int width) {
  const uint32_t v = Table()[i];
  Bytes out;
  for (int k = 0; k < width; ++k) out.push_back(uint8_t(v >> (8 * k)));
  return out;
}

Bytes Entries(std::initializer_list<uint32_t> indices, int width, size_t total) {
  Bytes out;
  for (uint32_t i : indices) {
    const Bytes e = Entry(i, width);
    out.insert(out.end(), e.begin(), e.end());
  }
  out.resize(total, 0xEE);
  return out;
}

class TableConverters : public ConverterTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { SetMode(GetParam()); }
  // Bytes a converter writes per pixel in this depth: 4, 3 or 2.
  int width() const { return GetParam() == 32 ? 4 : GetParam() == 24 ? 3 : 2; }
};

INSTANTIATE_TEST_SUITE_P(DirectColour, TableConverters, ::testing::Values(15, 16, 24, 32),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

TEST_P(TableConverters, Row8LooksEveryIndexUp) {
  Bytes destination(24, 0xEE);
  ConvertRow8(Table(), destination, Bytes{0, 1, 255, 7, 9}, 4);
  EXPECT_EQ(destination, Entries({0, 1, 255, 7}, width(), 24));
}

// Rows long enough for the lanes: every index, in an order no run of lanes repeats, and the
// row's last pixels past the last whole step.
TEST_P(TableConverters, Row8LooksEveryIndexUpInLongRows) {
  Bytes source;
  std::vector<uint32_t> indices;
  for (uint32_t i = 0; i < 333; ++i) {
    source.push_back(uint8_t(i * 7 + (i >> 8)));
    indices.push_back(source.back());
  }
  Bytes destination(333 * 4 + 8, 0xEE);
  ConvertRow8(Table(), destination, source, 333);
  Bytes want;
  for (uint32_t i : indices) {
    const Bytes e = Entry(i, width());
    want.insert(want.end(), e.begin(), e.end());
  }
  want.resize(destination.size(), 0xEE);
  EXPECT_EQ(destination, want);
}

TEST_P(TableConverters, Row4TakesTheHighNibbleFirst) {
  const Bytes source = {0x12, 0x34, 0x5F};
  Bytes destination(28, 0xEE);
  ConvertRow4(Table(), destination, source, 6);
  EXPECT_EQ(destination, Entries({1, 2, 3, 4, 5, 15}, width(), 28));
}

// An odd count keeps its last pixel: the high nibble of the next byte.
TEST_P(TableConverters, Row4OddCountConvertsTheLastPixel) {
  const Bytes source = {0x12, 0x34, 0x5F};
  Bytes destination(28, 0xEE);
  ConvertRow4(Table(), destination, source, 5);
  EXPECT_EQ(destination, Entries({1, 2, 3, 4, 5}, width(), 28));

  Bytes one(8, 0xEE);
  ConvertRow4(Table(), one, source, 1);
  EXPECT_EQ(one, Entries({1}, width(), 8));
}

TEST_P(TableConverters, ShortTablesAreEnoughForTheIndicesTheyHold) {
  const std::vector<uint32_t> table = Table();
  const std::vector<uint32_t> sixteen(table.begin(), table.begin() + 16);
  Bytes destination(8, 0xEE);
  ConvertRow4(sixteen, destination, Bytes{0xF0}, 2);
  EXPECT_EQ(destination, Entries({15, 0}, width(), 8));
  ConvertRow8(sixteen, destination, Bytes{3, 15}, 2);
  EXPECT_EQ(destination, Entries({3, 15}, width(), 8));
}

// On a palette screen ConvertRow4 writes the indices themselves and reads no table; the other
// two converters write nothing.
TEST_F(ConverterTest, PaletteScreen) {
  SetMode(8);
  Bytes destination(8, 0xEE);
  ConvertRow4({}, destination, Bytes{0x12, 0x34, 0x5F}, 5);
  EXPECT_EQ(destination, (Bytes{1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE}));
  Bytes untouched(8, 0xEE);
  ConvertRow8(Table(), untouched, Bytes{1, 2, 3}, 3);
  ConvertRow24(untouched, Bytes{1, 2, 3, 4, 5, 6}, 2);
  EXPECT_EQ(untouched, Bytes(8, 0xEE));
}

// ---------------------------------------------------------------- counts with their buffers

TEST_P(TableConverters, CountBeyondABufferConvertsNothing) {
  const Bytes before(16, 0xEE);
  Bytes destination = before;
  const std::vector<uint32_t> table = Table();
  ConvertRow24(destination, Bytes(8, 1), 3);           // 3 pixels need 9 source bytes
  ConvertRow8(table, destination, Bytes{1, 2}, 3);     // 3 indices, 2 bytes
  ConvertRow4(table, destination, Bytes{0x12, 0x34}, 5);  // 5 pixels need 3 bytes
  ConvertRow8(table, std::span<uint8_t>(destination.data(), size_t(2 * width() - 1)),
              Bytes{1, 2}, 2);                         // 2 pixels do not fit
  ConvertRow4(table, std::span<uint8_t>(destination.data(), size_t(width() - 1)), Bytes{0x12},
              1);
  ConvertRow24(std::span<uint8_t>(destination.data(), size_t(width())), Bytes(6, 1), 2);
  ConvertRow8(std::span<const uint32_t>(table.data(), 3), destination, Bytes{1, 3}, 2);
  ConvertRow4(std::span<const uint32_t>(table.data(), 4), destination, Bytes{0x12, 0x4F}, 3);
  ConvertRow8(table, destination, Bytes{1, 2}, -1);
  ConvertRow4(table, destination, Bytes{0x12}, 0);
  EXPECT_EQ(destination, before);
}

// ---------------------------------------------------------------- RotateWord, ColourToRgb

TEST(RotateWordTest, RotatesLeftByNModulo16) {
  struct Case {
    uint16_t value;
    int16_t n;
    uint16_t expected;
  };
  const Case cases[] = {
      {0x1234, 8, 0x3412},   // the two bytes exchanged
      {0x8001, 1, 0x0003},   // bit 15 comes back at bit 0
      {0xBEEF, 16, 0xBEEF},  // a whole turn
      {0xBEEF, 0, 0xBEEF},
      {0x0001, 15, 0x8000},
      {0x0001, 17, 0x0002},  // 17 mod 16
      {0x0001, -1, 0x8000},  // -1 mod 16 = 15
  };
  for (const Case& c : cases)
    EXPECT_EQ(RotateWord(c.value, c.n), c.expected) << std::hex << c.value << " by " << c.n;
}

struct RgbCase {
  int bits;
  int32_t colour;
  int16_t red, green, blue;
};

void PrintTo(const RgbCase& c, std::ostream* os) {
  *os << c.bits << " bpp, colour " << std::hex << c.colour;
}

class ColourToRgbDepths : public ConverterTest, public ::testing::WithParamInterface<RgbCase> {};

TEST_P(ColourToRgbDepths, WidensTheChannelsToEightBits) {
  const RgbCase& c = GetParam();
  SetMode(c.bits);
  int16_t r = -1, g = -1, b = -1;
  ColourToRgb(c.colour, r, g, b);
  EXPECT_EQ(r, c.red);
  EXPECT_EQ(g, c.green);
  EXPECT_EQ(b, c.blue);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ColourToRgbDepths,
    ::testing::Values(RgbCase{16, 0x1F3F1F, 248, 252, 248},
                      RgbCase{15, 0x1F1F1F, 248, 248, 248},
                      // Red 0x3F at 15 bits: the bit shifted past bit 7 is lost.
                      RgbCase{15, 0x3F0102, 0xF8, 8, 16},
                      RgbCase{16, 0x014102, 8, 4, 16},
                      RgbCase{24, int32_t(0xAA123456), 0x12, 0x34, 0x56},
                      RgbCase{32, int32_t(0xAA123456), 0x12, 0x34, 0x56},
                      RgbCase{8, 0x123456, 0x12, 0x34, 0x56}),
    [](const auto& info) {
      return std::to_string(info.param.bits) + "bpp_" + std::to_string(info.index);
    });

}  // namespace

}  // namespace vorn
