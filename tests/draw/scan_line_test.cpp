// Scan lines to and from the screen: placement, clipping, the transparent key, runs across a
// 64 KB block boundary, and buffers shorter than their run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "draw/scan_line.h"
#include "draw_fixture.h"
#include "video/frame_access.h"
#include "video/pixels.h"
#include "video/mode_switch.h"

namespace vorn {

namespace {

constexpr int kDepths[] = {8, 15, 16, 24, 32};

// Byte i of buffer pixel p: never 0 and different for neighbours.
uint8_t RunByte(int p, int i) { return uint8_t((p * 11 + i * 37) % 251 + 1); }

class ScanLineTest : public DrawTest {
 protected:
  std::vector<uint8_t> MakeRun(int pixels) {
    std::vector<uint8_t> run(size_t(pixels) * bpp());
    for (int p = 0; p < pixels; ++p)
      for (int i = 0; i < bpp(); ++i) run[size_t(p) * bpp() + i] = RunByte(p, i);
    return run;
  }
  uint32_t RunPixel(int p) const {
    uint32_t v = 0;
    for (int i = 0; i < bpp(); ++i) v |= uint32_t(RunByte(p, i)) << (8 * i);
    return v;
  }
  // A page of pixels whose bytes are never 0 and differ between neighbours.
  uint32_t PagePixel(int x, int y) const {
    uint32_t v = 0;
    for (int i = 0; i < bpp(); ++i) v |= uint32_t((x * 3 + y * 5 + i * 71) % 253 + 1) << (8 * i);
    return v;
  }
  void PutPage() {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) Store(x, y, PagePixel(x, y));
  }
  // Row y holds run pixels first..last at x0.. and nothing else on the page changed.
  void ExpectRow(int y, int x0, int first, int last) {
    for (int p = first; p <= last; ++p)
      ASSERT_EQ(Stored(x0 + p - first, y), RunPixel(p)) << "run pixel " << p;
    EXPECT_EQ(Changed().size(), size_t(last - first + 1));
  }
};

class ScanLineDepths : public ScanLineTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { SetMode(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(EveryDepth, ScanLineDepths, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

// ---------------------------------------------------------------- placement and clipping

TEST_P(ScanLineDepths, EndsGivenRightToLeftAreNotMirrored) {
  PutScanLine(10, 20, 5, MakeRun(16));
  ExpectRow(10, 5, 0, 15);
}

TEST_P(ScanLineDepths, LeftClipSkipsTheFirstBufferPixels) {
  SetClip(100, 0, 640, 480);
  PutScanLine(7, 90, 109, MakeRun(20));
  ExpectRow(7, 100, 10, 19);
}

TEST_P(ScanLineDepths, RightClipCutsTheRun) {
  SetClip(0, 0, 200, 480);
  PutScanLine(7, 190, 209, MakeRun(20));
  ExpectRow(7, 190, 0, 9);
}

TEST_P(ScanLineDepths, RowsOutsideTheClipAreLeftAlone) {
  SetClip(0, 10, 640, 20);
  const std::vector<uint8_t> run = MakeRun(8);
  PutScanLine(9, 0, 7, run);
  PutScanLine(20, 0, 7, run);
  PutScanLine(-1, 0, 7, run);
  PutScanLine(5, -20, -1, run);  // wholly left of the clip (and row 5 is outside too)
  SetClip(0, 0, 640, 480);
  PutScanLine(5, 640, 647, run);  // wholly right of the screen
  PutScanLine(5, -8, -1, run);    // wholly left of the screen
  EXPECT_TRUE(Changed().empty());
}

TEST_P(ScanLineDepths, GetScanLineClipsToTheScreenNotTheClip) {
  SetClip(300, 300, 310, 310);
  PutPage();
  // From 3 pixels left of the screen: the first three destination pixels are not touched.
  std::vector<uint8_t> back(size_t(10) * bpp(), 0xEE);
  GetScanLine(4, 6, -3, back);
  for (int i = 0; i < 3 * bpp(); ++i) ASSERT_EQ(back[i], 0xEE);
  for (int p = 3; p < 10; ++p) {
    uint32_t v = 0;
    for (int i = 0; i < bpp(); ++i) v |= uint32_t(back[size_t(p) * bpp() + i]) << (8 * i);
    ASSERT_EQ(v, PagePixel(p - 3, 4)) << p;
  }
  // Past the right edge: only the pixels on the screen, the rest untouched.
  std::vector<uint8_t> right(size_t(10) * bpp(), 0xEE);
  GetScanLine(479, 635, 644, right);
  for (int p = 0; p < 10; ++p) {
    uint32_t v = 0;
    for (int i = 0; i < bpp(); ++i) v |= uint32_t(right[size_t(p) * bpp() + i]) << (8 * i);
    ASSERT_EQ(v, p < 5 ? PagePixel(635 + p, 479) : 0xEEEEEEEEu >> (32 - 8 * bpp())) << p;
  }
  // Rows off the screen read nothing.
  std::vector<uint8_t> none(size_t(10) * bpp(), 0xEE);
  GetScanLine(480, 0, 9, none);
  GetScanLine(-1, 0, 9, none);
  GetScanLine(0, -10, -1, none);
  GetScanLine(0, 640, 649, none);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t b) { return b == 0xEE; }));
}

// ---------------------------------------------------------------- the key

TEST_P(ScanLineDepths, KeyPixelsLeaveTheScreenAlone) {
  FillPage(0x5A);
  std::vector<uint8_t> run = MakeRun(6);
  const uint32_t key = RunPixel(2) & (bpp() == 4 ? 0xFFFFFFu : ~0u);
  for (int i = 0; i < bpp(); ++i) run[size_t(4) * bpp() + i] = run[size_t(2) * bpp() + i];
  Screen.TransparentColour = int32_t(key);
  PutScanLine(3, 10, 15, run);
  const uint32_t background = 0x5A5A5A5Au >> (32 - 8 * bpp());
  const uint32_t fourth = bpp() == 4 ? 0xFFFFFFu : ~0u;  // written as 0 in 32 bits
  EXPECT_EQ(Stored(10, 3), RunPixel(0) & fourth);
  EXPECT_EQ(Stored(11, 3), RunPixel(1) & fourth);
  EXPECT_EQ(Stored(12, 3), background);
  EXPECT_EQ(Stored(13, 3), RunPixel(3) & fourth);
  EXPECT_EQ(Stored(14, 3), background);
  EXPECT_EQ(Stored(15, 3), RunPixel(5) & fourth);
}

// In 32 bits a buffer pixel matches the key when its low three bytes equal it, whatever its
// fourth byte; drawn pixels get a fourth byte of 0 on this path.
TEST_F(ScanLineTest, KeyIgnoresTheFourthByteAt32Bits) {
  SetMode(32);
  const std::vector<uint8_t> run = {
      0x33, 0x22, 0x11, 0xAA,  // colour 0x112233 with a fourth byte: matches
      0x33, 0x22, 0x11, 0x00,  // matches
      0x34, 0x22, 0x11, 0xAA,  // another colour: drawn with fourth byte 0
  };
  Screen.TransparentColour = 0x112233;
  PutScanLine(0, 0, 2, run);
  EXPECT_EQ(Stored(0, 0), 0u);
  EXPECT_EQ(Stored(1, 0), 0u);
  EXPECT_EQ(Stored(2, 0), 0x00112234u);
}

// Without a key, a run inside one window is copied as it is, fourth bytes included; a run
// that crosses the end of a window goes pixel by pixel and writes fourth bytes of 0.
TEST_F(ScanLineTest, FourthBytesAt32BitsWithoutAKey) {
  SetMode(32);
  std::vector<uint8_t> row(640 * 4);
  for (size_t p = 0; p < 640; ++p) {
    row[4 * p + 0] = uint8_t(p);
    row[4 * p + 1] = 0x11;
    row[4 * p + 2] = 0x22;
    row[4 * p + 3] = 0xAA;
  }
  PutScanLine(24, 0, 639, row);  // bytes 61440 ... 63999
  PutScanLine(25, 0, 639, row);  // bytes 64000 ... 66559: crosses into block 1
  for (int x = 0; x < 640; ++x) {
    ASSERT_EQ(Stored(x, 24), 0xAA221100u | uint8_t(x)) << x;
    ASSERT_EQ(Stored(x, 25), 0x00221100u | uint8_t(x)) << x;
  }
}

// ---------------------------------------------------------------- across a block boundary

// 640 x 480 x 24, 1920 bytes per scan line: row 34 starts at byte 65280, so pixel 85 of it
// starts at byte 65535, the last byte of block 0.
class ScanLineBankEnd : public ScanLineTest {
 protected:
  void SetUp() override {
    SetMode(24);
    ASSERT_EQ(ByteAt(85, 34), 65535u);
  }
};

TEST_F(ScanLineBankEnd, PutAndGetSplitThePixelAcrossTheBlocks) {
  const std::vector<uint8_t> run = MakeRun(11);  // x = 80 ... 90, pixel 5 straddles
  uint32_t calls = window_calls();
  PutScanLine(34, 80, 90, run);
  EXPECT_EQ(window_calls() - calls, 2u) << "one move to block 1 (windows A and B)";
  EXPECT_EQ(vram()[65535], RunByte(5, 0));
  EXPECT_EQ(vram()[65536], RunByte(5, 1));
  EXPECT_EQ(vram()[65537], RunByte(5, 2));
  ExpectRow(34, 80, 0, 10);

  std::vector<uint8_t> back(run.size(), 0);
  calls = window_calls();
  GetScanLine(34, 80, 90, back);
  EXPECT_EQ(window_calls() - calls, 4u) << "back to block 0, then on to block 1";
  EXPECT_EQ(back, run);
}

TEST_F(ScanLineBankEnd, KeyedRunAcrossTheBlocks) {
  std::vector<uint8_t> run = MakeRun(11);
  // Pixel 6, the first one in block 1, holds the key; the straddling pixel 5 is drawn.
  Screen.TransparentColour = int32_t(RunPixel(6));
  const uint32_t calls = window_calls();
  PutScanLine(34, 80, 90, run);
  EXPECT_EQ(window_calls() - calls, 2u);
  EXPECT_EQ(vram()[65535], RunByte(5, 0));
  EXPECT_EQ(vram()[65536], RunByte(5, 1));
  EXPECT_EQ(vram()[65537], RunByte(5, 2));
  EXPECT_EQ(Stored(86, 34), 0u);
  EXPECT_EQ(Stored(87, 34), RunPixel(7));
}

// ---------------------------------------------------------------- runs that end at a block end

// On a 640 x 480 page, 100 pixels of row y from x0 on whose last byte is the last of a 64 KB
// block (the first block end that falls between two pixels of a row, not at a row's start),
// and the 100 after them, which start the next block.
class ScanLineAtBlockEnd : public ScanLineDepths {
 protected:
  void SetUp() override {
    ScanLineDepths::SetUp();
    for (uint32_t end = 0x10000; end < 480u * pitch(); end += 0x10000) {
      const uint32_t y = end / uint32_t(pitch()), at = end - y * uint32_t(pitch());
      if (at % bpp() == 0 && at / bpp() >= 100 && at / bpp() + 100 <= 640) {
        y_ = int16_t(y);
        x0_ = int16_t(at / bpp() - 100);
        break;
      }
    }
    ASSERT_EQ((ByteAt(x0_ + 99, y_) + bpp()) % 0x10000, 0u);
    FillPage(0x5A);
  }
  uint32_t Background() const { return 0x5A5A5A5Au >> (32 - 8 * bpp()); }
  // Every byte of the page is still the background but those of `pixels` pixels from x0 on
  // in each of `rows` rows from y on.
  void ExpectUntouchedBeside(int rows, int pixels) {
    const size_t page = pitch() * 480;
    size_t at = 0;
    for (int k = 0; k <= rows; ++k) {
      const size_t from = k < rows ? ByteAt(x0_, y_ + k) : page;
      for (; at < from; ++at) ASSERT_EQ(vram()[at], 0x5A) << "byte " << at;
      at = from + size_t(pixels) * bpp();
    }
  }
  // Pixels x0 ... x0 + pixels - 1 of row y hold value(0), value(1), ...
  template <typename Value>
  void ExpectPixels(int y, int pixels, Value value) {
    for (int p = 0; p < pixels; ++p) ASSERT_EQ(Stored(x0_ + p, y), value(p)) << "pixel " << p;
  }
  int16_t y_ = 0, x0_ = 0;
};

INSTANTIATE_TEST_SUITE_P(EveryDepth, ScanLineAtBlockEnd, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

// Each row writer on a run that ends exactly at the block end, then on the run that starts
// the next block: both runs right, the next block untouched until its own run. The 32-bit
// fourth bytes show which way a run went: the pixel way writes them as 0. PutScanLine takes
// that way for a run that ends at the block end; the converting writers, whose block moves
// store the same bytes as their pixel way, take the move (through an index table with fourth
// bytes, PutScanLine8 keeps to the pixel way). Converters draw nothing at 8 bits.
TEST_P(ScanLineAtBlockEnd, RunsOnBothSidesOfTheBlockEnd) {
  const bool wide = bpp() == 4, palette = bpp() == 1;
  const uint32_t low = wide ? 0xFFFFFFu : ~0u;
  const std::vector<uint8_t> raw = MakeRun(200);
  std::vector<uint8_t> indices(200), triples(600);
  for (size_t p = 0; p < indices.size(); ++p) indices[p] = uint8_t(p * 37 + 5);
  for (size_t i = 0; i < triples.size(); ++i) triples[i] = uint8_t(i * 29 + 3);
  std::vector<uint32_t> colours(256), with_fourth(256);
  for (uint32_t i = 0; i < 256; ++i) {
    colours[i] = (i * 0x010305u + 0x102030u) & 0xFFFFFFu;
    with_fourth[i] = colours[i] | 0x5A000000u;
  }
  std::vector<uint8_t> converted(200 * 4, 0);
  if (!palette) ConvertRow24(converted, triples, 200);
  const auto converted_pixel = [&](int p) {
    uint32_t v = 0;
    for (int i = 0; i < bpp(); ++i) v |= uint32_t(converted[size_t(p) * bpp() + i]) << (8 * i);
    return v;
  };
  const auto entry = [&](const std::vector<uint32_t>& table, int p) {
    return table[indices[size_t(p)]] & (0xFFFFFFFFu >> (32 - 8 * bpp()));
  };
  struct Writer {
    const char* name;
    std::function<void(int16_t y, int16_t a, size_t first)> put;  // source pixels first ...
    std::function<uint32_t(int p, bool at_block_end)> pixel;      // what pixel p leaves
    bool draws;
  };
  const Writer writers[] = {
      {"PutScanLine",
       [&](int16_t y, int16_t a, size_t first) {
         PutScanLine(y, a, int16_t(a + 99), std::span(raw).subspan(first * bpp()));
       },
       [&](int p, bool at_end) { return RunPixel(p) & (at_end ? low : ~0u); }, true},
      {"PutScanLine8",
       [&](int16_t y, int16_t a, size_t first) {
         PutScanLine8(y, a, int16_t(a + 99), colours, std::span(indices).subspan(first));
       },
       [&](int p, bool) { return entry(colours, p); }, !palette},
      {"PutScanLine8 with fourth bytes",
       [&](int16_t y, int16_t a, size_t first) {
         PutScanLine8(y, a, int16_t(a + 99), with_fourth, std::span(indices).subspan(first));
       },
       [&](int p, bool at_end) { return entry(with_fourth, p) & (at_end ? low : ~0u); },
       !palette},
      {"PutScanLine24",
       [&](int16_t y, int16_t a, size_t first) {
         PutScanLine24(y, a, int16_t(a + 99), std::span(triples).subspan(3 * first));
       },
       [&](int p, bool) { return converted_pixel(p); }, !palette},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    FillPage(0x5A);
    w.put(y_, x0_, 0);
    if (!w.draws) {
      ExpectUntouchedBeside(0, 0);
      continue;
    }
    ExpectPixels(y_, 100, [&](int p) { return w.pixel(p, true); });
    EXPECT_EQ(Stored(x0_ + 100, y_), Background()) << "the next block's first pixel";
    ExpectUntouchedBeside(1, 100);
    w.put(y_, int16_t(x0_ + 100), 100);
    ExpectPixels(y_, 200, [&](int p) { return w.pixel(p, p < 100); });
    ExpectUntouchedBeside(1, 200);
  }
}

// PutScanLines24 with its first row ending exactly at the block end and the rows after it in
// the next block: each row as its own conversion, the window left on the next block. (At 32
// bits the rows that fit in a block go in one call; none after the first fits in its block.)
TEST_P(ScanLineAtBlockEnd, BottomUpRowsFromTheBlockEndOn) {
  constexpr size_t kStride = 300;
  std::vector<uint8_t> rows(4 * kStride);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 29 + (i >> 5) + 3);
  PutScanLines24(y_, x0_, int16_t(x0_ + 99), rows, kStride, 4);
  if (bpp() == 1) return ExpectUntouchedBeside(0, 0);
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> converted(100 * 4, 0);
    ConvertRow24(converted, std::span(rows).subspan(size_t(3 - k) * kStride, kStride), 100);
    ExpectPixels(y_ + k, 100, [&](int p) {
      uint32_t v = 0;
      for (int i = 0; i < bpp(); ++i) v |= uint32_t(converted[size_t(p) * bpp() + i]) << (8 * i);
      return v;
    });
  }
  ExpectUntouchedBeside(4, 100);
  const uint32_t last_row = uint32_t(ByteAt(x0_, y_ + 3));
  EXPECT_EQ(Screen.CurrentBank, uint16_t((last_row >> 16) << Screen.BankShift));
}

// ---------------------------------------------------------------- against single pixels

// PutScanLine against the plain way to the same screen, one StorePixel per pixel by the
// rule: a run without a key that ends before its window's end is copied as it is; any other
// run goes pixel by pixel, leaving key pixels undrawn and, in 32 bits, comparing and writing
// pixels with a fourth byte of 0. Every row of the page at every depth and window
// granularity, with and without a key, and runs that end exactly at a block end.
class ScanLineAgainstPixels : public ScanLineTest, public ::testing::WithParamInterface<uint16_t> {
 protected:
  void SetUpMode(int bits) {
    BootWithGranularity(GetParam());
    SetMode(bits);
  }
  void PlainRun(int16_t y, int16_t a, int16_t b, const std::vector<uint8_t>& run) {
    const size_t n = size_t(b - a + 1), bytes = n * size_t(bpp());
    const uint32_t start = LinearAddress(a, y);
    if (Screen.TransparentColour < 0 && (start & 0xFFFF) + bytes < 0x10000) {
      for (size_t i = 0; i < bytes; ++i) vram()[start + i] = run[i];
      return;
    }
    for (size_t p = 0; p < n; ++p) {
      uint32_t v = 0;
      for (int i = 0; i < bpp(); ++i) v |= uint32_t(run[p * bpp() + i]) << (8 * i);
      if (bpp() == 4) v &= 0x00FFFFFF;
      if (Screen.TransparentColour >= 0 && v == uint32_t(Screen.TransparentColour)) continue;
      StorePixel(LinearAddress(int16_t(a + p), y), v);
    }
  }
};

TEST_P(ScanLineAgainstPixels, EveryRunIsStoredAsSinglePixelsWould) {
  struct Run {
    int16_t y, a, b;
  };
  for (int bits : kDepths) {
    SetUpMode(bits);
    std::vector<Run> runs;
    for (int16_t y = 0; y < 480; ++y) runs.push_back({y, 0, 639});
    // Runs that end exactly at a block end, where it falls on a pixel boundary.
    for (uint32_t end = 0x10000; end < 480u * pitch(); end += 0x10000) {
      const int16_t y = int16_t(end / pitch());
      if ((end - y * pitch()) % bpp() == 0 && end > y * pitch())
        runs.push_back({y, 0, int16_t((end - y * pitch()) / bpp() - 1)});
    }
    const std::vector<uint8_t> run = MakeRun(640);
    for (int32_t key : {-1, int32_t(RunPixel(7) & (bits == 32 ? 0x00FFFFFF : 0xFFFFFFFF))}) {
      Screen.TransparentColour = key;
      FillPage(0x5A);
      for (const Run& r : runs) PlainRun(r.y, r.a, r.b, run);
      const std::vector<uint8_t> plain(vram().begin(), vram().end());
      FillPage(0x5A);
      for (const Run& r : runs) PutScanLine(r.y, r.a, r.b, run);
      ASSERT_TRUE(std::equal(plain.begin(), plain.end(), vram().begin()))
          << bits << " bits, key " << key;
    }
  }
}

// PutScanLine24 against ConvertRow24 into a row buffer and PutScanLine of it: every row of
// the page, ends in either order, a clip rectangle that cuts the runs on both sides, with and
// without a key; nothing on a palette screen, nothing from a source shorter than the run.
TEST_P(ScanLineAgainstPixels, TwentyFourBitRowsDrawAsConvertedScanLinesWould) {
  std::vector<uint8_t> source(640 * 3);
  for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 29 + (i >> 7));
  for (int bits : kDepths) {
    for (bool keyed : {false, true}) {
      std::vector<uint8_t> screens[2];
      for (int way = 0; way < 2; ++way) {
        SetUpMode(bits);
        FillPage(0x5A);
        SetClip(3, 0, 630, 480);
        if (keyed) SetTransparentColour(RgbToColour(source[5], source[4], source[3]));
        for (int16_t y = 0; y < 480; ++y) {
          const int16_t x1 = int16_t(y % 7), x2 = int16_t(639 - y % 5);
          if (way == 0) {
            std::vector<uint8_t> converted(640 * 4, 0);
            if (bits != 8) {
              ConvertRow24(converted, source, 640);
              PutScanLine(y, y % 2 ? x1 : x2, y % 2 ? x2 : x1, converted);
            }
          } else {
            PutScanLine24(y, y % 2 ? x1 : x2, y % 2 ? x2 : x1, source);
            PutScanLine24(y, 0, 640, source);  // one pixel more than the source holds
          }
        }
        screens[way].assign(vram().begin(), vram().end());
      }
      ASSERT_TRUE(screens[0] == screens[1]) << bits << " bits" << (keyed ? ", keyed" : "");
    }
  }
}

// PutScanLine8 against ConvertRow8 into a row buffer and PutScanLine of it, through a full
// table and one of 200 entries: every row of the page, ends in either order, a clip rectangle
// that cuts the runs on both sides, with and without a key. Rows whose shown indices reach
// beyond the short table draw nothing; so does a palette screen and a source shorter than the
// run.
TEST_P(ScanLineAgainstPixels, IndexRowsDrawAsConvertedScanLinesWould) {
  std::vector<uint8_t> clean(640), beyond(640);
  for (size_t i = 0; i < clean.size(); ++i) clean[i] = uint8_t((i * 37 + (i >> 5)) % 200);
  beyond = clean;
  beyond[300] = 250;
  std::vector<uint32_t> table(256);
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint32_t(i * 0x01030507u + 0x11);
  for (int bits : kDepths) {
    for (size_t entries : {size_t(256), size_t(200)}) {
      for (bool keyed : {false, true}) {
        const std::span<const uint32_t> used(table.data(), entries);
        std::vector<uint8_t> screens[2];
        for (int way = 0; way < 2; ++way) {
          SetUpMode(bits);
          FillPage(0x5A);
          SetClip(3, 0, 630, 480);
          const uint32_t mask = bits == 32 || bits == 24 ? 0x00FFFFFF : 0xFFFF;
          if (keyed) Screen.TransparentColour = int32_t(table[clean[3]] & mask);
          for (int16_t y = 0; y < 480; ++y) {
            const int16_t x1 = int16_t(y % 7), x2 = int16_t(639 - y % 5);
            const std::vector<uint8_t>& source = y % 3 == 0 ? beyond : clean;
            if (way == 0) {
              std::vector<uint8_t> converted(640 * 4, 0);
              if (bits != 8 && (entries == 256 || &source == &clean)) {
                ConvertRow8(used, converted, source, 640);
                PutScanLine(y, y % 2 ? x1 : x2, y % 2 ? x2 : x1, converted);
              }
            } else {
              PutScanLine8(y, y % 2 ? x1 : x2, y % 2 ? x2 : x1, used, source);
              PutScanLine8(y, 0, 640, used, source);  // one pixel more than the source holds
            }
          }
          screens[way].assign(vram().begin(), vram().end());
        }
        ASSERT_TRUE(screens[0] == screens[1])
            << bits << " bits, " << entries << " entries" << (keyed ? ", keyed" : "");
      }
    }
  }
}

// PutScanLines24 against ConvertRow24 and PutScanLine of each row: blocks of rows stored bottom
// row first, drawn partly above, inside and below a clip rectangle that also cuts the runs on
// both sides, ends in either order, with and without a key, on every depth; the window is left
// on the block the plain way leaves it on. A block shorter than its rows draws nothing. The
// last block holds over 1 MB of rows, which are drawn one at a time with prefetch hints.
TEST_P(ScanLineAgainstPixels, BlocksOfBottomUpRowsDrawAsEachRowWould) {
  struct Block {
    int16_t y, x1, x2;
    int32_t count;
  };
  constexpr size_t kStride = 640 * 3 + 4;
  constexpr Block kBlocks[] = {{-7, 0, 639, 40}, {20, 630, 1, 300}, {300, 5, 600, 200},
                               {100, 2, 2, 1}, {460, 300, 320, 30}, {-1900, 1, 638, 2200}};
  std::vector<uint8_t> rows(kStride * 2200);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 29 + (i >> 9));
  for (int bits : kDepths) {
    for (bool keyed : {false, true}) {
      std::vector<uint8_t> screens[2];
      uint16_t banks[2] = {0, 0};
      for (int way = 0; way < 2; ++way) {
        SetUpMode(bits);
        FillPage(0x5A);
        SetClip(3, 2, 630, 470);
        if (keyed) SetTransparentColour(RgbToColour(rows[5], rows[4], rows[3]));
        for (const Block& b : kBlocks) {
          if (way == 1) {
            PutScanLines24(b.y, b.x1, b.x2, rows, kStride, b.count);
            // one row more than the block holds: nothing
            PutScanLines24(b.y, b.x1, b.x2, std::span(rows).first(kStride * size_t(b.count)),
                           kStride, b.count + 1);
            continue;
          }
          for (int32_t k = 0; k < b.count; ++k) {
            if (bits == 8) break;
            const std::span<const uint8_t> row =
                std::span(rows).subspan(size_t(b.count - 1 - k) * kStride, kStride);
            std::vector<uint8_t> converted(640 * 4, 0);
            ConvertRow24(converted, row, 640);
            PutScanLine(int16_t(b.y + k), b.x1, b.x2, converted);
          }
        }
        screens[way].assign(vram().begin(), vram().end());
        banks[way] = Screen.CurrentBank;
      }
      ASSERT_TRUE(screens[0] == screens[1]) << bits << " bits" << (keyed ? ", keyed" : "");
      EXPECT_EQ(banks[0], banks[1]) << bits << " bits" << (keyed ? ", keyed" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Granularity, ScanLineAgainstPixels, ::testing::Values(64, 4),
                         [](const auto& info) { return "Kb" + std::to_string(info.param); });

// ---------------------------------------------------------------- buffers with their size

TEST_P(ScanLineDepths, RunLongerThanTheBufferDrawsNothing) {
  const std::vector<uint8_t> run = MakeRun(16);
  const std::span<const uint8_t> short_run(run.data(), run.size() - 1);
  PutScanLine(0, 0, 15, short_run);
  // Clipped to 6 pixels, the run still claims 16.
  SetClip(0, 0, 6, 480);
  PutScanLine(1, 0, 15, short_run);
  Screen.TransparentColour = 0;  // the keyed path checks as well
  PutScanLine(2, 0, 15, short_run);
  EXPECT_TRUE(Changed().empty());
  PutScanLine(3, 0, 15, run);
  EXPECT_EQ(Changed().size(), 6u);
}

TEST_P(ScanLineDepths, ReadLongerThanTheBufferReadsNothing) {
  PutPage();
  std::vector<uint8_t> back(size_t(16) * bpp() - 1, 0xEE);
  GetScanLine(0, 0, 15, back);
  EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t b) { return b == 0xEE; }));
}

}  // namespace

}  // namespace vorn
