// The mode search against adapters with their own mode tables, the setters on the standard
// table, the mode descriptions, the failures and the return to text mode.
#include <gtest/gtest.h>

#include <vector>

#include "mouse/mouse_events.h"
#include "platform/console.h"
#include "video_fixture.h"

namespace vorn {

namespace {

// Boots an emulated machine with a chosen adapter, asks the library for a mode and compares the
// adapter's current mode with what the library recorded in Screen and reports through its getters.
// Calls expected to end the program go through EndStatusOf, which yields the exit status, so a
// test can go on to check the messages and the mode left behind. Where messages or key waits
// matter, a recorder is attached as the machine's frontend; without one, the set-up failures are
// looked for on standard error. The mode depth is passed by reference throughout, so tests also
// check what comes back in it.
class SvgaTest : public VideoTest {
 protected:
  void BootWith(std::vector<pc::ModeSpec> modes) {
    pc::AdapterConfig adapter;
    adapter.modes = std::move(modes);
    Boot(adapter);
  }
  // Binds the recorder to the machine current at this moment, so a test that boots its own adapter
  // calls this after Boot. The fixture keeps ownership; the machine gets only a raw pointer.
  void AttachRecorder() {
    recorder_ = std::make_unique<RecordingFrontend>(machine());
    machine().AttachFrontend(recorder_.get());
  }
  // The destructor body runs before recorder_ is destroyed and before the base fixture is torn
  // down, so the machine never holds a pointer to a dead recorder.
  ~SvgaTest() override {
    if (recorder_) machine().AttachFrontend(nullptr);
  }
  std::unique_ptr<RecordingFrontend> recorder_;
};

// 0x100 has the right size but 24 bits, so it is passed over. 0x150 and 0x160 fit equally well,
// and the search stops at the first.
TEST_F(SvgaTest, TheFirstMatchingModeNumberWins) {
  BootWith({
      Mode(0x100, 640, 480, 24, 6, 8, 8, 8),
      Mode(0x150, 640, 480, 32, 6, 8, 8, 8),
      Mode(0x160, 640, 480, 32, 6, 8, 8, 8),
  });
  int16_t depth = 32;
  SetMode640x480(depth);
  EXPECT_EQ(video().current_mode(), 0x150);
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(GetPixelFormat(), 3);
  EXPECT_EQ(Screen.BytesPerPixel, 4);
  EXPECT_EQ(Screen.FontHeight, 16);
}

// The reported depth and the channel sizes must both fit. A 5-5-5 mode reported as 16 bits serves
// neither wish: for 15 the depth is wrong, for 16 green has 5 bits instead of 6. At 8 bits the
// memory model decides: 3 (planar) is refused, 4 and 5 are accepted. The search includes number
// 0x400 and stops there.
TEST_F(SvgaTest, DepthAndChannelSizesMustMatchAndPlanar8BitModesArePassedOver) {
  struct Case {
    const char* what;
    std::vector<pc::ModeSpec> modes;
    int16_t depth;
    uint16_t chosen;  // 0: none, the program ends
  } cases[] = {
      {"15-bit mode reported as 16 bits, wish 15", {Mode(0x110, 640, 480, 16, 6, 5, 5, 5)}, 15, 0},
      {"15-bit mode reported as 16 bits, wish 16", {Mode(0x110, 640, 480, 16, 6, 5, 5, 5)}, 16, 0},
      {"15 bits", {Mode(0x110, 640, 480, 16, 6, 5, 5, 5), Mode(0x111, 640, 480, 15, 6, 5, 5, 5)}, 15, 0x111},
      {"16 bits", {Mode(0x110, 640, 480, 16, 6, 5, 5, 5), Mode(0x111, 640, 480, 16, 6, 5, 6, 5)}, 16, 0x111},
      {"24 bits need 8-8-8", {Mode(0x112, 640, 480, 24, 6, 8, 8, 0), Mode(0x113, 640, 480, 24, 6, 8, 8, 8)}, 24, 0x113},
      {"planar 8 bits", {Mode(0x101, 640, 480, 8, 3)}, 8, 0},
      {"packed 8 bits", {Mode(0x101, 640, 480, 8, 3), Mode(0x102, 640, 480, 8, 4)}, 8, 0x102},
      {"8 bits, model above 4", {Mode(0x101, 640, 480, 8, 5)}, 8, 0x101},
      {"other size", {Mode(0x101, 640, 400, 32, 6, 8, 8, 8), Mode(0x102, 800, 480, 32, 6, 8, 8, 8)}, 32, 0},
      {"beyond 0x400", {Mode(0x401, 640, 480, 32, 6, 8, 8, 8)}, 32, 0},
      {"at 0x400", {Mode(0x400, 640, 480, 32, 6, 8, 8, 8)}, 32, 0x400},
  };
  for (const Case& c : cases) {
    // A fresh boot for each case: the text mode check below would fail if the mode set by an
    // earlier case were still active.
    BootWith(c.modes);
    // The setters may overwrite the depth they are given, as 12 turning into -1 shows further
    // down, so they get a copy and the table stays const.
    int16_t depth = c.depth;
    if (c.chosen == 0) {
      EXPECT_EQ(EndStatusOf([&] { SetMode640x480(depth); }), pc::kExitFailure) << c.what;
      EXPECT_EQ(video().current_mode(), pc::kModeText80) << c.what;
    } else {
      SetMode640x480(depth);
      EXPECT_EQ(video().current_mode(), c.chosen) << c.what;
    }
  }
}

// The only listed mode has the right size but 16 bits, so the search finds nothing and the
// standard mode 0x13 is used instead of ending the program.
TEST_F(SvgaTest, A320x200x8WishFallsBackToMode13hWithThe8x8Font) {
  BootWith({Mode(0x10E, 320, 200, 16, 6, 5, 6, 5)});
  int16_t depth = 8;
  SetMode320x200(depth);
  EXPECT_EQ(video().current_mode(), 0x13);
  EXPECT_EQ(GetScreenWidth(), 320);
  EXPECT_EQ(GetScreenHeight(), 200);
  EXPECT_EQ(Screen.FontHeight, 8);
  EXPECT_EQ(GetPixelFormat(), 0);
}

// The same fallback without SetMode320x200 around it leaves the font at 16 rows, so the 8-row font
// comes from that setter and not from the search.
TEST_F(SvgaTest, TheFallbackThroughTheSearchItselfEndsWithThe8x16Font) {
  BootWith({});
  int16_t width = 320, height = 200, depth = 8;
  SetModeBySize(width, height, depth);
  EXPECT_EQ(video().current_mode(), 0x13);
  EXPECT_EQ(Screen.FontHeight, 16);
}

// A failure is not reported as success: both set-up messages end the program with status 1.
TEST_F(SvgaTest, AnUnknownDepthBecomesMinusOneAndEndsWithModeNotFound) {
  AttachRecorder();
  int16_t depth = 12;
  EXPECT_EQ(EndStatusOf([&] { SetMode640x480(depth); }), pc::kExitFailure);
  EXPECT_EQ(depth, -1);
  EXPECT_EQ(recorder_->lines, std::vector<std::string>{"VESA: Mode not found"});
  EXPECT_EQ(recorder_->waits, 0);  // no key wait
  EXPECT_EQ(video().current_mode(), pc::kModeText80);
  EXPECT_EQ(machine().text().RowText(0), "VESA: Mode not found");
}

TEST_F(SvgaTest, WithoutVbeTheSearchSaysSoWaitsForAKeyAndFails) {
  pc::AdapterConfig no_vbe;
  no_vbe.has_vbe = false;
  Boot(no_vbe);
  AttachRecorder();
  // A depth that is valid in itself, so the missing VBE is the only reason to fail.
  int16_t depth = 32;
  EXPECT_EQ(EndStatusOf([&] { SetMode640x480(depth); }), pc::kExitFailure);
  EXPECT_EQ(recorder_->lines, std::vector<std::string>{"VESA not supported"});
  EXPECT_GE(recorder_->waits, 1);
  EXPECT_EQ(machine().text().RowText(0), "VESA not supported");

  int16_t n = 0;
  // Drops the line from the mode search, so the next check sees only what ModeDescription writes.
  recorder_->lines.clear();
  EXPECT_EQ(EndStatusOf([&] { ModeDescription(n); }), pc::kExitFailure);
  EXPECT_EQ(recorder_->lines, std::vector<std::string>{"VESA not supported"});
}

// With no host, the set-up failures are said on standard error, once each; the program's
// other lines on the text screen are not.
TEST_F(SvgaTest, OnAHeadlessMachineTheSetUpFailuresGoToStandardErrorOnce) {
  pc::AdapterConfig no_vbe;
  no_vbe.has_vbe = false;
  struct Case {
    const char* what;
    pc::AdapterConfig adapter;
    int16_t depth;
    const char* said;
  } cases[] = {{"no such mode", pc::AdapterConfig{}, 12, "VESA: Mode not found\n"},
               {"no VBE", no_vbe, 32, "VESA not supported\n"}};
  for (const Case& c : cases) {
    Boot(c.adapter);
    int16_t depth = c.depth;
    testing::internal::CaptureStderr();
    // Written while the capture is running: the exact comparison below would fail if ordinary
    // program output reached standard error too.
    pc::ConsoleWriteLine("A LINE OF THE PROGRAM");
    const int status = EndStatusOf([&] { SetMode640x480(depth); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.what;
    EXPECT_EQ(status, pc::kExitFailure) << c.what;
  }
}

TEST_F(SvgaTest, SelectPixelFormatKnowsTheFiveDepths) {
  struct Case {
    int16_t depth, code;
    uint16_t bytes;
  } cases[] = {{8, 0, 1}, {15, 1, 2}, {16, 2, 2}, {32, 3, 4}, {24, 4, 3}};
  for (const Case& c : cases) {
    int16_t depth = c.depth;
    SelectPixelFormat(depth);
    EXPECT_EQ(GetPixelFormat(), c.code);
    EXPECT_EQ(Screen.BytesPerPixel, c.bytes);
  }
  // Any other depth gets the 24-bit format, code 4 with 3 bytes per pixel, and is handed back
  // unchanged. Turning an unknown depth into -1 is left to the mode search.
  for (int16_t other : {0, 4, 12, -1}) {
    int16_t depth = other;
    SelectPixelFormat(depth);
    EXPECT_EQ(GetPixelFormat(), 4) << other;
    EXPECT_EQ(Screen.BytesPerPixel, 3) << other;
    EXPECT_EQ(depth, other);
  }
}

TEST_F(SvgaTest, EverySetterFindsItsModeInEveryDepth) {
  struct Setter {
    void (*set)(int16_t&);
    int16_t width, height;
    // Not a function of width or height alone: 320x400 has the 8-row font, while 320x480 and
    // 640x400 have the 16-row one.
    uint16_t font_height;
  } setters[] = {
      {SetMode1024x768, 1024, 768, 16},  {SetMode1152x864, 1152, 864, 16},
      {SetMode1280x1024, 1280, 1024, 16}, {SetMode1280x960, 1280, 960, 16},
      {SetMode1600x1200, 1600, 1200, 16}, {SetMode1920x1080, 1920, 1080, 16},
      {SetMode1920x1200, 1920, 1200, 16}, {SetMode1920x1440, 1920, 1440, 16},
      {SetMode2048x1536, 2048, 1536, 16}, {SetMode320x200, 320, 200, 8},
      {SetMode320x240, 320, 240, 8},     {SetMode320x400, 320, 400, 8},
      {SetMode320x480, 320, 480, 16},    {SetMode400x300, 400, 300, 16},
      {SetMode512x384, 512, 384, 16},    {SetMode640x350, 640, 350, 16},
      {SetMode640x400, 640, 400, 16},    {SetMode640x480, 640, 480, 16},
      {SetMode720x480, 720, 480, 16},    {SetMode720x576, 720, 576, 16},
      {SetMode800x600, 800, 600, 16},
  };
  struct Depth {
    int16_t depth, code;
  } depths[] = {{8, 0}, {15, 1}, {16, 2}, {24, 4}, {32, 3}};
  for (const Setter& s : setters) {
    for (const Depth& d : depths) {
      // Starts every combination in text mode, so the last check proves that this setter switched
      // the adapter.
      Boot(pc::AdapterConfig{});
      int16_t depth = d.depth;
      s.set(depth);
      const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height) + "x" +
                               std::to_string(d.depth);
      EXPECT_EQ(depth, d.depth) << what;
      EXPECT_EQ(GetScreenWidth(), s.width) << what;
      EXPECT_EQ(GetScreenHeight(), s.height) << what;
      EXPECT_EQ(GetBitsPerPixel(), d.depth) << what;
      EXPECT_EQ(GetPixelFormat(), d.code) << what;
      EXPECT_EQ(Screen.FontHeight, s.font_height) << what;
      // The right clip edge is exclusive, so the full width means that the last column can be
      // drawn.
      EXPECT_EQ(Screen.ClipRight, s.width) << what;
      EXPECT_NE(video().current_mode(), pc::kModeText80) << what;
    }
  }
}

// The argument counts usable modes from 0 and is not a mode number. Here 0 gives 102h, because the
// 1-bit mode 100h is skipped, and 3 gives 114h, because the gap at 113h takes no place. Index 5 is
// one past the last mode and gives an empty string, as does a negative index.
TEST_F(SvgaTest, ModeDescriptionsListTheUsableModesByNumber) {
  BootWith({
      Mode(0x100, 640, 400, 1, 0),             // a depth that is not counted
      Mode(0x102, 800, 600, 4, 3),             // 4-bit planar: counted
      Mode(0x10F, 320, 200, 24, 6, 8, 8, 8),
      Mode(0x112, 640, 480, 32, 6, 8, 8, 8),
      // 0x113 is not described: it reads as zeros and is neither matched nor counted.
      Mode(0x114, 800, 600, 16, 6, 5, 6, 5),
      Mode(0x3FF, 1024, 768, 15, 6, 5, 5, 5),
  });
  const std::vector<std::string> expected = {
      "800x600 4 Bits (102h)", "320x200 24 Bits (10Fh)", "640x480 32 Bits (112h)",
      "800x600 16 Bits (114h)", "1024x768 15 Bits (3FFh)", "",
  };
  for (int16_t n = 0; n < int16_t(expected.size()); ++n) {
    // Passed by reference, so the copy also shows that the index comes back unchanged.
    int16_t wanted = n;
    EXPECT_EQ(ModeDescription(wanted), expected[n]) << n;
    EXPECT_EQ(wanted, n);
  }
  int16_t negative = -1;
  EXPECT_EQ(ModeDescription(negative), "");
}

TEST_F(SvgaTest, ModeDescriptionOfTheStandardTableStartsWithTheLowestNumber) {
  int16_t n = 0;
  EXPECT_EQ(ModeDescription(n), "640x400 8 Bits (100h)");
}

TEST_F(SvgaTest, RestoringTextModeSwitchesTheEventRoutineOff) {
  int16_t depth = 32;
  SetMode640x480(depth);
  // Reaches the library through the event routine that is active in graphics mode; these values
  // must survive the later delivery.
  machine().mouse().Deliver(10, 20, 1);
  RestoreTextMode();
  EXPECT_EQ(machine().mouse().event_mask(), 0);
  // Differs from the first delivery in position and buttons, so any update that still got through
  // would show in one of the three getters.
  machine().mouse().Deliver(30, 40, 2);
  EXPECT_EQ(MouseX(), 10);
  EXPECT_EQ(MouseY(), 20);
  EXPECT_EQ(MouseButtons(), 1);
  EXPECT_EQ(video().current_mode(), pc::kModeText80);
  EXPECT_EQ(machine().text().columns(), 80);
  EXPECT_EQ(machine().text().rows(), 25);
  // The library still describes the last graphics mode.
  EXPECT_EQ(GetScreenWidth(), 640);
}

}  // namespace

}  // namespace vorn
