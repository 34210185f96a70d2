// The event routine's fields and the driver settings.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mouse/mouse_events.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"
#include "video/mode_switch.h"
#include "video/svga.h"

namespace vorn {

namespace {

// Exercises the stored mouse state along two paths: MouseEventHandler called directly, and events
// given to the emulated driver's Deliver, which change that state only after SetUpMode has set a
// mode. Tests of delivery and of ranges therefore call SetUpMode first. Range and speed settings
// travel the other way, from the program to the driver, and are read back from the driver itself.
class MouseEventsTest : public MachineTest {
 protected:
  pc::MouseDriver& driver() { return machine().mouse(); }
  void SetUpMode() {
    int16_t depth = 32;
    SetMode640x480(depth);
  }
};

TEST_F(MouseEventsTest, TheRoutineStoresPositionAndButtonsOfTheEvent) {
  EXPECT_EQ(MouseX(), 0);
  EXPECT_EQ(MouseY(), 0);
  EXPECT_EQ(MouseButtons(), 0);
  struct Case {
    uint16_t buttons;
    // Coordinates are signed and the routine stores them as given: with no driver range in
    // between, x = -5 reads back as -5.
    int16_t x, y;
  } cases[] = {{3, 10, 20}, {1, 639, 479}, {4, 0, 0}, {0, -5, 7}};
  for (const Case& c : cases) {
    MouseEventHandler(pc::kMouseMoved, c.buttons, c.x, c.y);
    // The second pass shows that reading a field does not use up or reset its value.
    for (int twice = 0; twice < 2; ++twice) {
      EXPECT_EQ(MouseX(), c.x);
      EXPECT_EQ(MouseY(), c.y);
      EXPECT_EQ(MouseButtons(), c.buttons);
    }
  }
}

TEST_F(MouseEventsTest, TheDriverCallsTheRoutineInstalledWithTheMode) {
  driver().Deliver(50, 60, 3);
  EXPECT_EQ(MouseX(), 0);  // nothing installed yet
  SetUpMode();
  driver().Deliver(51, 60, 3);  // the driver reports changes: this one is a movement
  EXPECT_EQ(MouseX(), 51);
  EXPECT_EQ(MouseY(), 60);
  EXPECT_EQ(MouseButtons(), 3);
  driver().Deliver(640, 480, 1);  // one beyond the last pixel is reachable
  EXPECT_EQ(MouseX(), 640);
  EXPECT_EQ(MouseY(), 480);
  EXPECT_EQ(MouseButtons(), 1);
}

TEST_F(MouseEventsTest, RangesAreOrderedBeforeTheyGoToTheDriver) {
  SetUpMode();
  struct Case {
    int16_t x1, y1, x2, y2;
  } cases[] = {{600, 400, 10, 20}, {10, 20, 600, 400}, {10, 400, 600, 20}};
  // The axes are sorted separately: {10, 400, 600, 20} already has x in order and only its y
  // values change places, giving 10..600 and 20..400 like the other cases.
  for (const Case& c : cases) {
    SetMouseRange(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(driver().min_x(), 10);
    EXPECT_EQ(driver().max_x(), 600);
    EXPECT_EQ(driver().min_y(), 20);
    EXPECT_EQ(driver().max_y(), 400);
    // A point inside the range comes first so that the clamped corner below is a change of
    // position; a pointer already at 10, 20 would give no movement to report.
    driver().Deliver(300, 300, 0);
    driver().Deliver(0, 0, 0);
    EXPECT_EQ(MouseX(), 10);
    EXPECT_EQ(MouseY(), 20);
    driver().Deliver(1000, 1000, 0);
    EXPECT_EQ(MouseX(), 600);
    EXPECT_EQ(MouseY(), 400);
  }
}

TEST_F(MouseEventsTest, SpeedGoesToTheDriverWithTheDoubleSpeedThreshold) {
  SetMouseSpeed(12, 34);
  EXPECT_EQ(driver().horizontal_speed(), 12);
  EXPECT_EQ(driver().vertical_speed(), 34);
  EXPECT_EQ(driver().double_speed_threshold(), 64);
}

// Events from another thread, as the window frontend delivers them: after the last one,
// the program sees the fields of that event.
TEST_F(MouseEventsTest, EventsFromAnotherThreadReachTheProgram) {
  SetUpMode();
  std::atomic<bool> done{false};
  std::thread input([&] {
    for (int i = 1; i <= 2000; ++i) driver().Deliver(i % 640, i % 480, uint16_t(i % 8));
    done = true;
  });
  // Values read while events are still arriving depend on timing, so they are discarded; only the
  // state after the last event is checked.
  while (!done) {
    (void)MouseX();
    (void)MouseY();
    (void)MouseButtons();
  }
  input.join();
  // For i = 2000 the event is x = 80, y = 80 and buttons = 0, while the one before it was 79, 79
  // and 7, so a lost last event shows in all three fields.
  EXPECT_EQ(MouseX(), 2000 % 640);
  EXPECT_EQ(MouseY(), 2000 % 480);
  EXPECT_EQ(MouseButtons(), 2000 % 8);
}

}  // namespace

}  // namespace vorn
