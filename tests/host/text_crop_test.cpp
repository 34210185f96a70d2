// The part of a text screen the page shows: the cells that hold text, the expected ones from
// the start, in a box that only grows.
#include <gtest/gtest.h>

#include <string_view>

#include "host/text_crop.h"
#include "text_frame.h"

namespace vorn {
namespace {

using host::CellBox;
using host::FrameArea;

using test::Put;
using test::TextFrame;

void ExpectArea(const FrameArea& a, const FrameArea& expected, std::string_view what) {
  EXPECT_EQ(a.x, expected.x) << what;
  EXPECT_EQ(a.y, expected.y) << what;
  EXPECT_EQ(a.w, expected.w) << what;
  EXPECT_EQ(a.h, expected.h) << what;
}

TEST(TextCropTest, WrittenCellsAreTheBoxOfEveryCellThatShowsSomething) {
  pc::Frame f = TextFrame(80, 25);
  EXPECT_TRUE(host::WrittenCells(f).empty()) << "a blank screen";
  Put(f, 0, 31, "VORN RATING TEST");
  Put(f, 3, 0, "( ) No");
  EXPECT_EQ(host::WrittenCells(f), (CellBox{0, 0, 47, 4}));
  // A blank on a coloured background shows; a NUL or 255 on black does not.
  Put(f, 9, 70, " ", 0x17);
  Put(f, 20, 79, "\xFF");
  f.cells[size_t(24) * 80] = 0x0700;
  EXPECT_EQ(host::WrittenCells(f), (CellBox{0, 0, 71, 10}));
  pc::Frame graphics;
  graphics.kind = pc::Frame::Kind::kGraphics;
  EXPECT_TRUE(host::WrittenCells(graphics).empty());
}

TEST(TextCropTest, TheExpectedCellsShowFromTheStartAndTheBoxOnlyGrows) {
  host::TextCrop crop;
  crop.Expect({0, 0, 61, 4});
  pc::Frame f = TextFrame(80, 25);
  EXPECT_TRUE(crop.See(f)) << "the first text screen";
  const FrameArea expected{-4, -4, 61 * 8 + 8, 4 * 16 + 8};  // half a cell around the cells
  ExpectArea(crop.Shown(), expected, "a blank screen: the expected cells");
  Put(f, 0, 31, "VORN RATING TEST");
  Put(f, 1, 0, "Is there an odd, strange or whimsical storyline in your game?");
  EXPECT_FALSE(crop.See(f)) << "text inside the expected cells";
  ExpectArea(crop.Shown(), expected, "the longest question");
  Put(f, 10, 70, "!");
  EXPECT_TRUE(crop.See(f)) << "a character past them";
  const FrameArea grown{-4, -4, 71 * 8 + 8, 11 * 16 + 8};
  ExpectArea(crop.Shown(), grown, "grown to the character");
  EXPECT_FALSE(crop.See(TextFrame(80, 25))) << "cleared, the box stays";
  ExpectArea(crop.Shown(), grown, "after the clear");
  // A graphics screen is shown whole; back on text, the box is as it was.
  pc::Frame graphics;
  graphics.kind = pc::Frame::Kind::kGraphics;
  EXPECT_TRUE(crop.See(graphics));
  ExpectArea(crop.Shown(), {}, "graphics");
  EXPECT_TRUE(crop.See(TextFrame(80, 25)));
  ExpectArea(crop.Shown(), grown, "text again");
  // Another text size starts afresh, the expected cells held inside it.
  EXPECT_TRUE(crop.See(TextFrame(40, 25)));
  ExpectArea(crop.Shown(), {-4, -4, 40 * 8 + 8, 4 * 16 + 8}, "40 columns");
}

TEST(TextCropTest, WithNothingExpectedTheWholeScreenShowsUntilTextIsWritten) {
  host::TextCrop crop;
  pc::Frame f = TextFrame(80, 25);
  EXPECT_FALSE(crop.See(f));
  ExpectArea(crop.Shown(), {}, "a blank screen");
  Put(f, 0, 0, "VESA not supported");
  EXPECT_TRUE(crop.See(f));
  ExpectArea(crop.Shown(), {-4, -4, 18 * 8 + 8, 16 + 8}, "one line");
}

}  // namespace
}  // namespace vorn
