// INT 33h, the mouse driver.
//
//   0003h  position and buttons    -> BX buttons (bit 0 left, 1 right, 2 middle), CX x, DX y
//   0004h  set position            CX x, DX y (clamped to the ranges)
//   0007h  set horizontal range    CX, DX: the two limits, either order
//   0008h  set vertical range      CX, DX: the two limits, either order
//   000Ch  set event routine       CX event mask, ES:DX routine (mask 0: no calls)
//   001Ah  set sensitivity         BX horizontal, CX vertical speed, DX double-speed threshold
//
// Input arrives from the host through Deliver(), on the host's thread: the driver clamps the
// position, works out the conditions of the event (movement, presses and releases of each
// button) and calls the installed routine with AX = the conditions that are in the mask,
// BX = buttons, CX = x, DX = y, when any condition is in the mask. The program thread reads
// the position and settings at the same time, so the state is kept under a lock; the routine
// is called outside it.
#include "platform/mouse_driver.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vorn::pc {

struct MouseDriver::State {
  mutable std::mutex lock;
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  int16_t min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  uint16_t mask = 0;
  MouseEventRoutine routine = nullptr;
  uint16_t horizontal_speed = 8, vertical_speed = 16, threshold = 64;
  std::atomic<uint64_t> events{0};
};

MouseDriver::MouseDriver() : state_(std::make_unique<State>()) {}
MouseDriver::~MouseDriver() = default;

namespace {

int16_t Clamp(int v, int16_t low, int16_t high) {
  return int16_t(std::clamp(v, int(low), int(high)));
}

void Ordered(uint16_t a, uint16_t b, int16_t& low, int16_t& high) {
  low = std::min(int16_t(a), int16_t(b));
  high = std::max(int16_t(a), int16_t(b));
}

}  // namespace

void MouseDriver::Int33(Registers& r) {
  State& s = *state_;
  std::lock_guard<std::mutex> hold(s.lock);
  switch (r.ax) {
    case 0x0003:  // 0003h — position and buttons
      r.bx = s.buttons;
      r.cx = uint16_t(s.x);
      r.dx = uint16_t(s.y);
      return;
    case 0x0004:  // 0004h — set position
      s.x = Clamp(int16_t(r.cx), s.min_x, s.max_x);
      s.y = Clamp(int16_t(r.dx), s.min_y, s.max_y);
      return;
    case 0x0007:  // 0007h — set horizontal range
      Ordered(r.cx, r.dx, s.min_x, s.max_x);
      s.x = Clamp(s.x, s.min_x, s.max_x);
      return;
    case 0x0008:  // 0008h — set vertical range
      Ordered(r.cx, r.dx, s.min_y, s.max_y);
      s.y = Clamp(s.y, s.min_y, s.max_y);
      return;
    case 0x000C:  // 000Ch — set event routine
      s.mask = r.cx;
      s.routine = r.es_dx;
      return;
    case 0x001A:  // 001Ah — set sensitivity
      s.horizontal_speed = r.bx;
      s.vertical_speed = r.cx;
      s.threshold = r.dx;
      return;
    default:
      return;
  }
}

void MouseDriver::Deliver(int x, int y, uint16_t buttons) {
  State& s = *state_;
  MouseEventRoutine routine;
  uint16_t conditions = 0;
  int16_t cx, dy;
  buttons &= 0x07;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    cx = Clamp(x, s.min_x, s.max_x);
    dy = Clamp(y, s.min_y, s.max_y);
    if (cx != s.x || dy != s.y) conditions |= kMouseMoved;
    const uint16_t pressed = buttons & ~s.buttons, released = s.buttons & ~buttons;
    if (pressed & kLeftButton) conditions |= kLeftPressed;
    if (released & kLeftButton) conditions |= kLeftReleased;
    if (pressed & kRightButton) conditions |= kRightPressed;
    if (released & kRightButton) conditions |= kRightReleased;
    if (pressed & kMiddleButton) conditions |= kMiddlePressed;
    if (released & kMiddleButton) conditions |= kMiddleReleased;
    s.x = cx;
    s.y = dy;
    s.buttons = buttons;
    conditions &= s.mask;
    routine = s.routine;
  }
  if (routine && conditions != 0) routine(conditions, buttons, cx, dy);
  s.events.fetch_add(1, std::memory_order_release);
}

int16_t MouseDriver::x() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->x;
}
int16_t MouseDriver::y() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->y;
}
uint16_t MouseDriver::buttons() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->buttons;
}
uint64_t MouseDriver::events() const { return state_->events.load(std::memory_order_acquire); }
int16_t MouseDriver::min_x() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->min_x;
}
int16_t MouseDriver::max_x() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->max_x;
}
int16_t MouseDriver::min_y() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->min_y;
}
int16_t MouseDriver::max_y() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->max_y;
}
uint16_t MouseDriver::event_mask() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->mask;
}
uint16_t MouseDriver::horizontal_speed() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->horizontal_speed;
}
uint16_t MouseDriver::vertical_speed() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->vertical_speed;
}
uint16_t MouseDriver::double_speed_threshold() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->threshold;
}

}  // namespace vorn::pc
