// The software cursor: drawn over a patterned screen and checked in video memory, so that a
// pixel the cursor leaves alone, draws or restores can be told apart in every depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mouse/cursor.h"
#include "mouse/mouse_events.h"
#include "platform/bios.h"
#include "support/machine_fixture.h"
#include "video/mode_switch.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

struct Depth {
  int16_t bits;
  uint32_t white;  // the arrow's white as a pixel value
};

const Depth kDepths[] = {
    {8, 0x0F}, {15, 0xFFFF}, {16, 0xFFFF}, {24, 0xFFFFFF}, {32, 0x00FFFFFF},
};

std::string DepthName(const ::testing::TestParamInfo<Depth>& info) {
  return std::to_string(info.param.bits) + "bpp";
}

class CursorTest : public MachineTest, public ::testing::WithParamInterface<Depth> {
 protected:
  void SetUp() override { SetMode(GetParam().bits); }

  void SetMode(int16_t bits) {
    int16_t depth = bits;
    SetMode640x480(depth);
    ASSERT_EQ(depth, bits);
    FillPattern();
  }

  int Width() const { return Screen.ModeInfo.XResolution(); }
  int Height() const { return Screen.ModeInfo.YResolution(); }
  size_t Pitch() const { return Screen.ModeInfo.BytesPerScanLine(); }
  size_t Bpp() const { return Screen.BytesPerPixel; }
  // The low BytesPerPixel bytes of a value.
  uint32_t InDepth(uint32_t value) const {
    return Bpp() == 4 ? value : value & ((1u << (8 * Bpp())) - 1);
  }
  // Pages 0 and 1: everything a stray write of the cursor could reach.
  size_t WatchedBytes() const { return 2 * Height() * Pitch(); }

  uint8_t* Memory() { return machine().video().memory().data(); }

  // Every byte between 0x20 and 0xDF: never the arrow's black, white or transparent value.
  void FillPattern() {
    for (size_t i = 0; i < WatchedBytes(); ++i) Memory()[i] = uint8_t(0x20 + (i * 7 + i / 641) % 0xC0);
    original_.assign(Memory(), Memory() + WatchedBytes());
  }

  std::vector<uint8_t> Watched() { return {Memory(), Memory() + WatchedBytes()}; }

  uint32_t Pixel(const std::vector<uint8_t>& bytes, int x, int y) const {
    uint32_t value = 0;
    size_t at = size_t(y) * Pitch() + size_t(x) * Bpp();
    for (size_t b = 0; b < Bpp(); ++b) value |= uint32_t(bytes[at + b]) << (8 * b);
    return value;
  }
  uint32_t Shown(int x, int y) { return Pixel(Watched(), x, y); }
  uint32_t Original(int x, int y) const { return Pixel(original_, x, y); }

  // What the cursor looks like at (x, y): the 16 x 16 pixels as they stand now, with -1 for
  // a pixel that still shows the pattern. Pixels beyond the right edge count as -1.
  std::vector<int64_t> Look(int x, int y) {
    std::vector<int64_t> look;
    auto bytes = Watched();
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        const bool on_screen = x + c < Width();
        const uint32_t now = on_screen ? Pixel(bytes, x + c, y + r) : 0;
        look.push_back(!on_screen || now == Original(x + c, y + r) ? -1 : int64_t(now));
      }
    }
    return look;
  }

  // Pixels (x, y) of the first page that differ from the pattern.
  std::set<std::pair<int, int>> Changed() {
    std::set<std::pair<int, int>> changed;
    auto bytes = Watched();
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != original_[i]) {
        changed.insert({int((i % Pitch()) / Bpp()), int(i / Pitch())});
      }
    }
    return changed;
  }

  void Point(int x, int y) { machine().mouse().Deliver(x, y, 0); }

  std::vector<uint8_t> original_;
};

TEST_P(CursorTest, ShowDrawsTheArrowAtThePointer) {
  Point(100, 50);
  MouseShow();
  const uint32_t white = GetParam().white;
  EXPECT_EQ(Shown(100, 50), 0u);
  EXPECT_EQ(Shown(101, 50), 0u);
  EXPECT_EQ(Shown(102, 50), Original(102, 50));
  EXPECT_EQ(Shown(101, 51), white);
  EXPECT_EQ(Shown(102, 52), white);
  EXPECT_EQ(Shown(100, 52), 0u);
  // The tip of the arrow's last row, and its widest row's right end.
  EXPECT_EQ(Shown(109, 58), 0u);
  EXPECT_EQ(Shown(110, 58), Original(110, 58));
  EXPECT_EQ(Shown(108, 58), white);
  for (auto [x, y] : Changed()) {
    EXPECT_TRUE(x >= 100 && x < 116 && y >= 50 && y < 66) << x << "," << y;
  }
  EXPECT_EQ(Screen.Mouse.CursorVisible, 1);
  EXPECT_EQ(Screen.Mouse.CursorX, 100);
  EXPECT_EQ(Screen.Mouse.CursorY, 50);
  EXPECT_EQ(Screen.CursorNeedsInit, 0);

  MouseHide();
  EXPECT_EQ(Watched(), original_);
  EXPECT_EQ(Screen.Mouse.CursorVisible, 0);
}

TEST_P(CursorTest, TheArrowIsDrawnInBlackAndItsOwnWhiteOnly) {
  Point(200, 100);
  MouseShow();
  std::set<uint32_t> drawn;
  for (auto [x, y] : Changed()) drawn.insert(Shown(x, y));
  EXPECT_EQ(drawn, (std::set<uint32_t>{0u, GetParam().white}));
}

TEST_P(CursorTest, RefreshMovesTheCursorWithoutTraces) {
  Point(100, 50);
  MouseShow();
  const auto arrow = Look(100, 50);

  struct Step {
    int x, y;
  } steps[] = {{101, 50}, {104, 53}, {96, 47}, {300, 200}, {299, 201}};
  for (const Step& s : steps) {
    Point(s.x, s.y);
    MouseRefresh();
    EXPECT_EQ(Look(s.x, s.y), arrow) << s.x << "," << s.y;
    EXPECT_EQ(Screen.Mouse.CursorX, s.x);
    EXPECT_EQ(Screen.Mouse.CursorY, s.y);
  }
  // The block restored before the new one was saved: nothing of an earlier arrow remains.
  MouseHide();
  EXPECT_EQ(Watched(), original_);
}

TEST_P(CursorTest, RefreshAtTheSamePlaceDrawsNothing) {
  Point(100, 50);
  MouseShow();
  // Something drawn over the cursor stays until the cursor moves.
  std::memset(Memory() + 50 * Pitch() + 100 * Bpp(), 0x33, 16 * Bpp());
  const auto covered = Watched();
  MouseRefresh();
  EXPECT_EQ(Watched(), covered);
}

TEST_P(CursorTest, ASecondShowOnlyAsksTheDriver) {
  Point(100, 50);
  MouseShow();
  const auto shown = Watched();
  // A position set on the driver without an event reaches the fields only through MouseShow.
  pc::Registers r;
  r.ax = 0x0004;
  r.cx = 200;
  r.dx = 120;
  pc::Int33(r);
  EXPECT_EQ(Screen.Mouse.MousePosX.load(), 100);
  MouseShow();
  EXPECT_EQ(Screen.Mouse.MousePosX.load(), 200);
  EXPECT_EQ(Screen.Mouse.MousePosY.load(), 120);
  EXPECT_EQ(Watched(), shown);
  EXPECT_EQ(Screen.Mouse.CursorX, 100);
  EXPECT_EQ(Screen.Mouse.CursorY, 50);
  // The next refresh follows the new position.
  MouseRefresh();
  EXPECT_EQ(Shown(200, 120), 0u);
  EXPECT_EQ(Shown(100, 50), Original(100, 50));
}

TEST_P(CursorTest, HidingAHiddenCursorDoesNothing) {
  MouseHide();  // never shown
  EXPECT_EQ(Watched(), original_);
  Point(100, 50);
  MouseShow();
  MouseHide();
  Memory()[50 * Pitch() + 100 * Bpp()] = 0x44;  // drawn after the cursor went
  const auto after = Watched();
  MouseHide();
  EXPECT_EQ(Watched(), after);
  EXPECT_EQ(Screen.Mouse.CursorVisible, 0);
}

TEST_P(CursorTest, MoveToAHiddenCursorOnlyMovesThePointer) {
  Point(100, 50);
  MouseMoveTo(300, 200);
  EXPECT_EQ(machine().mouse().x(), 300);
  EXPECT_EQ(machine().mouse().y(), 200);
  EXPECT_EQ(Screen.Mouse.MousePosX.load(), 300);
  EXPECT_EQ(Screen.Mouse.MousePosY.load(), 200);
  EXPECT_EQ(Screen.Mouse.CursorVisible, 0);
  EXPECT_EQ(Watched(), original_);
}

TEST_P(CursorTest, MoveToAVisibleCursorDrawsItWhereTheDriverPutThePointer) {
  Point(100, 50);
  MouseShow();
  const auto arrow = Look(100, 50);
  SetMouseRange(0, 0, 400, 300);
  MouseMoveTo(500, 250);  // the driver keeps the pointer inside its range
  EXPECT_EQ(Screen.Mouse.CursorVisible, 1);
  EXPECT_EQ(Screen.Mouse.CursorX, 400);
  EXPECT_EQ(Screen.Mouse.CursorY, 250);
  EXPECT_EQ(Look(400, 250), arrow);
  EXPECT_EQ(Shown(100, 50), Original(100, 50));
  MouseHide();
  EXPECT_EQ(Watched(), original_);
}

TEST_P(CursorTest, ANewImageShowsAHiddenCursor) {
  std::vector<uint8_t> image(256 * Bpp());
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(0x10 + i % 0x80);
  Point(100, 50);
  SetCursorImage(image);
  EXPECT_EQ(Screen.Mouse.CursorVisible, 1);
  EXPECT_EQ(Screen.CursorNeedsInit, 0);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(0, std::memcmp(Memory() + (50 + r) * Pitch() + 100 * Bpp(),
                             image.data() + r * 16 * Bpp(), 16 * Bpp()))
        << "row " << r;
  }
  MouseHide();
  SetCursorImage(image);  // hidden again before the call: visible afterwards
  EXPECT_EQ(Screen.Mouse.CursorVisible, 1);
  MouseHide();
  EXPECT_EQ(Watched(), original_);
}

TEST_P(CursorTest, AShortImageIsRefused) {
  Point(100, 50);
  std::vector<uint8_t> image(256 * Bpp() - 1, 0x11);
  const auto store = Screen.Mouse.CursorStore;
  SetCursorImage(image);
  EXPECT_EQ(Screen.Mouse.CursorVisible, 0);
  EXPECT_EQ(Screen.CursorNeedsInit, 1);
  EXPECT_EQ(Screen.Mouse.CursorStore, store);
  EXPECT_EQ(Watched(), original_);
}

TEST_P(CursorTest, TheKeyColourLeavesItsPixelsOut) {
  // Left half of every row in the key, right half in a colour of its own.
  const uint32_t key = InDepth(0x01020304u);
  std::vector<uint8_t> image(256 * Bpp());
  for (int p = 0; p < 256; ++p) {
    uint32_t value = (p % 16) < 8 ? key : 0x00C0C0C0u;
    for (size_t b = 0; b < Bpp(); ++b) image[p * Bpp() + b] = uint8_t(value >> (8 * b));
  }
  Point(100, 50);
  SetCursorKeyColour(key);
  SetCursorImage(image);
  EXPECT_EQ(Shown(100, 50), Original(100, 50));
  EXPECT_EQ(Shown(107, 65), Original(107, 65));
  const uint32_t own = InDepth(0x00C0C0C0u);
  EXPECT_EQ(Shown(108, 50), own);
  EXPECT_EQ(Shown(115, 65), own);
  // The next mode switch brings the arrow and its key back.
  MouseHide();
  SetMode(GetParam().bits);
  MouseShow();
  EXPECT_EQ(Screen.Mouse.CursorKeyColour, 0xFFu);
  EXPECT_EQ(Shown(101, 51), GetParam().white);
  EXPECT_EQ(Shown(102, 50), Original(102, 50));
}

TEST_P(CursorTest, AtTheRightEdgeOnlyTheLeftColumnsAppear) {
  Point(100, 50);
  MouseShow();
  const auto arrow = Look(100, 50);
  MouseHide();

  const int x = Width() - 8;
  Point(x, 50);
  MouseShow();
  for (auto [cx, cy] : Changed()) {
    EXPECT_TRUE(cx >= x && cx < Width() && cy >= 50 && cy < 66) << cx << "," << cy;
  }
  const auto clipped = Look(x, 50);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      EXPECT_EQ(clipped[r * 16 + c], c < 8 ? arrow[r * 16 + c] : -1) << r << "," << c;
    }
  }
  MouseHide();
  EXPECT_EQ(Watched(), original_);
}

TEST_P(CursorTest, BeyondTheLastPixelNothingIsSavedOrDrawn) {
  Point(Width(), Height());  // the driver's range ends one beyond the last pixel
  MouseShow();
  EXPECT_EQ(Screen.Mouse.CursorX, Width());
  EXPECT_EQ(Watched(), original_);
  MouseHide();
  EXPECT_EQ(Watched(), original_);
}

TEST_P(CursorTest, TheCursorIsDrawnOnTheDisplayedPageWhateverThePageDrawnTo) {
  ASSERT_GE(GetMaxPage(), 1);
  SetActivePage(1);
  Screen.TransparentColour = 0x22;
  Point(100, 50);
  MouseShow();
  EXPECT_EQ(Shown(100, 50), 0u);  // page 0
  EXPECT_EQ(Shown(100, 50 + Height()), Original(100, 50 + Height()));  // page 1 untouched
  EXPECT_EQ(Screen.OriginY, Height());
  EXPECT_EQ(Screen.TransparentColour, 0x22);
  Point(120, 60);
  MouseRefresh();
  MouseHide();
  EXPECT_EQ(Screen.OriginY, Height());
  EXPECT_EQ(Screen.TransparentColour, 0x22);
  EXPECT_EQ(Watched(), original_);
}

TEST_P(CursorTest, HidingAfterTheReturnToTextPaintsNothing) {
  Point(100, 50);
  MouseShow();
  RestoreTextMode();
  const auto after_restore = Watched();
  MouseHide();
  EXPECT_EQ(Screen.Mouse.CursorVisible, 0);
  EXPECT_EQ(Watched(), after_restore);
}

// The arrow as Look shows it over the pattern: -1 where it is transparent, else black or the
// depth's white.
std::vector<int64_t> Arrow(uint32_t white) {
  const uint16_t mask[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                             0x003F, 0x003F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F};
  const uint16_t bits[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                             0x7F80, 0x7800, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};
  std::vector<int64_t> look;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      const uint16_t bit = uint16_t(0x8000 >> c);
      look.push_back((mask[r] & bit) ? -1 : (bits[r] & bit) ? int64_t(white) : 0);
    }
  }
  return look;
}

// A mode set with the cursor shown, then a program that draws its screen and shows the
// cursor: the mode set draws nothing and pastes nothing, the show draws the new depth's arrow
// over the program's picture, and moving and hiding the cursor change nothing else. The same
// depth at another size keeps the pixel size, so an old background would fit exactly; another
// depth would reinterpret it.
TEST_P(CursorTest, AModeSetUnderTheShownCursorLeavesTheCursorToTheNextShow) {
  for (const Depth& next : kDepths) {
    const std::string pair = std::to_string(GetParam().bits) + " to " + std::to_string(next.bits);
    SetMode(GetParam().bits);
    Point(100, 50);
    MouseShow();
    int16_t depth = next.bits;
    SetMode800x600(depth);
    ASSERT_EQ(depth, next.bits);
    const auto after_mode_set = Watched();
    EXPECT_TRUE(std::all_of(after_mode_set.begin(), after_mode_set.end(),
                            [](uint8_t b) { return b == 0; }))
        << pair << ": the mode set drew something";

    FillPattern();  // the program draws its screen
    MouseShow();
    EXPECT_EQ(Screen.Mouse.CursorVisible, 1) << pair;
    EXPECT_EQ(Look(100, 50), Arrow(next.white)) << pair;
    for (auto [x, y] : Changed()) {
      ASSERT_TRUE(x >= 100 && x < 116 && y >= 50 && y < 66) << pair << ": " << x << "," << y;
    }

    Point(300, 200);
    MouseRefresh();
    EXPECT_EQ(Look(300, 200), Arrow(next.white)) << pair;
    for (auto [x, y] : Changed()) {
      ASSERT_TRUE(x >= 300 && x < 316 && y >= 200 && y < 216) << pair << ": " << x << "," << y;
    }
    MouseHide();
    EXPECT_EQ(Watched(), original_) << pair;
  }
}

// Until that show the cursor is hidden: a refresh or a hide pastes nothing.
TEST_P(CursorTest, BeforeTheFirstShowAfterAModeSetTheCursorPastesNothing) {
  Point(100, 50);
  MouseShow();
  int16_t depth = GetParam().bits;
  SetMode800x600(depth);
  FillPattern();
  Point(300, 200);
  MouseRefresh();
  MouseHide();
  EXPECT_EQ(Screen.Mouse.CursorVisible, 0);
  EXPECT_EQ(Watched(), original_);
}

// Setting the mode that is already set keeps the screen, and the cursor's background with it.
TEST_P(CursorTest, SettingTheSameModeUnderTheCursorKeepsItsBackground) {
  Point(100, 50);
  MouseShow();
  const auto shown = Watched();
  int16_t depth = GetParam().bits;
  SetMode640x480(depth);
  EXPECT_EQ(Screen.Mouse.CursorVisible, 1);
  EXPECT_EQ(Watched(), shown);
  MouseHide();
  EXPECT_EQ(Watched(), original_);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, CursorTest, ::testing::ValuesIn(kDepths), DepthName);

}  // namespace

}  // namespace vorn
