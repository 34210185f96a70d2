// Detection, mode switching, pages, the clip rectangle, image block sizes and the window.
#include <gtest/gtest.h>

#include <algorithm>

#include "mouse/mouse_events.h"
#include "video/frame_access.h"
#include "video/pixels.h"
#include "video/svga.h"
#include "video_fixture.h"

namespace vorn {

namespace {

class ModeSwitchTest : public VideoTest {};

TEST_F(ModeSwitchTest, DetectsVbeByTheSignatureTheBiosWrites) {
  EXPECT_EQ(VesaDetect(), -1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Screen.VbeInfo.data()), 4), "VESA");
  EXPECT_EQ(GetVideoMemory(), 16u << 20);
}

TEST_F(ModeSwitchTest, WithoutVbeThePresetSignatureStaysAndFails) {
  pc::AdapterConfig no_vbe;
  no_vbe.has_vbe = false;
  Boot(no_vbe);
  EXPECT_EQ(VesaDetect(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Screen.VbeInfo.data()), 4), "ASEV");
}

TEST_F(ModeSwitchTest, VideoMemoryFollowsTheAdapter) {
  pc::AdapterConfig small;
  small.memory_bytes = 4u << 20;
  Boot(small);
  VesaDetect();
  EXPECT_EQ(GetVideoMemory(), 4u << 20);
}

TEST_F(ModeSwitchTest, PixelFormatCodesSetThePixelSize) {
  struct Case {
    int16_t code;
    uint8_t shift;
    uint16_t bytes;
  } cases[] = {
      {0, 0, 1}, {1, 1, 2}, {2, 1, 2}, {3, 2, 4}, {4, 1, 3},
      {0x103, 2, 4},  // only the low byte counts
  };
  for (const Case& c : cases) {
    SetPixelFormat(c.code);
    EXPECT_EQ(Screen.BytesPerPixelShift, c.shift) << c.code;
    EXPECT_EQ(Screen.BytesPerPixel, c.bytes) << c.code;
  }
  SetPixelFormat(4);
  for (int16_t unknown : {5, -1, 0x200 + 7}) {
    SetPixelFormat(unknown);
    EXPECT_EQ(Screen.BytesPerPixel, 3) << unknown;
  }
}

TEST_F(ModeSwitchTest, Mode13hGetsItsGeometryAndKeepsBankShift) {
  Screen.BankShift = 3;
  SetPixelFormat(0);
  SetVideoMode(0x13);
  EXPECT_EQ(video().current_mode(), 0x13);
  EXPECT_EQ(GetScreenWidth(), 320);
  EXPECT_EQ(GetScreenHeight(), 200);
  EXPECT_EQ(GetBytesPerLine(), 320);
  EXPECT_EQ(GetBitsPerPixel(), 8);
  EXPECT_EQ(GetMaxPage(), 0);
  EXPECT_EQ(Screen.BankShift, 3);
  EXPECT_EQ(Screen.ClipRight, 320);
  EXPECT_EQ(Screen.ClipBottom, 200);
}

TEST_F(ModeSwitchTest, SettingAModeResetsTheDrawingState) {
  const uint16_t mode = ModeNumber(640, 480, 32);
  SetPixelFormat(3);
  Screen.CursorNeedsInit = 0;
  Screen.OriginX = 5;
  Screen.OriginY = 7;
  Screen.DisplayStartX = 9;
  Screen.DisplayStartY = 11;
  Screen.ActivePage = 2;
  Screen.VisiblePage = 1;
  Screen.TransparentColour = 0x123;
  Screen.CurrentBank = 0;
  SetVideoMode(int16_t(mode));

  EXPECT_EQ(video().current_mode(), mode);
  EXPECT_EQ(Screen.CursorNeedsInit, 1);
  EXPECT_EQ(Screen.OriginX, 0);
  EXPECT_EQ(Screen.OriginY, 0);
  EXPECT_EQ(Screen.DisplayStartX, 0);
  EXPECT_EQ(Screen.DisplayStartY, 0);
  EXPECT_EQ(Screen.ClipLeft, 0);
  EXPECT_EQ(Screen.ClipTop, 0);
  EXPECT_EQ(Screen.ClipRight, 640);
  EXPECT_EQ(Screen.ClipBottom, 480);
  EXPECT_EQ(GetBitsPerPixel(), 32);
  EXPECT_EQ(GetBytesPerLine(), 2560);
  // Left as they were.
  EXPECT_EQ(Screen.ActivePage, 2);
  EXPECT_EQ(Screen.VisiblePage, 1);
  EXPECT_EQ(Screen.TransparentColour, 0x123);
  // The event routine is installed and the pointer reaches the width and height themselves.
  EXPECT_EQ(machine().mouse().event_mask(), 0x7F);
  machine().mouse().Deliver(5000, 5000, 1);
  EXPECT_EQ(MouseX(), 640);
  EXPECT_EQ(MouseY(), 480);
  EXPECT_EQ(MouseButtons(), 1);
}

TEST_F(ModeSwitchTest, TheCurrentModeIsNotSetAgainButTheStateIsRefreshed) {
  const uint16_t mode = ModeNumber(640, 480, 8);
  SetPixelFormat(0);
  SetVideoMode(int16_t(mode));
  std::fill_n(memory().begin(), 1000, uint8_t(0x5A));
  Screen.ModeInfo.SetU16(vbe::kXResolution, 1);
  SetClip(10, 10, 20, 20);
  Screen.OriginY = 480;
  Screen.CursorNeedsInit = 0;
  SetMouseRange(0, 0, 10, 10);

  SetVideoMode(int16_t(mode));
  EXPECT_TRUE(std::all_of(memory().begin(), memory().begin() + 1000,
                          [](uint8_t b) { return b == 0x5A; }));
  EXPECT_EQ(GetScreenWidth(), 640);
  EXPECT_EQ(Screen.ClipLeft, 0);
  EXPECT_EQ(Screen.ClipRight, 640);
  EXPECT_EQ(Screen.ClipBottom, 480);
  EXPECT_EQ(Screen.OriginY, 0);
  EXPECT_EQ(Screen.CursorNeedsInit, 1);
  EXPECT_EQ(machine().mouse().max_x(), 640);
  EXPECT_EQ(machine().mouse().max_y(), 480);
}

TEST_F(ModeSwitchTest, AfterAModeChangeDrawingLandsInTheBlockTheWindowIsRecordedOn) {
  SetPixelFormat(3);
  SetVideoMode(int16_t(ModeNumber(640, 480, 32)));
  PutPixel(0, 479, 0x010203);  // leaves the window on block 18
  ASSERT_EQ(Screen.CurrentBank, 18);
  SetVideoMode(int16_t(ModeNumber(800, 600, 32)));

  // Row 369 of 800x600x32 starts at 1180800, inside block 18: no window call is needed, so
  // the pixel must reach block 18 and not the block 0 of a window the mode set moved.
  const uint32_t linear = 369u * 3200u;
  ASSERT_EQ(linear >> 16, 18u);
  PutPixel(0, 369, 0xABCDEF);
  const auto memory = video().memory();
  EXPECT_EQ(memory[linear], 0xEF);
  EXPECT_EQ(memory[linear + 2], 0xAB);
  EXPECT_EQ(memory[linear & 0xFFFF], 0x00);
}

TEST_F(ModeSwitchTest, BankShiftCountsTheHalvingsOf64ToTheGranularity) {
  struct Case {
    uint16_t granularity_kb;
    uint16_t shift;
  } cases[] = {
      {64, 0}, {32, 1}, {16, 2}, {8, 3}, {4, 4}, {2, 5}, {1, 6}, {0, 7},
      // The halving never meets these; it stops after 7 halvings.
      {3, 7}, {48, 7}, {128, 7},
  };
  for (const Case& c : cases) {
    pc::AdapterConfig adapter;
    adapter.granularity_kb = c.granularity_kb;
    Boot(adapter);
    SetPixelFormat(0);
    SetVideoMode(int16_t(ModeNumber(640, 480, 8)));
    EXPECT_EQ(Screen.BankShift, c.shift) << "granularity " << c.granularity_kb;
  }
}

TEST_F(ModeSwitchTest, SetBankMovesBothWindowsOnlyWhenTheBlockChanges) {
  for (uint16_t granularity : {64, 4}) {
    pc::AdapterConfig adapter;
    adapter.granularity_kb = granularity;
    Boot(adapter);
    SetPixelFormat(0);
    SetVideoMode(int16_t(ModeNumber(640, 480, 8)));
    const uint32_t before = video().window_calls();
    SetBank(0);  // already there
    EXPECT_EQ(video().window_calls(), before);
    SetBank(3);
    const uint16_t position = granularity == 64 ? 3 : 48;
    EXPECT_EQ(video().window_calls(), before + 2);
    EXPECT_EQ(video().window_position(0), position);
    EXPECT_EQ(video().window_position(1), position);
    EXPECT_EQ(Screen.CurrentBank, position);
    SetBank(3);
    EXPECT_EQ(video().window_calls(), before + 2);
  }
}

// 640x480 at 8 bits in 1 MB: three pages, NumberOfImagePages 2.
class PageTest : public VideoTest {
 protected:
  void SetUp() override {
    pc::AdapterConfig adapter;
    adapter.memory_bytes = 1u << 20;
    Boot(adapter);
    SetPixelFormat(0);
    SetVideoMode(int16_t(ModeNumber(640, 480, 8)));
  }
};

TEST_F(PageTest, ActivePageIsTheLowByteSignedAndClamped) {
  ASSERT_EQ(GetMaxPage(), 2);
  struct Case {
    int16_t wanted;
    int16_t page;
  } cases[] = {
      {0, 0}, {1, 1}, {2, 2},
      {5, 2},    // beyond the last page
      {200, 0},  // low byte 0xC8 reads -56
      {258, 2},  // low byte 2
      {-1, 0},
      {0x17F, 2},  // low byte 127
  };
  SetClip(1, 2, 300, 400);
  for (const Case& c : cases) {
    Screen.OriginX = 3;
    SetActivePage(c.wanted);
    EXPECT_EQ(GetActivePage(), c.page) << c.wanted;
    EXPECT_EQ(Screen.OriginY, c.page * 480) << c.wanted;
    EXPECT_EQ(Screen.OriginX, 0) << c.wanted;
  }
  // Pages do not move the clip rectangle: it stays in page coordinates.
  EXPECT_EQ(Screen.ClipLeft, 1);
  EXPECT_EQ(Screen.ClipTop, 2);
  EXPECT_EQ(Screen.ClipRight, 300);
  EXPECT_EQ(Screen.ClipBottom, 400);
}

// Small modes hold more than 127 pages in 16 MB. The page number's low byte is signed, so
// pages 0 to 127 are reachable in every one of them, and drawing lands on the page chosen.
TEST_F(ModeSwitchTest, PagesAbove127AreCountedUnsigned) {
  struct Case {
    int16_t width, height, depth;
    int16_t last_page;  // 16 MB / page bytes - 1, at most 255
  } cases[] = {
      {320, 200, 8, 255},   // 64000-byte pages: 262 fit
      {320, 200, 15, 130},  // 128000-byte pages
      {320, 200, 16, 130},
      {320, 240, 8, 217},
      {320, 400, 8, 130},
      {400, 300, 8, 138},
  };
  for (const Case& c : cases) {
    Boot(pc::AdapterConfig{});
    int16_t width = c.width, height = c.height, depth = c.depth;
    SetModeBySize(width, height, depth);
    ASSERT_EQ(GetBitsPerPixel(), c.depth);
    ASSERT_EQ(GetMaxPage(), c.last_page) << c.width << "x" << c.height << "x" << c.depth;
    const size_t page_bytes = size_t(GetBytesPerLine()) * c.height;
    struct Wish {
      int16_t wanted, page;
    } wishes[] = {
        {0, 0}, {1, 1}, {100, 100}, {127, 127},
        {0x17F, 127},  // low byte 127
        {200, 0},      // low byte 0xC8 reads -56
        {-1, 0},
        {0x102, 2},    // low byte 2
    };
    for (const Wish& w : wishes) {
      SetActivePage(w.wanted);
      EXPECT_EQ(GetActivePage(), w.page) << c.width << "x" << c.height << "x" << c.depth
                                         << " page " << w.wanted;
      EXPECT_EQ(Screen.OriginY, uint16_t(w.page * c.height)) << w.wanted;
      // A pixel at the page's top-left corner lands at the page's first byte.
      PutPixel(0, 0, 0x1F);
      EXPECT_EQ(memory()[w.page * page_bytes], 0x1F) << c.width << "x" << c.height << "x"
                                                     << c.depth << " page " << w.wanted;
      memory()[w.page * page_bytes] = 0;
    }
  }
}

// What the program drew must not survive a mode set, even where it went through a window
// that no call had to move: at block 0 right after the first mode set, and at the block the
// window was left on.
TEST_F(ModeSwitchTest, AModeSetClearsWhatTheWindowWroteWhereItStayed) {
  SetPixelFormat(3);
  SetVideoMode(int16_t(ModeNumber(640, 480, 32)));
  PutPixel(0, 0, 0x123456);  // block 0: the window has been there since power-on
  ASSERT_EQ(GetPixel(0, 0), 0x123456);
  SetVideoMode(int16_t(ModeNumber(800, 600, 32)));
  EXPECT_EQ(GetPixel(0, 0), 0);

  PutPixel(0, 599, 0x654321);  // row 599 of 800x600x32 starts in block 29
  ASSERT_EQ(Screen.CurrentBank, 599u * 3200u >> 16);
  SetVideoMode(int16_t(ModeNumber(640, 480, 32)));
  // Row 263 of page 1 at 640x480x32 (row 743, byte 1902080) lies in block 29 too: the window
  // is already there and the pixel is stored without a window call.
  SetActivePage(1);
  const uint32_t calls = video().window_calls();
  PutPixel(0, 263, 0x0A0B0C);
  ASSERT_EQ(video().window_calls(), calls);
  SetVideoMode(int16_t(ModeNumber(800, 600, 32)));
  EXPECT_TRUE(std::all_of(memory().begin(), memory().end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ModeSwitchTest, ClipBoundsAreClampedToTheScreenAndOrdered) {
  SetPixelFormat(3);
  SetVideoMode(int16_t(ModeNumber(640, 480, 32)));
  struct Case {
    int16_t left, top, right, bottom;
    int16_t clip_left, clip_top, clip_right, clip_bottom;
  } cases[] = {
      {-10, -10, 100, 100, 0, 0, 100, 100},
      {0, 0, 640, 480, 0, 0, 640, 480},
      // An over-large bottom becomes the height, as an over-large right becomes the width
      // (not the height minus one, which would lose the last row).
      {0, 0, 2000, 2000, 0, 0, 640, 480},
      {0, 0, 641, 481, 0, 0, 640, 480},
      {0, 0, 639, 479, 0, 0, 639, 479},
      {100, 50, 10, 5, 10, 5, 100, 50},
      {0, 2000, 640, 100, 0, 100, 640, 480},  // an over-large top, swapped with the bottom
      {-5, -5, -1, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SetClip(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(Screen.ClipLeft, c.clip_left) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    EXPECT_EQ(Screen.ClipTop, c.clip_top) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    EXPECT_EQ(Screen.ClipRight, c.clip_right) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    EXPECT_EQ(Screen.ClipBottom, c.clip_bottom) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
  }
}

TEST_F(ModeSwitchTest, BeforeTheFirstModeTheClipRectangleIsEmpty) {
  EXPECT_EQ(Screen.ClipLeft, 0);
  EXPECT_EQ(Screen.ClipTop, 0);
  EXPECT_EQ(Screen.ClipRight, 0);
  EXPECT_EQ(Screen.ClipBottom, 0);
}

TEST_F(ModeSwitchTest, ImageBufferSizeIsRowsTimesRowBytesPlusTheHeader) {
  struct Case {
    int16_t depth;
    int16_t rows, pixels;
    uint32_t size;
  } cases[] = {
      {8, 480, 640, 307204},
      {16, 480, 640, 614404},
      {24, 480, 640, 921604},
      {32, 480, 640, 1228804},
      {24, 16, 16, 772},
      {32, 0, 640, 4},
      // Row bytes are a 16-bit value: 20000 pixels of 4 bytes are 80000 = 0x13880 -> 0x3880.
      {32, 1, 20000, 0x3880 + 4},
  };
  for (const Case& c : cases) {
    Boot(pc::AdapterConfig{});
    SetMode(640, 480, c.depth);
    EXPECT_EQ(ImageBufferSize(c.rows, c.pixels), c.size) << c.depth << " " << c.rows << "x" << c.pixels;
  }
}

}  // namespace

}  // namespace vorn
