// The displayed page: the display start the adapter gets, and the software cursor carried
// over to the new page and taken off the old one.
#include <gtest/gtest.h>

#include <vector>

#include "mouse/cursor.h"
#include "support/machine_fixture.h"
#include "video/mode_switch.h"
#include "video/pages.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

class PagesTest : public MachineTest, public ::testing::WithParamInterface<int16_t> {
 protected:
  void SetUp() override {
    int16_t depth = GetParam();
    SetMode640x480(depth);
    ASSERT_EQ(depth, GetParam());
    ASSERT_GE(GetMaxPage(), 2);
    // Every byte of the first three pages between 0x20 and 0xDF: never the arrow's colours.
    for (size_t i = 0; i < WatchedBytes(); ++i) Memory()[i] = uint8_t(0x20 + (i * 5 + i / 997) % 0xC0);
    original_ = Watched();
  }

  int Height() const { return Screen.ModeInfo.YResolution(); }
  size_t Pitch() const { return Screen.ModeInfo.BytesPerScanLine(); }
  size_t Bpp() const { return Screen.BytesPerPixel; }
  size_t WatchedBytes() const { return 3 * Height() * Pitch(); }
  uint8_t* Memory() { return machine().video().memory().data(); }
  std::vector<uint8_t> Watched() { return {Memory(), Memory() + WatchedBytes()}; }

  // The 16 x 16 pixels at (x, y) of a page, row by row, as bytes.
  std::vector<uint8_t> Square(const std::vector<uint8_t>& bytes, int page, int x, int y) const {
    std::vector<uint8_t> square;
    for (int r = 0; r < 16; ++r) {
      size_t at = size_t(page * Height() + y + r) * Pitch() + size_t(x) * Bpp();
      square.insert(square.end(), bytes.begin() + at, bytes.begin() + at + 16 * Bpp());
    }
    return square;
  }
  std::vector<uint8_t> Square(int page, int x, int y) { return Square(Watched(), page, x, y); }
  // The same with -1 for every byte that still shows the pattern: the cursor's look,
  // whatever lies under it.
  std::vector<int> Look(int page, int x, int y) {
    const auto now = Square(page, x, y), before = Square(original_, page, x, y);
    std::vector<int> look(now.size());
    for (size_t i = 0; i < now.size(); ++i) look[i] = now[i] == before[i] ? -1 : now[i];
    return look;
  }

  struct Display {
    int16_t visible;
    uint16_t start_x, start_y;      // ScreenState
    uint16_t shown_x, shown_y;      // the adapter
    bool operator==(const Display&) const = default;
  };
  Display Now() {
    return {Screen.VisiblePage, Screen.DisplayStartX, Screen.DisplayStartY,
            machine().video().display_start_x(), machine().video().display_start_y()};
  }

  std::vector<uint8_t> original_;
};

TEST_P(PagesTest, PagesOutOfReachOrAlreadyShownChangeNothing) {
  const Display start = Now();
  SetVisiblePage(0);  // shown since the mode was set
  EXPECT_TRUE(Now() == start);
  SetVisiblePage(1);
  const Display before = Now();
  const int16_t pages[] = {1, -1, int16_t(GetMaxPage() + 1), 0x7FFF, int16_t(-0x8000)};
  for (int16_t page : pages) {
    SetVisiblePage(page);
    EXPECT_TRUE(Now() == before) << page;
  }
  EXPECT_EQ(Watched(), original_);
}

TEST_P(PagesTest, TheDisplayStartIsThePagesFirstRow) {
  SetVisiblePage(1);
  EXPECT_TRUE(Now() == (Display{1, 0, 480, 0, 480}));
  const int16_t last = GetMaxPage();
  SetVisiblePage(last);
  const uint16_t start = uint16_t(last * 480);
  EXPECT_TRUE(Now() == (Display{last, 0, start, 0, start}));
  SetVisiblePage(0);
  EXPECT_TRUE(Now() == (Display{0, 0, 0, 0, 0}));
  EXPECT_EQ(Watched(), original_);  // no cursor, no block drawn
}

TEST_P(PagesTest, TheCursorFollowsToTheNewPage) {
  machine().mouse().Deliver(100, 50, 0);
  MouseShow();
  const auto arrow = Look(0, 100, 50);
  ASSERT_NE(arrow, std::vector<int>(arrow.size(), -1));
  Screen.TransparentColour = 0x21;
  SetActivePage(2);

  SetVisiblePage(1);
  EXPECT_EQ(Look(1, 100, 50), arrow);
  EXPECT_EQ(Square(0, 100, 50), Square(original_, 0, 100, 50));
  EXPECT_EQ(Screen.Mouse.CursorVisible, 1);
  EXPECT_EQ(Screen.Mouse.CursorX, 100);
  EXPECT_EQ(Screen.Mouse.CursorY, 50);
  EXPECT_EQ(Screen.TransparentColour, 0x21);
  EXPECT_EQ(Screen.OriginY, 2 * Height());
  EXPECT_TRUE(Now() == (Display{1, 0, 480, 0, 480}));

  // Back and forth: every page keeps only its own pixels.
  SetVisiblePage(0);
  EXPECT_EQ(Look(0, 100, 50), arrow);
  EXPECT_EQ(Square(1, 100, 50), Square(original_, 1, 100, 50));
  MouseHide();
  EXPECT_EQ(Watched(), original_);
}

TEST_P(PagesTest, TheCursorGoesWhereThePointerIsNow) {
  machine().mouse().Deliver(100, 50, 0);
  MouseShow();
  const auto arrow = Look(0, 100, 50);
  machine().mouse().Deliver(300, 200, 0);  // not yet refreshed
  SetVisiblePage(1);
  EXPECT_EQ(Look(1, 300, 200), arrow);
  EXPECT_EQ(Square(0, 100, 50), Square(original_, 0, 100, 50));
  MouseHide();
  EXPECT_EQ(Watched(), original_);
}

TEST_P(PagesTest, AHiddenCursorIsNotDrawnOnEitherPage) {
  machine().mouse().Deliver(100, 50, 0);
  MouseShow();
  MouseHide();
  SetVisiblePage(1);
  EXPECT_EQ(Screen.Mouse.CursorVisible, 0);
  EXPECT_EQ(Watched(), original_);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, PagesTest, ::testing::Values(8, 15, 16, 24, 32),
                         [](const auto& info) { return std::to_string(info.param) + "bpp"; });

}  // namespace

}  // namespace vorn
