// The mouse driver: ranges, position, sensitivity, and the event routine called per event.
#include <atomic>
#include <thread>
#include <vector>

#include "platform/mouse_driver.h"
#include "platform_fixture.h"

namespace vorn {

namespace {

using pc::Registers;

// Drives the mouse through INT 33h register calls on the program side and Deliver() on the host
// side, then compares the two views. Call33 sets ranges, position, speeds or the event routine,
// Position reads back through function 3, and the driver's own getters are checked as well. Record
// appends what it is called with to the shared calls log, which the fixture empties before each
// test, so a test can compare whole sequences of events.
struct Call {
  uint16_t condition, buttons;
  int16_t x, y;
  bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
void Record(uint16_t condition, uint16_t buttons, int16_t x, int16_t y) {
  calls.push_back({condition, buttons, x, y});
}

class MouseDriverTest : public PlatformTest {
 protected:
  MouseDriverTest() { calls.clear(); }
  static void Call33(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx,
                     pc::MouseEventRoutine routine = nullptr) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es_dx = routine;
    pc::Int33(r);
  }
  static Registers Position() {
    Registers r;
    r.ax = 0x0003;
    pc::Int33(r);
    return r;
  }
  pc::MouseDriver& mouse() { return machine().mouse(); }
};

TEST_F(MouseDriverTest, DeliveryIsClampedToTheRanges) {
  Call33(0x0007, 0, 0, 640);  // as a mode switch to 640x480 sets them
  Call33(0x0008, 0, 0, 480);
  const struct { int x, y, want_x, want_y; } cases[] = {
      {100, 50, 100, 50}, {640, 480, 640, 480}, {700, 900, 640, 480}, {-5, -1, 0, 0}};
  for (auto c : cases) {
    mouse().Deliver(c.x, c.y, 0);
    Registers r = Position();
    EXPECT_EQ(int16_t(r.cx), c.want_x);
    EXPECT_EQ(int16_t(r.dx), c.want_y);
  }
}

TEST_F(MouseDriverTest, RangesTakeTheirLimitsInEitherOrder) {
  // Function 7 takes its limits in CX and DX. Here they come as 600 and 10, so the range must be
  // sorted to 10..600 before a delivered 0 can clamp to 10.
  Call33(0x0007, 0, 600, 10);
  Call33(0x0008, 0, 400, 20);
  mouse().Deliver(0, 0, 0);
  EXPECT_EQ(mouse().x(), 10);
  EXPECT_EQ(mouse().y(), 20);
  mouse().Deliver(1000, 1000, 0);
  EXPECT_EQ(mouse().x(), 600);
  EXPECT_EQ(mouse().y(), 400);
  Call33(0x0007, 0, 0, 100);  // a new range pulls the pointer inside
  EXPECT_EQ(mouse().x(), 100);
}

TEST_F(MouseDriverTest, SetPositionIsClampedAndReadBack) {
  Call33(0x0007, 0, 0, 320);
  Call33(0x0008, 0, 0, 200);
  Call33(0x0004, 0, 123, 45);
  EXPECT_EQ(Position().cx, 123);
  EXPECT_EQ(Position().dx, 45);
  // The coordinates are signed: uint16_t(-3) is 65533 in the register but counts as -3 and clamps
  // to 0. Read as unsigned it would clamp to 200.
  Call33(0x0004, 0, 999, uint16_t(-3));
  EXPECT_EQ(Position().cx, 320);
  EXPECT_EQ(Position().dx, 0);
}

TEST_F(MouseDriverTest, SensitivityIsKept) {
  Call33(0x001A, 30, 40, 64);
  EXPECT_EQ(mouse().horizontal_speed(), 30);
  EXPECT_EQ(mouse().vertical_speed(), 40);
  EXPECT_EQ(mouse().double_speed_threshold(), 64);
}

TEST_F(MouseDriverTest, RoutineGetsConditionsButtonsAndPositionOfEachEventInTheMask) {
  Call33(0x0007, 0, 0, 640);
  Call33(0x0008, 0, 0, 480);
  // CX is the event mask, and 0x7F selects all seven conditions: bit 0 is movement, then press and
  // release for left (0x02, 0x04), right (0x08, 0x10) and middle (0x20, 0x40). Changes in one
  // delivery arrive as one call with their bits combined, so movement with a right press gives
  // 0x01 + 0x08 = 0x09.
  Call33(0x000C, 0, 0x007F, 0, Record);
  mouse().Deliver(10, 20, 0);                // moved
  mouse().Deliver(10, 20, 1);                // left pressed
  mouse().Deliver(11, 20, 3);                // moved, right pressed
  mouse().Deliver(11, 20, 2);                // left released
  mouse().Deliver(11, 20, 6);                // middle pressed
  mouse().Deliver(11, 20, 0);                // right and middle released
  mouse().Deliver(11, 20, 0);                // nothing happened: no call
  const std::vector<Call> want = {
      {0x01, 0, 10, 20}, {0x02, 1, 10, 20}, {0x09, 3, 11, 20},
      {0x04, 2, 11, 20}, {0x20, 6, 11, 20}, {0x50, 0, 11, 20}};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(Position().bx, 0);
}

TEST_F(MouseDriverTest, MaskSelectsEventsAndZeroSwitchesTheRoutineOff) {
  Call33(0x000C, 0, 0x0002, 0, Record);  // left press only
  mouse().Deliver(5, 5, 0);
  mouse().Deliver(5, 5, 1);
  mouse().Deliver(6, 6, 1);
  mouse().Deliver(6, 6, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Call{0x02, 1, 5, 5}));
  // The routine is still passed here, so it is the zero mask alone that stops the calls.
  Call33(0x000C, 0, 0, 0, Record);
  mouse().Deliver(7, 7, 1);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(mouse().x(), 7) << "the driver still tracks the pointer";
  EXPECT_EQ(mouse().buttons(), 1);
}

// The routine runs on the delivering thread; what it stores is read on the program thread.
std::atomic<int> stored_x{0};
std::atomic<std::thread::id> routine_thread{};
// The thread id is stored before the release store of x, so a reader that acquires this x also
// sees an id already written.
void StoreX(uint16_t, uint16_t, int16_t x, int16_t) {
  routine_thread.store(std::this_thread::get_id());
  stored_x.store(x, std::memory_order_release);
}

TEST_F(MouseDriverTest, RoutineRunsOnTheDeliveringThread) {
  Call33(0x000C, 0, 0x0001, 0, StoreX);
  std::thread host([&] {
    for (int x = 1; x <= 100; ++x) mouse().Deliver(x, 0, 0);
  });
  // The id has to be taken before join(), because a joined thread's get_id() returns the empty id.
  const std::thread::id host_id = host.get_id();
  host.join();
  EXPECT_EQ(stored_x.load(std::memory_order_acquire), 100);
  EXPECT_EQ(routine_thread.load(), host_id);
  EXPECT_EQ(mouse().events(), 100u);
}

}  // namespace

}  // namespace vorn
