// The mouse driver's event routine and the driver settings.
//
//   INT 33h 0007h  horizontal range (CX, DX)     0008h  vertical range (CX, DX)
//   INT 33h 001Ah  sensitivity: BX horizontal, CX vertical, DX double-speed threshold
//
// The driver calls MouseEventHandler on the thread that delivers input. It holds the lock
// around its three stores, as the routine on a PC ran with interrupts disabled, so the three
// fields always come from one event. The program reads them one at a time without locking.
#include "mouse/mouse_events.h"

#include <mutex>
#include <utility>

#include "platform/bios.h"
#include "video/screen_state.h"

namespace vorn {

namespace {
std::mutex event_lock;  // "interrupts disabled" for the event routine
}  // namespace

void MouseEventHandler(uint16_t /*condition*/, uint16_t buttons, int16_t x, int16_t y) {
  std::lock_guard<std::mutex> hold(event_lock);
  Screen.Mouse.MousePosX.store(x);
  Screen.Mouse.MousePosY.store(y);
  Screen.Mouse.MouseButtonState.store(buttons);
}

int16_t MouseX() { return Screen.Mouse.MousePosX.load(); }
int16_t MouseY() { return Screen.Mouse.MousePosY.load(); }
int16_t MouseButtons() { return int16_t(Screen.Mouse.MouseButtonState.load()); }

void SetMouseRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!(x1 < x2)) std::swap(x1, x2);
  if (!(y1 < y2)) std::swap(y1, y2);
  pc::Registers h;
  h.ax = 0x0007;
  h.cx = uint16_t(x1);
  h.dx = uint16_t(x2);
  pc::Int33(h);
  pc::Registers v;
  v.ax = 0x0008;
  v.cx = uint16_t(y1);
  v.dx = uint16_t(y2);
  pc::Int33(v);
}

void SetMouseSpeed(int16_t horizontal, int16_t vertical) {
  pc::Registers r;
  r.ax = 0x001A;
  r.bx = uint16_t(horizontal);
  r.cx = uint16_t(vertical);
  r.dx = 64;  // double-speed threshold
  pc::Int33(r);
}

}  // namespace vorn
