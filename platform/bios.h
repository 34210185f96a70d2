// The PC's BIOS and hardware as the graphics library reaches them.
//
//   INT 10h   video BIOS: VBE 4F00h/4F01h/4F02h/4F03h/4F05h/4F07h, VGA AH=00h, AX=1130h
//   INT 33h   mouse driver: 0003h, 0004h, 0007h, 0008h, 000Ch, 001Ah
//   ports     3C7h/3C8h/3C9h DAC, 3DAh input status (bit 3 = vertical retrace)
//   A000h     the 64 KB video window: a view of video memory at the window position
//
// Calls go to the current machine (machine.h). Register values are passed in a Registers
// record the way a real-mode program loads them; far pointers are plain pointers here.
#pragma once

#include <cstdint>

#include "safe_point.h"

namespace vorn::pc {

// Called by the mouse driver for each event of the installed mask:
// condition bits (AX), button bits (BX), x (CX), y (DX).
using MouseEventRoutine = void (*)(uint16_t condition, uint16_t buttons, int16_t x, int16_t y);

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint8_t* es_di = nullptr;                 // 256-byte VBE buffers (4F00h, 4F01h)
  const uint8_t* es_bp = nullptr;           // font table returned by AX=1130h
  MouseEventRoutine es_dx = nullptr;        // event routine for INT 33h 000Ch

  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t al() const { return uint8_t(ax); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
};

void Int10(Registers& r);  // video BIOS
void Int33(Registers& r);  // mouse driver

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

namespace detail {

// What VideoWindow() answers while it stays valid, else null: the drawing routines ask for it
// on every run, and the way through the current machine to its adapter is a chain of
// dependent loads. Cleared by every window positioning, every change of the guarded window's
// state and every change of the current machine.
extern uint8_t* video_window;
uint8_t* FindVideoWindow();  // the answer through the current machine, kept in video_window
inline void ForgetVideoWindow() { video_window = nullptr; }

}  // namespace detail

// Segment A000h: 65536 bytes showing video memory at the current window position.
// Valid until the next window positioning; writes land directly in video memory.
inline uint8_t* VideoWindow() {
  SafePoint();
  uint8_t* window = detail::video_window;
  return window ? window : detail::FindVideoWindow();
}

}  // namespace vorn::pc
