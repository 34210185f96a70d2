// The GIF reader on small files built byte by byte: the record, the background, the
// extensions, the block rules, the LZW codes, interlacing and the images it stops on.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "import/gif_reader.h"
#include "import/load_reason.h"
#include "import/loader.h"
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

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Colour-table entry i: each index has its own colour, none of them black.
std::array<uint8_t, 3> Entry(int i) {
  return {uint8_t(i * 7 + 3), uint8_t(i * 13 + 5), uint8_t(255 - i * 3)};
}
int32_t Colour32(int i) {
  const auto e = Entry(i);
  return e[0] << 16 | e[1] << 8 | e[2];
}

Bytes Header(int width, int height, uint8_t packed, uint8_t background) {
  return {'G', 'I', 'F', '8', '9', 'a',          // Signature and Version
          uint8_t(width), uint8_t(width >> 8),    // Logical Screen Width
          uint8_t(height), uint8_t(height >> 8),  // Logical Screen Height
          packed,                                 // bit 7 global table, bits 0-2 its size
          background,                             // Background Color Index
          0};                                     // Pixel Aspect Ratio
}

// Entries `first` to `first + count - 1`, each red, green, blue.
Bytes ColourEntries(int first, int count) {
  Bytes table;
  table.reserve(size_t(count) * 3);
  for (int i = first; i < first + count; ++i) {
    for (uint8_t channel : Entry(i)) table.push_back(channel);
  }
  return table;
}
Bytes ColourTable(int entries) { return ColourEntries(0, entries); }

Bytes ImageDescriptor(int left, int top, int width, int height, uint8_t packed) {
  return {0x2C,                                   // Image Separator
          uint8_t(left), uint8_t(left >> 8),      // Image Left Position
          uint8_t(top), uint8_t(top >> 8),        // Image Top Position
          uint8_t(width), uint8_t(width >> 8),    // Image Width
          uint8_t(height), uint8_t(height >> 8),  // Image Height
          packed};                                // bit 7 local table, bit 6 interlaced
}

Bytes GraphicControl(uint8_t packed, uint8_t index) {
  return {0x21, 0xF9,  // Extension Introducer, Graphic Control Label
          4,           // Block Size
          packed,      // bit 0 Transparent Color Flag
          0, 0,        // Delay Time
          index,       // Transparent Color Index
          0};          // Block Terminator
}

// LZW codes (value, width in bits) packed least significant bit first.
Bytes PackCodes(std::initializer_list<std::pair<int, int>> codes) {
  Bytes bytes;
  uint32_t accumulator = 0;
  int bits = 0;
  for (const auto& [code, width] : codes) {
    accumulator |= uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.push_back(uint8_t(accumulator));
      accumulator >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) bytes.push_back(uint8_t(accumulator));
  return bytes;
}

// The LZW Minimum Code Size byte, the data in sub-blocks of up to 255 bytes, the terminator.
Bytes ImageData(int minimum_code_size, const Bytes& data) {
  Bytes out = {uint8_t(minimum_code_size)};
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
  }
  out.push_back(0);
  return out;
}

// Every index as one code: a clear code, then the indices at the widths the decoder grows
// to, and the end code. With `clear_when_full` a clear code restarts the table before it
// fills; without, the table stops at 4096 entries and the codes stay 12 bits wide.
Bytes LiteralCodes(const Bytes& indices, int m, bool clear_when_full = true) {
  const int clear = 1 << m;
  int next_free = clear + 2, width = m + 1;
  bool first = true;
  uint64_t accumulator = 0;
  int bits = 0;
  Bytes bytes;
  const auto put = [&](int code) {
    accumulator |= uint64_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.push_back(uint8_t(accumulator));
      accumulator >>= 8;
      bits -= 8;
    }
  };
  put(clear);
  for (uint8_t index : indices) {
    if (clear_when_full && next_free >= 4000) {
      put(clear);
      next_free = clear + 2;
      width = m + 1;
      first = true;
    }
    put(index);
    if (!first && next_free < 4096) {
      ++next_free;
      if (next_free > (1 << width) - 1 && width < 12) ++width;
    }
    first = false;
  }
  put(clear + 1);
  if (bits > 0) bytes.push_back(uint8_t(accumulator));
  return bytes;
}

const Bytes kTrailer = {0x3B};

struct LoadEnd {
  int status = -1;  // -1: returned normally
  std::vector<std::string> echoed;
};

class GifTest : public MachineTest {
 protected:
  void Mode(int depth, bool small = false) {
    int16_t d = int16_t(depth);
    if (small) {
      SetMode320x200(d);
    } else {
      SetMode640x480(d);
    }
  }

  template <typename Body>
  LoadEnd Run(Body body) {
    host::HeadlessFrontend frontend(machine());
    machine().keyboard().Deliver(pc::CharKey(' '));  // the key an error message waits for
    LoadEnd end;
    try {
      body();
    } catch (const pc::ProgramEnd& program_end) {
      end.status = program_end.status;
    }
    end.echoed = frontend.echoed();
    return end;
  }

  LoadEnd Load(const Bytes& file, int16_t x = 0, int16_t y = 0) {
    pc::AddMemoryFile("C:\\PIC.GIF", file);
    return Run([&] {
      std::string name = "C:\\PIC";
      LoadGif(name, x, y);
    });
  }

  static std::array<int, 3> Dac(int index) {
    pc::PortOut(0x3C7, uint8_t(index));
    std::array<int, 3> rgb{};
    for (int& c : rgb) c = pc::PortIn(0x3C9);
    return rgb;
  }
};

TEST_F(GifTest, GlobalTableOfSizeZeroHasTwoEntriesAndSixBytesReachTheDac) {
  Mode(8);
  SetDacEntry(2, 1, 2, 3);
  const Bytes file = Join({Header(4, 4, 0x80 | 0, 0), ColourTable(2), kTrailer});
  pc::AddMemoryFile("C:\\PIC.GIF", file);
  GifReader reader;
  GifOpen("C:\\PIC.GIF", reader);
  EXPECT_NE(reader.File, 0);
  EXPECT_EQ(reader.ScreenWidth, 4);
  EXPECT_EQ(reader.ScreenHeight, 4);
  EXPECT_EQ(reader.NoGlobalTable, 0);
  EXPECT_EQ(reader.GlobalCount, 2);
  EXPECT_EQ(reader.GlobalTable[0], Entry(0)[0]);
  EXPECT_EQ(reader.GlobalTable[5], Entry(1)[2]);
  EXPECT_EQ(reader.GlobalTable[6], 0x20);    // blanks beyond the table
  EXPECT_EQ(reader.GlobalTable[767], 0x20);
  EXPECT_EQ(reader.FirstPosition, 13 + 6 + 1);  // positions count from 1
  EXPECT_EQ(reader.ResumePosition, reader.FirstPosition);
  const auto e0 = Entry(0), e1 = Entry(1);
  EXPECT_EQ(Dac(0), (std::array<int, 3>{e0[0] / 4, e0[1] / 4, e0[2] / 4}));
  EXPECT_EQ(Dac(1), (std::array<int, 3>{e1[0] / 4, e1[1] / 4, e1[2] / 4}));
  EXPECT_EQ(Dac(2), (std::array<int, 3>{1, 2, 3}));
  GifClose(reader);
  EXPECT_EQ(reader.File, 0);
  EXPECT_EQ(reader.GlobalCount, 0);
  EXPECT_EQ(reader.GlobalTable[6], 0);
  EXPECT_EQ(reader.FirstPosition, 0);
}

TEST_F(GifTest, WithoutGlobalTableTheRecordSaysSoAndTheTableStaysAsItWas) {
  Mode(32);
  pc::AddMemoryFile("C:\\PIC.GIF", Join({Header(4, 4, 0x03, 0), kTrailer}));
  GifReader reader;
  GifOpen("C:\\PIC.GIF", reader);
  EXPECT_EQ(reader.NoGlobalTable, -1);
  EXPECT_EQ(reader.GlobalCount, 16);  // computed all the same
  EXPECT_EQ(reader.GlobalTable[0], 0);
  EXPECT_EQ(reader.FirstPosition, 14);
  GifClose(reader);
}

TEST_F(GifTest, TrailerFirstFillsTheLogicalScreenOnly) {
  Mode(32);
  const Bytes file = Join({Header(100, 50, 0x80 | 1, 1), ColourTable(4), kTrailer});
  pc::AddMemoryFile("C:\\PIC.GIF", file);
  GifReader reader;
  const LoadEnd end = Run([&] {
    GifOpen("C:\\PIC.GIF", reader);
    GifNextImage(10, 20, reader);
  });
  EXPECT_EQ(end.status, -1);
  EXPECT_EQ(reader.TrailerSeen, 1);
  EXPECT_EQ(GetPixel(10, 20), Colour32(1));
  EXPECT_EQ(GetPixel(109, 69), Colour32(1));
  EXPECT_EQ(GetPixel(9, 20), 0);
  EXPECT_EQ(GetPixel(110, 69), 0);
  EXPECT_EQ(GetPixel(109, 70), 0);
  GifClose(reader);
}

TEST_F(GifTest, ImageIsPlacedAtItsPositionInTheLogicalScreen) {
  Mode(32);
  const Bytes file = Join({Header(100, 50, 0x80 | 1, 1), ColourTable(4),
                           ImageDescriptor(5, 3, 2, 2, 0x00),
                           ImageData(2, LiteralCodes({2, 3, 0, 2}, 2)), kTrailer});
  ASSERT_EQ(Load(file, 10, 20).status, -1);
  EXPECT_EQ(GetPixel(15, 23), Colour32(2));
  EXPECT_EQ(GetPixel(16, 23), Colour32(3));
  EXPECT_EQ(GetPixel(15, 24), Colour32(0));
  EXPECT_EQ(GetPixel(16, 24), Colour32(2));
  EXPECT_EQ(GetPixel(14, 23), Colour32(1));  // background
  EXPECT_EQ(GetPixel(17, 24), Colour32(1));
  EXPECT_EQ(GetPixel(15, 25), Colour32(1));
}

TEST_F(GifTest, TransparentIndexShowsTheBackgroundAndTheKeyIsNoneAfterwards) {
  for (int depth : {8, 32}) {
    Boot(pc::MachineConfig{});
    Mode(depth);
    const Bytes file = Join({Header(4, 1, 0x80 | 2, 1), ColourTable(8), GraphicControl(1, 4),
                             ImageDescriptor(0, 0, 4, 1, 0x00),
                             ImageData(3, LiteralCodes({4, 5, 4, 6}, 3)), kTrailer});
    ASSERT_EQ(Load(file).status, -1);
    const auto colour = [&](int i) { return depth == 8 ? i : Colour32(i); };
    EXPECT_EQ(GetPixel(0, 0), colour(1)) << depth;  // index 4 is not drawn
    EXPECT_EQ(GetPixel(1, 0), colour(5)) << depth;
    EXPECT_EQ(GetPixel(2, 0), colour(1)) << depth;
    EXPECT_EQ(GetPixel(3, 0), colour(6)) << depth;
    EXPECT_EQ(Screen.TransparentColour, -1) << depth;
  }
}

// Encoders write the transparent entry in a colour that opaque entries have too (black,
// most often). Only the pixels of the transparent index stay undrawn, on every screen.
TEST_F(GifTest, OpaquePixelsOfTheTransparentEntrysColourAreDrawn) {
  for (int depth : {8, 15, 16, 24, 32}) {
    for (const bool local : {false, true}) {
      Boot(pc::MachineConfig{});
      Mode(depth);
      const Bytes table = {
          4, 2, 6,      // 0: a near black, black itself at 15 and 16 bits
          200, 40, 90,  // 1: the background
          0, 0, 0,      // 2: black
          0, 0, 0,      // 3: black, the transparent entry
      };
      const Bytes indices = {0, 3, 2, 1, 3, 0};
      const Bytes data = ImageData(2, LiteralCodes(indices, 2));
      // The same table as the global one, or as the image's own with a blank global table.
      const Bytes file =
          local ? Join({Header(6, 1, 0x80 | 1, 1), Bytes{0, 0, 0, 200, 40, 90, 0, 0, 0, 0, 0, 0},
                        GraphicControl(1, 3), ImageDescriptor(0, 0, 6, 1, 0x80 | 1), table, data,
                        kTrailer})
                : Join({Header(6, 1, 0x80 | 1, 1), table, GraphicControl(1, 3),
                        ImageDescriptor(0, 0, 6, 1, 0x00), data, kTrailer});
      SetTransparentColour(-1);
      const int32_t none = Screen.TransparentColour;  // "no key" as this depth holds it
      ASSERT_EQ(Load(file).status, -1);
      const auto colour = [&](int i) {
        return depth == 8 ? i : RgbToColour(table[3 * size_t(i)], table[3 * size_t(i) + 1],
                                            table[3 * size_t(i) + 2]);
      };
      for (int c = 0; c < 6; ++c) {
        const int shown = indices[size_t(c)] == 3 ? 1 : indices[size_t(c)];  // 3: background
        EXPECT_EQ(GetPixel(int16_t(c), 0), colour(shown))
            << depth << (local ? " local" : " global") << ", column " << c;
      }
      EXPECT_EQ(Screen.TransparentColour, none) << depth;
    }
  }
}

TEST_F(GifTest, LocalTableColoursTheImageAndItsTransparentEntry) {
  Mode(32);
  // The local table is the global one shifted by one entry: local entry i = global i + 1.
  const Bytes local = ColourEntries(1, 4);
  const Bytes file = Join({Header(3, 1, 0x80 | 1, 0), ColourTable(4), GraphicControl(1, 2),
                           ImageDescriptor(0, 0, 3, 1, 0x80 | 1), local,
                           ImageData(2, LiteralCodes({0, 2, 3}, 2)), kTrailer});
  ASSERT_EQ(Load(file).status, -1);
  EXPECT_EQ(GetPixel(0, 0), Colour32(1));
  EXPECT_EQ(GetPixel(1, 0), Colour32(0));  // local entry 2 is the key: background shows
  EXPECT_EQ(GetPixel(2, 0), Colour32(4));
}

struct InterlaceCase {
  int top;
  std::vector<int> rows;  // the image row of each decoded row, in decoding order
};
std::ostream& operator<<(std::ostream& out, const InterlaceCase& c) {
  return out << c.rows.size() << " rows at top " << c.top;
}
class GifInterlaceTest : public GifTest, public ::testing::WithParamInterface<InterlaceCase> {};

TEST_P(GifInterlaceTest, RowsComeInThePassOrderAndStayInsideTheImage) {
  Mode(32);
  const int top = GetParam().top;
  const std::vector<int>& rows = GetParam().rows;
  const int height = int(rows.size());
  // One index per decoded row, and two more than the image holds: they are not drawn.
  Bytes indices;
  for (int k = 0; k < height + 2; ++k) indices.push_back(uint8_t(k + 1));
  const Bytes file = Join({Header(1, 24, 0x80 | 4, 31), ColourTable(32),
                           ImageDescriptor(0, top, 1, height, 0x40),
                           ImageData(5, LiteralCodes(indices, 5)), kTrailer});
  ASSERT_EQ(Load(file).status, -1);
  std::vector<int> shown(24, 31);  // the background fills the logical screen
  for (int k = 0; k < height; ++k) shown[size_t(top + rows[size_t(k)])] = k + 1;
  for (int r = 0; r < 24; ++r)
    EXPECT_EQ(GetPixel(0, int16_t(r)), Colour32(shown[size_t(r)])) << "screen row " << r;
}
// The passes: rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, 5, ... A pass that
// would start at or below the image's bottom has no rows.
const std::vector<std::vector<int>> kPassOrders = {
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 2, 1, 3},
    {0, 4, 2, 1, 3},
    {0, 4, 2, 1, 3, 5},
    {0, 4, 2, 6, 1, 3, 5},
    {0, 4, 2, 6, 1, 3, 5, 7},
    {0, 8, 4, 2, 6, 1, 3, 5, 7},
};
std::vector<InterlaceCase> InterlaceCases() {
  std::vector<InterlaceCase> cases;
  for (int top : {0, 10})
    for (const std::vector<int>& rows : kPassOrders) cases.push_back({top, rows});
  return cases;
}
INSTANTIATE_TEST_SUITE_P(Heights, GifInterlaceTest, ::testing::ValuesIn(InterlaceCases()));

TEST_F(GifTest, CodeOfTheEntryBeingDefinedRepeatsTheLastString) {
  Mode(32);
  // Minimum code size 2: clear 4, end 5, first free 6, codes 3 bits wide.
  const Bytes codes = PackCodes({{4, 3},    // clear
                                 {1, 3},    // index 1
                                 {6, 3},    // entry 6, being defined: 1 then 1 again
                                 {5, 3}});  // end
  const Bytes file = Join({Header(4, 1, 0x80 | 1, 0), ColourTable(4),
                           ImageDescriptor(0, 0, 3, 1, 0), ImageData(2, codes), kTrailer});
  ASSERT_EQ(Load(file).status, -1);
  EXPECT_EQ(GetPixel(0, 0), Colour32(1));
  EXPECT_EQ(GetPixel(1, 0), Colour32(1));
  EXPECT_EQ(GetPixel(2, 0), Colour32(1));
  EXPECT_EQ(GetPixel(3, 0), Colour32(0));  // background
}

TEST_F(GifTest, CodesGrowToFourBitsWhenEntrySevenIsAdded) {
  Mode(32);
  const Bytes codes = PackCodes({{4, 3},    // clear
                                 {0, 3},    // index 0
                                 {1, 3},    // index 1, adds entry 6
                                 {2, 3},    // index 2, adds entry 7: next free 8 > mask 7
                                 {3, 4},    // index 3, now 4 bits wide
                                 {5, 4}});  // end
  const Bytes file = Join({Header(5, 1, 0x80 | 2, 7), ColourTable(8),
                           ImageDescriptor(0, 0, 4, 1, 0), ImageData(2, codes), kTrailer});
  ASSERT_EQ(Load(file).status, -1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPixel(int16_t(i), 0), Colour32(i)) << i;
  EXPECT_EQ(GetPixel(4, 0), Colour32(7));  // background
}

TEST_F(GifTest, FullTableKeepsTwelveBitCodesUntilTheEnd) {
  Mode(32);
  // 70 x 70 literal codes with one clear code at the start: the table fills at entry 4095
  // and the remaining 800 codes stay 12 bits wide.
  Bytes indices(70 * 70);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i * 31 + i / 70) % 256);
  const Bytes file = Join({Header(70, 70, 0x80 | 7, 0), ColourTable(256),
                           ImageDescriptor(0, 0, 70, 70, 0),
                           ImageData(8, LiteralCodes(indices, 8, false)), kTrailer});
  ASSERT_EQ(Load(file).status, -1);
  for (int r = 0; r < 70; r += 3)
    for (int c = 0; c < 70; c += 7)
      ASSERT_EQ(GetPixel(int16_t(c), int16_t(r)), Colour32(indices[size_t(r * 70 + c)]))
          << c << "," << r;
  EXPECT_EQ(GetPixel(69, 69), Colour32(indices.back()));
}

TEST_F(GifTest, CommentApplicationAndOddBlocksAreSkipped) {
  Mode(32);
  const Bytes comment = {0x21, 0xFE,          // Extension Introducer, Comment Label
                         3, 'a', 'b', 'c',    // a sub-block
                         0};                  // Block Terminator
  const Bytes application = {0x21, 0xFF,      // Extension Introducer, Application Label
                             11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                             3, 1, 0, 0,      // loop count sub-block
                             0};              // Block Terminator
  const Bytes odd = {0x00,                    // a block byte that is no known block
                     0,                       // its size: nothing to skip
                     0,                       // the 0 that must follow
                     0xFE, 2, 'x', 'y', 0};   // taken as an extension label: a comment
  const Bytes file = Join({Header(2, 1, 0x80 | 1, 0), ColourTable(4), comment, application,
                           odd, ImageDescriptor(0, 0, 2, 1, 0),
                           ImageData(2, LiteralCodes({3, 2}, 2)), kTrailer});
  ASSERT_EQ(Load(file).status, -1);
  EXPECT_EQ(GetPixel(0, 0), Colour32(3));
  EXPECT_EQ(GetPixel(1, 0), Colour32(2));
}

TEST_F(GifTest, BlockWithoutTerminatorEndsWithTheBlockError) {
  Mode(32);
  // 19 bytes of header and table, then a block byte 0x47 with 77 bytes and a 0x4A where
  // the 0 should be: 99 bytes read.
  Bytes odd = {0x47, 77};
  odd.insert(odd.end(), 77, 0x11);
  odd.push_back(0x4A);
  const Bytes file = Join({Header(2, 1, 0x80 | 0, 0), ColourTable(2), odd, kTrailer});
  const LoadEnd end = Load(file);
  EXPECT_EQ(end.status, pc::kExitFailure);
  ASSERT_FALSE(end.echoed.empty());
  EXPECT_EQ(end.echoed.front(),
            "GIF Decode Error: Terminator block not found(Block type:4A) pos: 100");
  EXPECT_EQ(LoadReason(),
            "a block of unknown kind 47 (hex) at position 20 whose data is not followed by 0; "
            "blocks are images (2C), extensions (21) and the trailer (3B)");
}

TEST_F(GifTest, ImagesFollowOneAnotherAndRepeatStartsAgain) {
  Mode(32);
  const Bytes file = Join({Header(2, 1, 0x80 | 1, 1), ColourTable(4),
                           ImageDescriptor(0, 0, 1, 1, 0), ImageData(2, LiteralCodes({2}, 2)),
                           ImageDescriptor(1, 0, 1, 1, 0), ImageData(2, LiteralCodes({3}, 2)),
                           kTrailer});
  pc::AddMemoryFile("C:\\PIC.GIF", file);
  GifReader reader;
  const LoadEnd end = Run([&] {
    GifOpen("C:\\PIC.GIF", reader);
    GifNextImage(0, 0, reader);
    EXPECT_EQ(GetPixel(0, 0), Colour32(2));
    EXPECT_EQ(GetPixel(1, 0), Colour32(1));  // background
    PutPixel(0, 0, 0x123456);                // the next image must not fill over this
    GifNextImage(0, 0, reader);
    EXPECT_EQ(GetPixel(0, 0), 0x123456);     // no second background fill
    EXPECT_EQ(GetPixel(1, 0), Colour32(3));
    GifNextImage(0, 0, reader);
    EXPECT_EQ(reader.TrailerSeen, 1);
    reader.Repeat = 1;
    GifNextImage(0, 0, reader);              // the first image again
    EXPECT_EQ(reader.TrailerSeen, 0);
    EXPECT_EQ(GetPixel(0, 0), Colour32(2));
  });
  EXPECT_EQ(end.status, -1);
  GifClose(reader);
}

TEST_F(GifTest, NamesAreCompletedWithGif) {
  Mode(32);
  const Bytes file = Join({Header(1, 1, 0x80, 0), ColourTable(2), kTrailer});
  struct NameCase {
    std::string given, opened;
  };
  for (const NameCase& c : {NameCase{"C:\\PIC", "C:\\PIC.GIF"}, NameCase{"C:\\pic.gif", "C:\\pic.gif"},
                            NameCase{"C:\\PIC.BMP", "C:\\PIC.BMP.GIF"}}) {
    pc::AddMemoryFile(c.opened, file);
    std::string name = c.given;
    int16_t x = 0, y = 0;
    const LoadEnd end = Run([&] { LoadGif(name, x, y); });
    EXPECT_EQ(end.status, -1) << c.given;
    EXPECT_EQ(name, c.opened);
  }
}

// Mended limits: each of these files ends in an orderly way.
TEST_F(GifTest, MissingOrCutFilesEndWithTheEndOfFileError) {
  Mode(32);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorn_gif_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  pc::SetDriveFolder('D', folder);
  LoadEnd end = Run([] {
    std::string name = "D:\\NONE";
    int16_t x = 0, y = 0;
    LoadGif(name, x, y);
  });
  EXPECT_EQ(end.status, pc::kExitFailure);
  // The terminal learns which file was missing and where, then the reader's error.
  EXPECT_EQ(end.echoed, (std::vector<std::string>{
                            "D:\\NONE.GIF: no such file in " + folder.string(),
                            "GIF Decode Error: Unexpected end of file pos: 1"}));
  EXPECT_EQ(LoadReason(), "the file is empty");
  EXPECT_TRUE(std::filesystem::is_empty(folder));  // nothing was created
  std::filesystem::remove_all(folder);

  // Cut inside the image data: the next sub-block is not there.
  const Bytes whole = Join({Header(8, 8, 0x80 | 1, 0), ColourTable(4),
                            ImageDescriptor(0, 0, 8, 8, 0),
                            ImageData(2, LiteralCodes(Bytes(64, 1), 2)), kTrailer});
  const Bytes cut(whole.begin(), whole.begin() + 40);
  end = Load(cut);
  EXPECT_EQ(end.status, pc::kExitFailure);
  ASSERT_FALSE(end.echoed.empty());
  EXPECT_EQ(end.echoed.front(), "GIF Decode Error: Unexpected end of file pos: 41");
  EXPECT_EQ(LoadReason(), "the file is cut short: it ends inside a block, after 40 bytes");
}

TEST_F(GifTest, DataThatEndsWhileCodesAreNeededStopsTheImageQuietly) {
  Mode(32);
  // Two rows of eight, but the data ends after four indices: no row is complete. The next
  // image of the file is found where the first one's data ended.
  const Bytes short_data = ImageData(2, PackCodes({{4, 3},    // clear
                                                   {1, 3},    // index 1
                                                   {2, 3},    // index 2, entry 6
                                                   {3, 3},    // index 3, entry 7: 4 bits
                                                   {1, 4}}));  // index 1; 16 bits in all
  const Bytes file = Join({Header(9, 2, 0x80 | 1, 0), ColourTable(4),
                           GraphicControl(1, 3), ImageDescriptor(0, 0, 8, 2, 0), short_data,
                           ImageDescriptor(8, 0, 1, 1, 0), ImageData(2, LiteralCodes({2}, 2)),
                           kTrailer});
  pc::AddMemoryFile("C:\\PIC.GIF", file);
  GifReader reader;
  const LoadEnd end = Run([&] {
    GifOpen("C:\\PIC.GIF", reader);
    GifNextImage(0, 0, reader);
    EXPECT_EQ(Screen.TransparentColour, -1);
    EXPECT_EQ(GetPixel(0, 0), Colour32(0));  // the background stays
    GifNextImage(0, 0, reader);
    EXPECT_EQ(GetPixel(8, 0), Colour32(2));
  });
  EXPECT_EQ(end.status, -1);
  EXPECT_TRUE(end.echoed.empty());
  GifClose(reader);
}

TEST_F(GifTest, ImagesBeyondTheRowBuffersOrTablesAreNotDrawn) {
  Mode(8, true);  // 320 bytes per scan line: the index row holds 646 pixels
  struct TooBig {
    const char* what;
    int width;
    int minimum_code_size;
    bool drawn;
  };
  for (const TooBig& c : {TooBig{"646 wide", 646, 2, true}, TooBig{"647 wide", 647, 2, false},
                          TooBig{"0 wide", 0, 2, false}, TooBig{"code size 12", 4, 12, false}}) {
    Boot(pc::MachineConfig{});
    Mode(8, true);
    const Bytes data = LiteralCodes(Bytes(size_t(std::max(c.width, 1)), 3), 2);
    const Bytes file = Join({Header(8, 2, 0x80 | 1, 1), ColourTable(4),
                             ImageDescriptor(0, 0, c.width, 1, 0), ImageData(c.minimum_code_size, data),
                             ImageDescriptor(0, 1, 1, 1, 0), ImageData(2, LiteralCodes({2}, 2)),
                             kTrailer});
    pc::AddMemoryFile("C:\\PIC.GIF", file);
    GifReader reader;
    const LoadEnd end = Run([&] {
      GifOpen("C:\\PIC.GIF", reader);
      GifNextImage(0, 0, reader);
      EXPECT_EQ(GetPixel(0, 0), c.drawn ? 3 : 1) << c.what;
      GifNextImage(0, 0, reader);  // the image after it is found and drawn
      EXPECT_EQ(GetPixel(0, 1), 2) << c.what;
    });
    EXPECT_EQ(end.status, -1) << c.what;
    EXPECT_TRUE(end.echoed.empty()) << c.what;
    GifClose(reader);
  }
}

TEST_F(GifTest, ChainLongerThanTheStackEndsTheImage) {
  Mode(32);
  // After the clear code, 7 is taken as a first character; entries 6 and 7 then become each
  // other's prefix, so the string of 6 never ends.
  const Bytes codes = PackCodes({{4, 3},    // clear
                                 {7, 3},    // first character 7: one pixel
                                 {6, 3},    // entry being defined: three pixels
                                 {7, 3},    // four pixels; entry 7's prefix is now 6
                                 {6, 4},    // 6 -> 7 -> 6 -> ...: longer than the stack
                                 {5, 4}});  // end (not reached)
  const Bytes file = Join({Header(1, 20, 0x80 | 2, 1), ColourTable(8),
                           ImageDescriptor(0, 0, 1, 20, 0), ImageData(2, codes), kTrailer});
  const LoadEnd end = Load(file);
  EXPECT_EQ(end.status, -1);
  EXPECT_TRUE(end.echoed.empty());
  // 7; then 0, 0, 7 (the string of 7 left from before the clear, and its first character);
  // then 0, 0, 0, 0.
  const std::array<int, 8> rows = {7, 0, 0, 7, 0, 0, 0, 0};
  for (size_t r = 0; r < rows.size(); ++r)
    EXPECT_EQ(GetPixel(0, int16_t(r)), Colour32(rows[r])) << "row " << r;
  EXPECT_EQ(GetPixel(0, 8), Colour32(1));  // rows after the eighth keep the background
  EXPECT_EQ(Screen.TransparentColour, -1);
}

// Codes left over after the image's last row draw nothing below it, whatever its height, on
// every screen, interlaced or not: an image of height 0 draws no row at all.
TEST_F(GifTest, CodesLeftOverDrawNothingBelowTheImage) {
  for (int depth : {8, 15, 16, 24, 32}) {
    for (const bool interlaced : {false, true}) {
      for (int height : {0, 1, 2, 3, 9}) {
        const int top = 1;
        Boot(pc::MachineConfig{});
        Mode(depth);
        // Two columns per row, and indices for three rows more than the image holds.
        Bytes indices;
        for (int k = 0; k < 2 * (height + 3); ++k) indices.push_back(uint8_t(1 + k / 2 % 8));
        const Bytes file = Join({Header(2, 16, 0x80 | 3, 15), ColourTable(16),
                                 ImageDescriptor(0, top, 2, height, interlaced ? 0x40 : 0),
                                 ImageData(4, LiteralCodes(indices, 4)), kTrailer});
        ASSERT_EQ(Load(file).status, -1);
        const auto colour = [&](int i) {
          const auto e = Entry(i);
          return depth == 8 ? i : PixelToColour(RgbToPixel(e[0], e[1], e[2]));
        };
        const std::string what = std::to_string(depth) + " bits, height " +
                                 std::to_string(height) + (interlaced ? ", interlaced" : "");
        for (int r = 0; r < 17; ++r) {
          const bool inside = r >= top && r < top + height;
          for (int c = 0; c < 2; ++c) {
            if (inside) {
              EXPECT_NE(GetPixel(int16_t(c), int16_t(r)), colour(15)) << what << ", row " << r;
            } else {
              EXPECT_EQ(GetPixel(int16_t(c), int16_t(r)), r < 16 ? colour(15) : 0)
                  << what << ", row " << r;
            }
          }
        }
        if (!interlaced) {
          for (int k = 0; k < height; ++k)
            EXPECT_EQ(GetPixel(0, int16_t(top + k)), colour(1 + k % 8)) << what << ", row " << k;
        }
      }
    }
  }
}

// Comparison with reference decodes ------------------------------------------------------
//
// Files are drawn through LoadGif at (0, 0) and compared pixel for pixel with a decode by
// another program: for files made here by ImageMagick and giflib's encoder, ImageMagick's
// decode of the first image, on every screen, with the rest of the logical screen and the
// transparent pixels showing the background; for the public files, the agreed reference
// decode beside each file (*.ref.png, with *.ref.rgba.png telling which pixels are
// transparent) at 640 x 480 x 32. The reader draws only the first image of a file.

using reference::Picture;
using reference::ReadFile;
using reference::ReadPng;
using reference::ScreenCase;
using reference::Shell;

// The logical screen, its background and the first image's rectangle and transparent index,
// found by walking the blocks.
struct GifLayout {
  int screen_width = 0, screen_height = 0;
  uint32_t background = 0;  // 0x00RRGGBB of the background entry (black without a table)
  std::vector<uint32_t> global;  // the Global Color Table's entries as 0x00RRGGBB
  int left = 0, top = 0, width = 0, height = 0;
  int transparent = -1;  // the transparent index of the image, -1 for none
  bool found = false;
};

GifLayout FirstImage(const Bytes& gif) {
  GifLayout layout;
  const auto u16 = [&](size_t at) { return at + 1 < gif.size() ? gif[at] | gif[at + 1] << 8 : 0; };
  if (gif.size() < 13) return layout;
  layout.screen_width = u16(6);
  layout.screen_height = u16(8);
  const size_t entries = (gif[10] & 0x80) ? 2u << (gif[10] & 7) : 0u;
  for (size_t i = 0; i < entries && 13 + 3 * i + 2 < gif.size(); ++i) {
    const size_t at = 13 + 3 * i;
    layout.global.push_back(uint32_t(gif[at]) << 16 | uint32_t(gif[at + 1]) << 8 | gif[at + 2]);
  }
  if (gif[11] < layout.global.size()) layout.background = layout.global[gif[11]];
  size_t at = 13 + 3 * entries;
  while (at < gif.size()) {
    if (gif[at] == 0x2C) {
      layout.left = u16(at + 1);
      layout.top = u16(at + 3);
      layout.width = u16(at + 5);
      layout.height = u16(at + 7);
      layout.found = true;
      return layout;
    }
    if (gif[at] != 0x21 || at + 2 >= gif.size()) return layout;
    if (gif[at + 1] == 0xF9 && at + 6 < gif.size())  // Graphic Control Extension
      layout.transparent = (gif[at + 3] & 1) ? gif[at + 6] : -1;
    at += 2;
    while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
    ++at;
  }
  return layout;
}

class GifReferenceTest : public GifTest {
 protected:
  // Draws the file on `screen` and counts the pixels that differ from the reference: each
  // opaque pixel must show its colour (on an 8-bit screen through the DAC, which holds the
  // components divided by 4). Transparent pixels (alpha 0 in `alpha`) are not compared, or
  // with `background_around` must show the background, as must the rest of the logical
  // screen. Pixels off the screen are not compared. Returns -1 when the load did not return.
  long Differences(const Bytes& file, const Picture& reference, const Picture* alpha,
                   const ScreenCase& screen, bool background_around,
                   std::string* first_difference) {
    Boot(pc::MachineConfig{});
    Mode(screen.depth, screen.width == 320);
    const GifLayout layout = FirstImage(file);
    if (!layout.found) return -1;
    if (Load(file).status != -1) return -1;
    const auto dac = machine().video().dac();
    const int screen_width = GetScreenWidth(), screen_height = GetScreenHeight();
    long differences = 0;
    const auto compare = [&](int x, int y, uint32_t want) {
      if (x >= screen_width || y >= screen_height) return;
      const int32_t got = GetPixel(int16_t(x), int16_t(y));
      const uint8_t red = uint8_t(want >> 16), green = uint8_t(want >> 8), blue = uint8_t(want);
      bool same = false;
      if (screen.depth == 8) {
        const size_t at = 3 * size_t(got & 0xFF);
        same = dac[at] == red / 4 && dac[at + 1] == green / 4 && dac[at + 2] == blue / 4;
      } else {
        same = got == RgbToColour(red, green, blue);
      }
      if (!same && differences++ == 0 && first_difference != nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): %X, reference %06X", x, y, unsigned(got),
                      want);
        *first_difference = text;
      }
    };
    const auto inside = [&](int x, int y) {
      return x >= layout.left && x < layout.left + layout.width && y >= layout.top &&
             y < layout.top + layout.height;
    };
    // The reference is either the image itself or the whole logical screen.
    int dx = layout.left, dy = layout.top;
    const bool whole_screen = reference.width != layout.width || reference.height != layout.height;
    if (whole_screen) dx = dy = 0;
    for (int r = 0; r < reference.height; ++r) {
      for (int c = 0; c < reference.width; ++c) {
        const int sx = c + dx, sy = r + dy;
        if (whole_screen && !inside(sx, sy)) continue;
        const size_t i = size_t(r) * size_t(reference.width) + size_t(c);
        if (alpha != nullptr && (alpha->argb[i] >> 24) == 0) {
          if (background_around) compare(sx, sy, layout.background);
          continue;
        }
        compare(sx, sy, reference.argb[i] & 0xFFFFFF);
      }
    }
    if (background_around) {
      for (int y = 0; y < layout.screen_height; ++y)
        for (int x = 0; x < layout.screen_width; ++x)
          if (!inside(x, y)) compare(x, y, layout.background);
    }
    return differences;
  }
};

// A file made by ImageMagick, and the same picture written again by giflib's encoder from
// giflib's text form of it.
struct MadeGif {
  std::string name;
  std::string make;  // -> {gif}
  bool transparent;  // has a transparent entry whose colour an opaque entry has too
};

std::vector<MadeGif> MadeGifs() {
  const std::string plasma = "convert -seed 5 -size 203x117 plasma:fractal ";
  std::vector<MadeGif> made = {
      {"plasma256", plasma + "-colors 256 {gif}", false},
      {"interlaced", plasma + "-colors 200 -interlace GIF {gif}", false},
      {"sixteen", plasma + "-colors 16 {gif}", false},
      {"two", plasma + "-colors 2 {gif}", false},
      {"odd_size", plasma + "-resize 97x61! -colors 77 {gif}", false},
      // A plasma with a black box, a red one (the background) and a transparent strip: the
      // transparent entry is black, like the box's entry.
      {"transparent",
       "convert -seed 4 -size 40x12 plasma:fractal -colors 12 -fill black "
       "-draw 'rectangle 3,2 14,8' -fill red -draw 'rectangle 16,9 20,11' "
       "\\( -size 10x12 xc:none \\) -geometry +28+0 -compose copy -composite "
       "-background red {gif}",
       true},
  };
  // Interlaced images 1 to 9 rows high at the top of a logical screen 20 rows high and 10
  // rows down.
  for (int top : {0, 10}) {
    for (int height = 1; height <= 9; ++height) {
      made.push_back({"interlaced_" + std::to_string(height) + "_at_" + std::to_string(top),
                      "convert -seed " + std::to_string(height) + " -size 5x" +
                          std::to_string(height) +
                          " plasma:fractal -colors 16 -interlace GIF -page 5x20+0+" +
                          std::to_string(top) + " {gif}",
                      false});
    }
  }
  return made;
}

// A file of giflib's own from its text form: the transparent entry (0, 0, 0) and an opaque
// near-black (4, 2, 6) are the same colour at 15 and 16 bits; the background is entry 1.
constexpr const char* kNearBlackText = R"(screen width 8
screen height 3
screen colors 4
screen background 1
pixel aspect byte 0

screen map
	rgb 004 002 006 is 0
	rgb 200 040 090 is 1
	rgb 000 000 000 is 2
	rgb 000 000 000 is 3
end

graphics control
	disposal mode 0
	user input flag off
	delay 0
	transparent index 3
end

image # 1
image left 0
image top 0
image bits 8 by 3
03120302
33001122
21032100
)";

class GifMadeByOtherTools : public GifReferenceTest,
                            public ::testing::WithParamInterface<ScreenCase> {
 protected:
  struct Made {
    std::string name;
    Bytes gif;
    std::optional<Picture> decode;  // with alpha: 0 where a pixel is transparent
    bool transparent = false;
  };

  // The files are made once for every screen.
  static void SetUpTestSuite() {
    if (!Shell("convert -version") || !Shell("gifbuild -v")) return;
    const std::filesystem::path folder = FreshTempFolder("vorn_gif_made");
    const auto add = [&](const std::string& name, const std::filesystem::path& gif,
                         bool transparent) {
      const std::filesystem::path png = gif.string() + ".png";
      Made made{name, ReadFile(gif), std::nullopt, transparent};
      // ImageMagick's decode of the first image.
      if (Shell(reference::Command("convert {gif}'[0]' {png}", {{"gif", gif}, {"png", png}})))
        made.decode = ReadPng(png);
      made_.push_back(std::move(made));
    };
    for (const MadeGif& m : MadeGifs()) {
      const std::filesystem::path gif = folder / (m.name + ".gif"),
                                  text = folder / (m.name + ".txt"),
                                  giflib = folder / (m.name + "_giflib.gif");
      Shell(reference::Command(m.make, {{"gif", gif}}));
      add(m.name, gif, m.transparent);
      Shell(reference::Command("gifbuild -d {gif} > {text} && gifbuild {text} > {giflib}",
                               {{"gif", gif}, {"text", text}, {"giflib", giflib}}));
      add(m.name + "_giflib", giflib, m.transparent);
    }
    const std::filesystem::path text = folder / "near_black.txt",
                                gif = folder / "near_black.gif";
    std::ofstream(text) << kNearBlackText;
    Shell(reference::Command("gifbuild {text} > {gif}", {{"text", text}, {"gif", gif}}));
    add("near_black_giflib", gif, true);
    std::filesystem::remove_all(folder);
  }
  static void TearDownTestSuite() { made_.clear(); }

  static inline std::vector<Made> made_;
};

TEST_P(GifMadeByOtherTools, MatchTheirDecode) {
  if (made_.empty()) GTEST_SKIP() << "no ImageMagick or giflib tools";
  for (const Made& m : made_) {
    ASSERT_TRUE(m.decode.has_value()) << m.name << ": the tools failed";
    const GifLayout layout = FirstImage(m.gif);
    ASSERT_TRUE(layout.found) << m.name;
    if (m.transparent) {
      // What this file is made for must be in it: another entry has the transparent colour.
      ASSERT_GE(layout.transparent, 0) << m.name;
      ASSERT_LT(size_t(layout.transparent), layout.global.size()) << m.name;
      const uint32_t key = layout.global[size_t(layout.transparent)];
      int sharing = 0;
      for (size_t i = 0; i < layout.global.size(); ++i)
        sharing += int(i) != layout.transparent && layout.global[i] == key;
      EXPECT_GT(sharing, 0) << m.name;
      EXPECT_NE(layout.background, key) << m.name;
    }
    std::string first;
    EXPECT_EQ(Differences(m.gif, *m.decode, &*m.decode, GetParam(), true, &first), 0)
        << m.name << " " << first;
  }
}
INSTANTIATE_TEST_SUITE_P(Screens, GifMadeByOtherTools,
                         ::testing::ValuesIn(reference::kEveryScreen));

// Public files that this reader draws otherwise than the reference, and why.
const std::map<std::string, std::string> kDrawnOtherwise = {
    // The code read after a clear code is drawn as the first pixel, even another clear code.
    {"double-clears.gif", "a clear code right after a clear code is drawn as a pixel"},
    {"many-clears.gif", "a clear code right after a clear code is drawn as a pixel"},
    // 65535 pixels wide: wider than the index row, so the image is not drawn.
    {"max-width.gif", "wider than the index row"},
};

TEST_F(GifReferenceTest, PublicFilesMatchTheAgreedReferenceDecode) {
  const std::filesystem::path corpus = VORN_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    const std::filesystem::path path = entry.path();
    std::string extension = path.extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".gif") continue;
    const auto reference = ReadPng(path.string() + ".ref.png");
    if (!reference) continue;  // the decoders did not agree on this one
    const auto known = kDrawnOtherwise.find(path.filename().string());
    if (known != kDrawnOtherwise.end()) {
      // Still an orderly load: it returns, with no message.
      const LoadEnd end = Load(ReadFile(path));
      EXPECT_EQ(end.status, -1) << known->first;
      EXPECT_TRUE(end.echoed.empty()) << known->first;
      continue;
    }
    const auto alpha = ReadPng(path.string() + ".ref.rgba.png");
    std::string first;
    const long differences =
        Differences(ReadFile(path), *reference, alpha ? &*alpha : nullptr, ScreenCase{640, 32},
                    false, &first);
    EXPECT_EQ(differences, 0) << path.lexically_relative(corpus) << " " << first;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace

}  // namespace vorn
