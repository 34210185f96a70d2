// Detecting the VBE BIOS, setting a mode, the active page, the clip rectangle and the
// geometry getters. The bank window itself is positioned in frame_access.cpp.
//
//   INT 10h AX=4F00h  controller information into VbeInfo
//   INT 10h AX=4F01h  mode information into ModeInfo
//   INT 10h AX=4F02h  set a VBE mode (BX = number)
//   INT 10h AX=4F03h  current mode (answer in BX)
//   INT 10h AH=00h    set a VGA mode (AL = 12h or 13h)
//   INT 33h 000Ch     event mask and routine; 0007h/0008h horizontal/vertical range
#include "video/mode_switch.h"

#include <utility>

#include "mouse/mouse_events.h"
#include "platform/bios.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

constexpr uint32_t kAbsentSignature = 0x56455341;  // the preset "ASEV" read as a number

uint16_t CurrentVideoMode() {
  pc::Registers r;
  r.ax = 0x4F03;
  r.bx = 0;
  pc::Int10(r);
  return r.bx;
}

void SetVgaMode(uint8_t mode) {
  pc::Registers r;
  r.ax = mode;  // AH = 00h
  pc::Int10(r);
}

void SetVbeMode(uint16_t mode) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = mode;
  pc::Int10(r);
}

// How many halvings of 64 reach the window granularity: a 64 KB block number shifted left
// by it is a window position. A granularity that the halving never meets (not a power of
// two from 1 to 64, nor 0) stops at 7 halvings, where the value has reached 0: the same
// shift as granularity 0, the finest one the rule can give.
uint16_t BankShiftFor(uint16_t granularity_kb) {
  constexpr uint16_t kMostHalvings = 7;
  uint16_t value = 64;
  uint16_t count = 0;
  while (value != granularity_kb && count < kMostHalvings) {
    value /= 2;
    ++count;
  }
  return count;
}

void InstallMouseRoutine() {
  pc::Registers r;
  r.ax = 0x000C;  // event mask and routine
  r.cx = 0x007F;  // moved; left, right, middle pressed and released
  r.es_dx = &MouseEventHandler;
  pc::Int33(r);

  pc::Registers h;
  h.ax = 0x0007;  // horizontal range, up to the width itself
  h.cx = 0;
  h.dx = Screen.ModeInfo.XResolution();
  pc::Int33(h);

  pc::Registers v;
  v.ax = 0x0008;  // vertical range, up to the height itself
  v.cx = 0;
  v.dx = Screen.ModeInfo.YResolution();
  pc::Int33(v);
}

// Clamps one clip bound to 0..limit.
int16_t ClampBound(int16_t value, int16_t limit) {
  if (value < 0) return 0;
  if (value > limit) return limit;
  return value;
}

}  // namespace

int16_t VesaDetect() {
  pc::Registers r;
  r.ax = 0x4F00;
  r.es_di = Screen.VbeInfo.data();
  pc::Int10(r);
  return Screen.VbeInfo.Signature() < kAbsentSignature ? -1 : 0;
}

uint32_t GetVideoMemory() { return uint32_t(Screen.VbeInfo.TotalMemory()) * 65536u; }

void SetPixelFormat(int16_t code) {
  switch (uint8_t(code)) {
    case 0: Screen.BytesPerPixelShift = 0; Screen.BytesPerPixel = 1; break;  // 8 bits
    case 1:                                                                  // 15 bits
    case 2: Screen.BytesPerPixelShift = 1; Screen.BytesPerPixel = 2; break;  // 16 bits
    case 3: Screen.BytesPerPixelShift = 2; Screen.BytesPerPixel = 4; break;  // 32 bits
    // 24 bits: the addressing rule adds the column once more to the doubled column.
    case 4: Screen.BytesPerPixelShift = 1; Screen.BytesPerPixel = 3; break;
    default: break;
  }
}

void SetVideoMode(int16_t mode) {
  const uint16_t number = uint16_t(mode);
  // A shown cursor's saved background belongs to the screen shown now. The mode that is
  // already set keeps its screen, and the cursor stays on it as it is. Any other mode starts
  // on a cleared screen, where that background would paste a piece of the old picture: it is
  // dropped unseen, and the cursor counts as hidden. Either way the mode set draws no cursor;
  // the next MouseShow builds it for the new depth and draws it over whatever the program has
  // drawn by then.
  if (Screen.Mouse.CursorVisible != 0 && CurrentVideoMode() != number) {
    Screen.Mouse.CursorVisible = 0;
  }

  Screen.CursorNeedsInit = 1;
  Screen.OriginX = Screen.OriginY = 0;
  Screen.DisplayStartX = Screen.DisplayStartY = 0;

  if (number == 0x13) {
    if (CurrentVideoMode() != 0x13) SetVgaMode(0x13);
    // Mode 13h has no VBE description: its geometry is written in directly, and the other
    // fields (the granularity among them) and BankShift keep what they held.
    Screen.ModeInfo.SetU16(vbe::kBytesPerScanLine, 320);
    Screen.ModeInfo.SetU16(vbe::kXResolution, 320);
    Screen.ModeInfo.SetU16(vbe::kYResolution, 200);
    Screen.ModeInfo.bytes[vbe::kBitsPerPixel] = 8;
    Screen.ModeInfo.bytes[vbe::kNumberOfImagePages] = 0;
  } else {
    pc::Registers info;
    info.ax = 0x4F01;
    info.cx = number;
    info.es_di = Screen.ModeInfo.data();
    pc::Int10(info);

    // The mode that is already set is not set again, so the screen keeps its contents.
    if (CurrentVideoMode() != number) {
      // Through mode 12h first, by VBE and, when that did not take, by the VGA BIOS.
      SetVbeMode(0x12);
      if (CurrentVideoMode() != 0x12) SetVgaMode(0x12);
      SetVbeMode(number);
    }
    Screen.BankShift = BankShiftFor(Screen.ModeInfo.WinGranularity());
  }

  Screen.ClipLeft = 0;
  Screen.ClipTop = 0;
  Screen.ClipRight = int16_t(Screen.ModeInfo.XResolution());
  Screen.ClipBottom = int16_t(Screen.ModeInfo.YResolution());

  InstallMouseRoutine();
}

void SetActivePage(int16_t page) {
  // The page number is the argument's low byte read as a signed value (200 reads as -56,
  // 258 as 2). The last page is a count up to 255 and is compared as such, so a mode with
  // more than 127 pages reaches every page from 0 to 127.
  const int8_t wanted = int8_t(uint8_t(page));
  const uint8_t last = Screen.ModeInfo.NumberOfImagePages();
  uint8_t chosen;
  if (wanted < 0) {
    chosen = 0;
  } else if (uint8_t(wanted) > last) {
    chosen = last;
  } else {
    chosen = uint8_t(wanted);
  }
  Screen.ActivePage = chosen;
  Screen.OriginY = uint16_t(chosen * Screen.ModeInfo.YResolution());
  Screen.OriginX = 0;
}

int16_t GetActivePage() { return Screen.ActivePage; }

int16_t GetMaxPage() { return Screen.ModeInfo.NumberOfImagePages(); }

void SetClip(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  const int16_t width = int16_t(Screen.ModeInfo.XResolution());
  const int16_t height = int16_t(Screen.ModeInfo.YResolution());
  // Every bound is clamped to the screen, the exclusive right and bottom included: an
  // over-large bottom becomes the height, as an over-large right becomes the width.
  bottom = ClampBound(bottom, height);
  right = ClampBound(right, width);
  top = ClampBound(top, height);
  left = ClampBound(left, width);
  if (bottom < top) std::swap(bottom, top);
  if (right < left) std::swap(right, left);
  Screen.ClipBottom = bottom;
  Screen.ClipRight = right;
  Screen.ClipTop = top;
  Screen.ClipLeft = left;
}

int16_t GetBitsPerPixel() { return Screen.ModeInfo.BitsPerPixel(); }
int16_t GetBytesPerLine() { return int16_t(Screen.ModeInfo.BytesPerScanLine()); }
int16_t GetScreenWidth() { return int16_t(Screen.ModeInfo.XResolution()); }
int16_t GetScreenHeight() { return int16_t(Screen.ModeInfo.YResolution()); }

uint32_t ImageBufferSize(int16_t rows, int16_t pixels_per_row) {
  const uint16_t pixels = uint16_t(pixels_per_row);
  uint16_t row_bytes = uint16_t(pixels << Screen.BytesPerPixelShift);
  if (Screen.ModeInfo.BitsPerPixel() == 24) row_bytes = uint16_t(row_bytes + pixels);
  return uint32_t(uint16_t(rows)) * row_bytes + 4;
}

}  // namespace vorn
