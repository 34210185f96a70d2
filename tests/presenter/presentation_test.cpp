// The presentation driven through the headless frontend: each wait of the program runs the
// next scripted action (a mouse event or a key), and the frame taken as the program begins
// to wait shows what the screen held then.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "host/headless_frontend.h"
#include "support/bmp_fixtures.h"
#include "platform/program_end.h"
#include "presenter/presenter.h"
#include "support/machine_fixture.h"

namespace vorn {

namespace {

using namespace std::chrono_literals;

// The five pictures as plain colours, none black or white (the cursor's colours).
constexpr uint32_t kPictureColour[5] = {0xC03020, 0x20A040, 0x2040C0, 0xE08020, 0x8020A0};
constexpr int kNoPicture = -1;

// A 640x480 24-bit bitmap of one colour.
std::vector<uint8_t> SolidBitmap(uint32_t rgb) {
  bmp_test::BitmapParts parts;
  parts.width = 640;
  parts.height = 480;
  const std::vector<uint8_t> row = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};  // B, G, R
  parts.rows.assign(480, {});
  for (auto& r : parts.rows)
    for (int x = 0; x < 640; ++x) r.insert(r.end(), row.begin(), row.end());
  return bmp_test::Bitmap(parts);
}

class PresentationTest : public MachineTest {
 protected:
  PresentationTest() { Attach(); }

  // A machine with that adapter in place of the standard one, and a new frontend on it.
  void Reboot(const pc::AdapterConfig& adapter) {
    frontend_holder_.reset();
    Boot(adapter);
    Attach();
  }

  void Attach() {
    frontend_holder_ = std::make_unique<host::HeadlessFrontend>(machine());
    for (size_t i = 0; i < presenter::kStages.size(); ++i) {
      pc::AddMemoryFile(presenter::kStages[i].picture, SolidBitmap(kPictureColour[i]));
    }
  }

  pc::MouseDriver& mouse() { return machine().mouse(); }

  // Scripted mouse actions: one event each, so that every pass sees the state it leaves.
  void Move(int x, int y) {
    fe().Script([this, x, y] { mouse().Deliver(x, y, mouse().buttons()); });
  }
  void Buttons(int x, int y, uint16_t buttons) {
    fe().Script([this, x, y, buttons] { mouse().Deliver(x, y, buttons); });
  }
  void Press(int x, int y) { Buttons(x, y, pc::kLeftButton); }
  void Release(int x, int y) { Buttons(x, y, 0); }
  // Records the picture on screen when the program waits next (and does nothing else).
  void Look() {
    fe().Script([this] { seen_.push_back(Shown()); });
  }

  // Which of the five pictures fills the screen (judged away from the cursor), or kNoPicture.
  int Shown() const {
    const pc::Frame& f = fe().frame();
    if (f.kind != pc::Frame::Kind::kGraphics || f.width != 640 || f.height != 480) {
      return kNoPicture;
    }
    const std::vector<uint32_t> rgb = fe().Rgb();
    const uint32_t corner = rgb[size_t(470) * 640 + 5];
    for (int i = 0; i < 5; ++i) {
      if (corner == kPictureColour[i]) return i;
    }
    return kNoPicture;
  }

  int Run(presenter::PresentationOptions options = {}) {
    return pc::RunProgram([&options] { presenter::RunPresentation(options); });
  }
  int RunWithKeys() { return Run(presenter::PresentationOptions{.keys = true}); }
  void Type(pc::Key key) {
    fe().Script([this, key] { fe().Type(key); });
  }

  // Clicks through all five stages; `clicked_at` is the time the closing wait began, and
  // `during_wait` runs at its waits after that.
  void WalkToTheEnd(std::vector<std::function<void()>> during_wait,
                    pc::Clock::time_point& clicked_at) {
    Press(390, 400);
    for (int stage = 2; stage <= 5; ++stage) {
      Release(340, 380);
      Press(340, 380);  // inside the hot-spots of stages 2 to 5
    }
    fe().Script([this, &clicked_at] {
      clicked_at = fe().Now();
      seen_.push_back(Shown());
    });
    fe().Script(std::move(during_wait));
  }

  std::unique_ptr<host::HeadlessFrontend> frontend_holder_;
  host::HeadlessFrontend& fe() const { return *frontend_holder_; }
  std::vector<int> seen_;
};

struct PointCase {
  int x, y;
  uint16_t buttons;
  bool fires;
};

class StageOneLimitTest : public PresentationTest,
                          public ::testing::WithParamInterface<PointCase> {};

TEST_P(StageOneLimitTest, FiresOnlyInsideWithTheLeftButtonAlone) {
  const PointCase c = GetParam();
  Look();
  Buttons(c.x, c.y, c.buttons);
  Look();
  EXPECT_EQ(Run(), host::kExitScriptDone);  // the presentation still waits for a click
  EXPECT_THAT(seen_, ::testing::ElementsAre(0, c.fires ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StageOneLimitTest,
    ::testing::Values(PointCase{382, 400, 1, false},  // on the left limit
                      PointCase{602, 400, 1, false},  // on the right limit
                      PointCase{400, 386, 1, false},  // on the top limit
                      PointCase{400, 430, 1, false},  // on the bottom limit
                      PointCase{383, 400, 1, true},   // first column inside
                      PointCase{400, 387, 1, true},   // first row inside
                      PointCase{601, 429, 1, true},   // last column and row inside
                      PointCase{400, 400, 3, false},  // left and right together
                      PointCase{400, 400, 5, false},  // left and middle together
                      PointCase{400, 400, 2, false},  // right alone
                      PointCase{400, 400, 0, false}));  // pointer inside, no button

TEST_F(PresentationTest, HoldingTheButtonWhileMovingIntoTheHotSpotFires) {
  Press(100, 100);  // outside every hot-spot
  Look();
  Move(390, 400);   // still held, now inside stage 1
  Look();
  EXPECT_EQ(Run(), host::kExitScriptDone);
  EXPECT_THAT(seen_, ::testing::ElementsAre(0, 1));
}

TEST_F(PresentationTest, AHeldPressAdvancesOneSlideOnly) {
  // The press that ends stage 1 is held while the pointer moves to a point inside the
  // hot-spots of stages 2 to 5: none of them fires until the button has been let go.
  Press(390, 400);
  Look();
  Move(340, 380);
  Look();
  Move(341, 381);
  Look();
  EXPECT_EQ(Run(), host::kExitScriptDone);
  EXPECT_THAT(seen_, ::testing::ElementsAre(1, 1, 1));
}

TEST_F(PresentationTest, ANewPressHeldWhileMovingInStillCounts) {
  Press(390, 400);   // stage 1 fires
  Release(100, 100);
  Press(100, 100);   // a new press outside stage 2's hot-spot
  Look();
  Move(340, 380);    // held into it
  Look();
  EXPECT_EQ(Run(), host::kExitScriptDone);
  EXPECT_THAT(seen_, ::testing::ElementsAre(1, 2));
}

TEST_F(PresentationTest, FiveClicksWalkThroughThePicturesAndTheClosingWait) {
  // x = 340, y = 380 lies inside the hot-spots of stages 2 to 5.
  Look();
  Press(390, 400);
  for (int stage = 2; stage <= 5; ++stage) {
    Look();
    Release(340, 380);
    Press(340, 380);
  }
  EXPECT_EQ(Run(), pc::kExitOk);
  EXPECT_THAT(seen_, ::testing::ElementsAre(0, 1, 2, 3, 4));
  EXPECT_EQ(fe().script_left(), 0u);
  EXPECT_EQ(machine().video().current_mode(), pc::kModeText80);
}

TEST_F(PresentationTest, KeysBeforeTheClosingWaitDoNotShortenIt) {
  fe().Script([this] { fe().Type(pc::CharKey('x')); });
  pc::Clock::time_point clicked_at;
  // The first action of the wait ran at its start, so the wait began at `clicked_at`.
  WalkToTheEnd({}, clicked_at);
  const int status = Run();
  EXPECT_EQ(status, pc::kExitOk);
  EXPECT_THAT(seen_, ::testing::ElementsAre(4));
  EXPECT_EQ(fe().Now() - clicked_at, std::chrono::seconds(10));
  EXPECT_EQ(machine().video().current_mode(), pc::kModeText80);
}

TEST_F(PresentationTest, MouseClicksDoNotEndTheClosingWait) {
  pc::Clock::time_point clicked_at;
  WalkToTheEnd({[this] { fe().Advance(2s); mouse().Deliver(340, 380, 0); },
                [this] { mouse().Deliver(340, 380, 1); },
                [this] { mouse().Deliver(340, 380, 0); }},
               clicked_at);
  EXPECT_EQ(Run(), pc::kExitOk);
  EXPECT_EQ(fe().Now() - clicked_at, std::chrono::seconds(10));
}

TEST_F(PresentationTest, AKeyDuringTheClosingWaitEndsIt) {
  pc::Clock::time_point clicked_at;
  WalkToTheEnd({[this] {
                 fe().Advance(3s);
                 fe().Type(pc::CharKey(' '));
               }},
               clicked_at);
  EXPECT_EQ(Run(), pc::kExitOk);
  EXPECT_EQ(fe().Now() - clicked_at, std::chrono::seconds(3));
  EXPECT_EQ(machine().video().current_mode(), pc::kModeText80);
  EXPECT_EQ(machine().keyboard().waiting(), 1u);  // the key that ended it is left waiting
}

// After each click the new picture covers the whole screen: the cursor shows on it again at
// once, and when the pointer moves on, what the cursor puts back is the new picture, not a
// patch of the old one.
TEST_F(PresentationTest, TheCursorLeavesNoPatchOfTheOldPicture) {
  struct Check {
    int picture;
    int cursor_x, cursor_y;
    std::string problem;
  };
  std::vector<Check> checks;
  // Checks the frame the program shows as it waits: the picture everywhere, and the cursor
  // drawn at the pointer.
  auto inspect = [&](int picture) {
    fe().Script([this, &checks, picture] {
      const int cx = mouse().x(), cy = mouse().y();
      const pc::Frame& f = fe().frame();
      const std::vector<uint32_t> rgb = fe().Rgb();
      Check c{picture, cx, cy, ""};
      if (f.width != 640 || f.height != 480) c.problem = "no 640x480 frame";
      for (int y = 0; y < 480 && c.problem.empty(); ++y) {
        for (int x = 0; x < 640; ++x) {
          const uint32_t p = rgb[size_t(y) * 640 + x];
          const bool under_cursor = x >= cx && x < cx + 16 && y >= cy && y < cy + 16;
          const bool ok = p == kPictureColour[picture] ||
                          (under_cursor && (p == 0x000000 || p == 0xFFFFFF));
          if (!ok) {
            c.problem = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        std::to_string(p);
            break;
          }
        }
      }
      // The arrow's tip is drawn on the new picture: black at its hot spot, white inside.
      if (c.problem.empty() && (rgb[size_t(cy) * 640 + cx] != 0 ||
                                rgb[size_t(cy + 1) * 640 + cx + 1] != 0xFFFFFF)) {
        c.problem = "no cursor at (" + std::to_string(cx) + ", " + std::to_string(cy) + ")";
      }
      checks.push_back(c);
    });
  };
  inspect(0);       // the title picture, drawn after the cursor was first shown
  Move(200, 200);   // the cursor leaves the place where the blank screen lay under it
  inspect(0);
  Move(390, 400);
  Press(390, 400);  // stage 1 fires with the cursor over the title picture
  inspect(1);
  Release(390, 400);
  Move(200, 200);   // the cursor leaves the place where the title picture lay under it
  inspect(1);
  for (int stage = 2; stage <= 4; ++stage) {
    Move(340, 380);
    Press(340, 380);
    inspect(stage);
    Release(340, 380);
    Move(20, 30);
    inspect(stage);
  }
  EXPECT_EQ(Run(), host::kExitScriptDone);
  ASSERT_EQ(checks.size(), 10u);
  for (const Check& c : checks) {
    EXPECT_EQ(c.problem, "") << "picture " << c.picture << ", cursor at " << c.cursor_x << ", "
                             << c.cursor_y;
  }
}

// ---- With keys on (vorn --keys).

const pc::Key kSpace = pc::CharKey(' ');
const pc::Key kEnter = pc::CharKey('\r');
const pc::Key kRight = pc::ExtendedKey(0x4D);
const pc::Key kPageDown = pc::ExtendedKey(0x51);

TEST_F(PresentationTest, WithKeysEachButtonKeyAdvancesOnePicture) {
  Look();
  for (pc::Key key : {kSpace, kEnter, kRight, kPageDown}) {
    Type(key);
    Look();
  }
  pc::Clock::time_point last_key_at;
  Type(kSpace);  // the fifth press: the closing wait begins
  fe().Script([this, &last_key_at] { last_key_at = fe().Now(); });
  EXPECT_EQ(RunWithKeys(), pc::kExitOk);
  EXPECT_THAT(seen_, ::testing::ElementsAre(0, 1, 2, 3, 4));
  // The key that left the last picture does not end the closing wait: it runs its 10 s.
  EXPECT_EQ(fe().Now() - last_key_at, std::chrono::seconds(10));
  EXPECT_EQ(machine().video().current_mode(), pc::kModeText80);
}

TEST_F(PresentationTest, WithKeysEveryPressCountsOnceAndOtherKeysNothing) {
  // Keys that are no button key are taken and ignored; two presses typed at once advance
  // two pictures, one each.
  for (pc::Key key : {pc::CharKey('x'), pc::ExtendedKey(0x48), pc::ExtendedKey(0x4B),
                      pc::ExtendedKey(0x49), pc::CharKey('\n'), pc::CharKey('2')}) {
    Type(key);
  }
  Look();
  fe().Script([this] {
    fe().Type(kSpace);
    fe().Type(kSpace);
  });
  Look();
  Look();
  EXPECT_EQ(RunWithKeys(), host::kExitScriptDone);
  EXPECT_THAT(seen_, ::testing::ElementsAre(0, 2, 2));
}

TEST_F(PresentationTest, WithKeysAKeyAfterTheLastPictureEndsTheClosingWait) {
  pc::Clock::time_point wait_began;
  for (int i = 0; i < 5; ++i) Type(kPageDown);
  fe().Script([this, &wait_began] { wait_began = fe().Now(); });
  fe().Script([this] {
    fe().Advance(2s);
    fe().Type(pc::CharKey('q'));
  });
  EXPECT_EQ(RunWithKeys(), pc::kExitOk);
  EXPECT_EQ(fe().Now() - wait_began, std::chrono::seconds(2));
}

TEST_F(PresentationTest, WithoutKeysTheButtonKeysChangeNothing) {
  for (pc::Key key : {kSpace, kEnter, kRight, kPageDown}) Type(key);
  Look();
  Press(390, 400);
  Look();
  EXPECT_EQ(Run(), host::kExitScriptDone);
  EXPECT_THAT(seen_, ::testing::ElementsAre(0, 1));
  EXPECT_EQ(machine().keyboard().waiting(), 4u);  // left in the buffer, as typed
}

TEST_F(PresentationTest, WithKeysClicksStillWork) {
  Press(390, 400);
  Look();
  Release(340, 380);
  Type(kRight);
  Look();
  EXPECT_EQ(RunWithKeys(), host::kExitScriptDone);
  EXPECT_THAT(seen_, ::testing::ElementsAre(1, 2));
}

TEST_F(PresentationTest, AMissingModeEndsWithItsMessageAndAFailure) {
  pc::AdapterConfig adapter;
  std::vector<pc::ModeSpec> modes;
  for (const pc::ModeSpec& m : pc::StandardModeTable()) {
    if (!(m.width == 640 && m.height == 480 && m.bits_per_pixel == 32)) modes.push_back(m);
  }
  adapter.modes = modes;
  Reboot(adapter);
  EXPECT_EQ(Run(), pc::kExitFailure);
  std::string screen;
  for (int row = 0; row < machine().text().rows(); ++row) {
    screen += machine().text().RowText(row) + "\n";
  }
  EXPECT_THAT(screen, ::testing::HasSubstr("VESA: Mode not found"));
  EXPECT_THAT(fe().echoed(), ::testing::Contains(::testing::HasSubstr("VESA: Mode not found")));
  EXPECT_EQ(machine().video().current_mode(), pc::kModeText80);
}

}  // namespace

}  // namespace vorn
