// The frontend protocol of the interactive hosts, over hosts of the two kinds that stand in for
// the window and the web page: frames reach the host when the program waits, input ends the
// waits, a tap is held until the program has seen its press, a tap over while the next
// picture loads is no press for it, frames are asked for at the refresh only while the
// program runs, and a request to end ends the program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "host/frontend_protocol.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/safe_point.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

// The first `width` characters of a text frame's row.
std::string RowText(const pc::Frame& frame, int row, int width) {
  std::string text;
  if (frame.kind != pc::Frame::Kind::kText) return text;
  for (int c = 0; c < width && c < frame.columns; ++c) {
    text += char(frame.cells[size_t(row) * frame.columns + c] & 0xFF);
  }
  return text;
}

// The left button as the program reads it: INT 33h function 0003h.
bool LeftButtonDown() {
  pc::Registers r;
  r.ax = 0x0003;
  pc::Int33(r);
  return (r.bx & pc::kLeftButton) != 0;
}

// A program that reports each pass's view of the left button, and ends once it has seen the
// button go down and come up again. Each pass is slow between its wait and its reading of the
// state, as a pass that draws is: a release that arrived meanwhile would hide the press.
struct TapWatcher {
  std::vector<bool> passes;
  void operator()(std::chrono::milliseconds pass_time) {
    bool seen_down = false;
    for (;;) {
      const bool down = LeftButtonDown();
      passes.push_back(down);
      if (down) seen_down = true;
      if (!down && seen_down) return;
      pc::WaitForInputEvent();
      std::this_thread::sleep_for(pass_time);
    }
  }
};

// Stands for the presenter: a stage fires on a press that began while it looked (the button
// seen up first). After the first stage fires, `load` draws the next picture while the host's
// input goes on; the second stage waits the same way, or until a key. Returns whether the
// second stage fired.
bool SecondStageFires(const std::function<void()>& load) {
  auto stage = [](bool key_ends) {
    for (bool seen_up = false;;) {
      const bool down = LeftButtonDown();
      if (!down) seen_up = true;
      if (seen_up && down) return true;
      if (key_ends && pc::KeyboardPoll()) return false;
      pc::WaitForInputEvent();
    }
  };
  stage(false);
  load();
  return stage(true);
}

// The left button's changes while the next picture loads, after the release of the press
// that showed it: a tap that is over when the picture is complete is no press for it, a
// press still held fires it at once.
struct LoadCase {
  const char* what;
  std::vector<bool> changes;  // true: down
  bool fires;
};
const LoadCase kLoadCases[] = {
    {"no tap", {}, false},
    {"one quick tap", {true, false}, false},
    {"two quick taps", {true, false, true, false}, false},
    {"a press held through the load", {true}, true},
    {"a quick tap, then a press held", {true, false, true}, true},
};

// Clears the text screen and writes `text` on its first row.
void Screen(std::string_view text) {
  pc::ConsoleClear();
  pc::ConsoleWriteLine(text);
}

// A threaded host without a window: its pump sleeps until woken or until its time, and it
// hands every frame it presents to the test.
class FakeWindow final : public host::ThreadedFrontend {
 public:
  explicit FakeWindow(pc::Machine& machine, int hz = 60) : ThreadedFrontend(machine), hz_(hz) {}
  int RefreshHz() const override { return hz_; }
  // A hold longer than the window's, for tests whose program must catch up in its own time.
  pc::Clock::duration TapHold() const override {
    return tap_hold ? *tap_hold : ThreadedFrontend::TapHold();
  }
  std::optional<pc::Clock::duration> tap_hold;

  std::function<void(FakeWindow&, const pc::Frame&)> on_present;
  std::atomic<int> presents{0};
  std::atomic<int> pumps{0};

 private:
  void Pump(pc::Clock::time_point until) override {
    ++pumps;
    std::unique_lock<std::mutex> hold(pump_lock_);
    pump_woken_.wait_until(hold, until, [&] { return woken_; });
    woken_ = false;
  }
  void Wake() override {
    {
      std::lock_guard<std::mutex> hold(pump_lock_);
      woken_ = true;
    }
    pump_woken_.notify_all();
  }
  void Present(const pc::Frame& frame) override {
    ++presents;
    if (on_present) on_present(*this, frame);
  }

  int hz_;
  std::mutex pump_lock_;
  std::condition_variable pump_woken_;
  bool woken_ = false;
};

pc::MachineConfig SmallMachine() {
  pc::MachineConfig config;
  config.adapter.memory_bytes = 256u << 10;
  return config;
}

TEST(ThreadedFrontendTest, TheWaitsFrameReachesTheHostAndItsKeyEndsTheWait) {
  pc::MachineScope scope(SmallMachine());
  FakeWindow window(scope.machine());
  std::string shown;
  window.on_present = [&](FakeWindow& w, const pc::Frame& frame) {
    shown = RowText(frame, 0, 5);
    if (shown == "READY") w.DeliverKey(pc::CharKey('k'));
  };
  const int status = window.Run([] {
    pc::ConsoleWriteLine("READY");
    pc::KeyboardWaitPress();
    const std::optional<pc::Key> key = pc::KeyboardPoll();
    pc::EndProgram(key && key->ch == 'k' ? 7 : 1);
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(shown, "READY");
}

TEST(ThreadedFrontendTest, ATapStaysDownUntilTheProgramHasSeenThePress) {
  pc::MachineScope scope(SmallMachine());
  FakeWindow window(scope.machine());
  bool tapped = false;
  window.on_present = [&](FakeWindow& w, const pc::Frame&) {
    if (tapped) return;
    tapped = true;
    w.DeliverButton(10, 10, pc::kLeftButton, true);
    w.DeliverButton(10, 10, pc::kLeftButton, false);  // at once, as a touchpad sends it
  };
  // A program that never sees the press waits for ever: end it then.
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 300 && !ended; ++i) std::this_thread::sleep_for(10ms);
    if (!ended) window.RequestEnd(99);
  });
  TapWatcher program;
  const int status = window.Run([&] { program(20ms); });
  ended = true;
  watchdog.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(program.passes, (std::vector<bool>{false, true, false}));
}

// Clicks on a program that has caught up go to the driver at once: the tap hold (100 ms) is
// waited out only for a program still behind, so ten clicks, each given while the program
// waits, take far less than their twenty holds would (2 s), and each is seen pressed and
// then released.
TEST(ThreadedFrontendTest, ClicksOnAProgramThatHasCaughtUpAreNotHeld) {
  pc::MachineScope scope(SmallMachine());
  FakeWindow window(scope.machine());
  constexpr int kClicks = 10;
  std::atomic<int> changes{0};
  pc::Clock::duration delivering{};
  window.on_present = [&](FakeWindow& w, const pc::Frame&) {
    if (changes >= 2 * kClicks) return;
    const auto start = pc::Clock::now();
    w.DeliverButton(10, 10, pc::kLeftButton, changes % 2 == 0);
    delivering += pc::Clock::now() - start;
    ++changes;
  };
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !ended; ++i) std::this_thread::sleep_for(10ms);
    if (!ended) window.RequestEnd(99);
  });
  std::vector<bool> seen;
  const int status = window.Run([&] {
    int releases = 0;
    for (bool was_down = false; releases < kClicks;) {
      pc::WaitForInputEvent();
      const bool down = LeftButtonDown();
      if (down != was_down) seen.push_back(down);
      if (was_down && !down) ++releases;
      was_down = down;
    }
  });
  ended = true;
  watchdog.join();
  EXPECT_EQ(status, 0);
  std::vector<bool> expected;
  for (int i = 0; i < kClicks; ++i) expected.insert(expected.end(), {true, false});
  EXPECT_EQ(seen, expected);
  EXPECT_LT(delivering, 1000ms) << "the button changes waited out the tap hold";
}

TEST(ThreadedFrontendTest, ATapWhileTheNextPictureLoadsCountsOnlyWhenStillDown) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    pc::MachineScope scope(SmallMachine());
    FakeWindow window(scope.machine());
    window.tap_hold = 10s;  // the program catches up in its own time
    std::atomic<bool> delivered{false};
    bool pressed = false, keyed = false;  // host thread
    window.on_present = [&](FakeWindow& w, const pc::Frame& frame) {
      const std::string shown = RowText(frame, 0, 7);
      if (shown == "STAGE 1" && !pressed) {
        pressed = true;
        w.DeliverButton(10, 10, pc::kLeftButton, true);
      } else if (shown == "LOADING" && !delivered) {
        w.DeliverButton(10, 10, pc::kLeftButton, false);
        for (const bool down : c.changes) w.DeliverButton(10, 10, pc::kLeftButton, down);
        delivered = true;
      } else if (shown == "STAGE 2" && !keyed) {
        keyed = true;
        w.DeliverKey(pc::CharKey('k'));
      }
    };
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
      for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(10ms);
      if (!ended) window.RequestEnd(99);
    });
    bool fired = false;
    const int status = window.Run([&] {
      Screen("STAGE 1");
      fired = SecondStageFires([&] {
        Screen("LOADING");  // shown at the next refresh, where the host taps
        while (!delivered) pc::SafePoint();
        Screen("STAGE 2");
      });
    });
    ended = true;
    watchdog.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fired, c.fires);
  }
}

TEST(ThreadedFrontendTest, FramesAreAskedForAtTheRefreshOnlyWhileTheProgramRuns) {
  pc::MachineScope scope(SmallMachine());
  FakeWindow window(scope.machine(), 200);
  std::atomic<int> running_frames{-1}, idle_frames{-1}, idle_pumps{-1};
  std::atomic<bool> waiting{false};
  std::thread observer([&] {
    while (!waiting) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);  // the wait's own frame is shown by then
    const int frames_at_wait = window.presents, pumps_at_wait = window.pumps;
    std::this_thread::sleep_for(300ms);
    idle_frames = window.presents.load() - frames_at_wait;
    idle_pumps = window.pumps.load() - pumps_at_wait;
    window.RequestEnd(0);
  });
  const int status = window.Run([&] {
    // 200 ms of drawing without a wait, with the safe points a drawing loop passes.
    const auto until = pc::Clock::now() + 200ms;
    while (pc::Clock::now() < until) pc::SafePoint();
    running_frames = window.presents.load();
    waiting = true;
    pc::KeyboardWaitPress();
  });
  observer.join();
  EXPECT_EQ(status, 0);
  EXPECT_GE(running_frames, 5) << "40 refreshes passed while the program ran";
  EXPECT_EQ(idle_frames, 0) << "frames taken while the program waited";
  EXPECT_LE(idle_pumps, 1) << "the host woke at the refresh while the program waited";
}

TEST(ThreadedFrontendTest, ARequestToEndStopsAProgramThatNeverWaits) {
  pc::MachineScope scope(SmallMachine());
  FakeWindow window(scope.machine());
  std::thread closer([&] {
    std::this_thread::sleep_for(50ms);
    window.RequestEnd(0);
  });
  const int status = window.Run([] {
    for (;;) pc::SafePoint();
  });
  closer.join();
  EXPECT_EQ(status, 0);
}

// A cooperative host without a page: each turn the program gives it runs the next scripted
// action; with none left, a timed wait's time passes at once, and an endless one is ended.
class FakePage final : public host::CooperativeFrontend {
 public:
  explicit FakePage(pc::Machine& machine) : CooperativeFrontend(machine) {}
  std::deque<std::function<void(FakePage&)>> turns;
  std::vector<std::string> shown;  // row 0 of every presented frame
  pc::Clock::time_point now{};
  pc::Clock::time_point Now() override { return now; }

 private:
  void Yield(pc::Clock::time_point until) override {
    if (!turns.empty()) {
      auto turn = std::move(turns.front());
      turns.pop_front();
      turn(*this);
    } else if (until != pc::Clock::time_point::max()) {
      now = until;
    } else {
      RequestEnd(99);
    }
  }
  void Present(const pc::Frame& frame) override { shown.push_back(RowText(frame, 0, 5)); }
  // The program's open of a file that is on its way: the host's turns go on meanwhile.
  void AwaitFile(const std::filesystem::path&) override {
    if (on_await) on_await(*this);
  }

 public:
  std::function<void(FakePage&)> on_await;
};

TEST(CooperativeFrontendTest, ATapInOneTurnIsSeenPressedThenReleased) {
  pc::MachineScope scope(SmallMachine());
  FakePage page(scope.machine());
  page.turns.push_back([](FakePage& p) {
    p.DeliverButton(3, 4, pc::kLeftButton, true);
    p.DeliverButton(3, 4, pc::kLeftButton, false);
  });
  TapWatcher program;
  EXPECT_EQ(page.Run([&] { program(0ms); }), 0);
  EXPECT_EQ(program.passes, (std::vector<bool>{false, true, false}));
}

TEST(CooperativeFrontendTest, ATapWhileTheNextPictureArrivesCountsOnlyWhenStillDown) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    pc::MachineScope scope(SmallMachine());
    FakePage page(scope.machine());
    page.turns.push_back([](FakePage& p) { p.DeliverButton(10, 10, pc::kLeftButton, true); });
    page.turns.push_back([](FakePage& p) { p.DeliverKey(pc::CharKey('k')); });
    page.on_await = [&](FakePage& p) {
      p.DeliverButton(10, 10, pc::kLeftButton, false);
      for (const bool down : c.changes) p.DeliverButton(10, 10, pc::kLeftButton, down);
    };
    bool fired = false;
    EXPECT_EQ(page.Run([&] {
      fired = SecondStageFires([] { pc::Pc().frontend()->AwaitFile("/drive_c/VORN/G.BMP"); });
    }), 0);
    EXPECT_EQ(fired, c.fires);
  }
}

TEST(CooperativeFrontendTest, TheWaitShowsItsFrameAndGivesTheHostItsTurnsUntilAKey) {
  pc::MachineScope scope(SmallMachine());
  FakePage page(scope.machine());
  page.turns.push_back([](FakePage& p) { p.now += 3s; });
  page.turns.push_back([](FakePage& p) { p.DeliverKey(pc::CharKey('k')); });
  const int status = page.Run([] {
    pc::ConsoleWriteLine("READY");
    pc::KeyboardWaitPressOrSeconds(10);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(page.now, pc::Clock::time_point{} + 3s) << "the key ended the wait before its time";
  EXPECT_EQ(page.shown, std::vector<std::string>{"READY"});
  EXPECT_TRUE(page.turns.empty());
}

TEST(CooperativeFrontendTest, ATimedWaitEndsAtItsDeadlineOnTheHostsClock) {
  pc::MachineScope scope(SmallMachine());
  FakePage page(scope.machine());
  EXPECT_EQ(page.Run([] { pc::KeyboardWaitPressOrSeconds(10); }), 0);
  EXPECT_EQ(page.now, pc::Clock::time_point{} + 10s);
}

}  // namespace
}  // namespace vorn
