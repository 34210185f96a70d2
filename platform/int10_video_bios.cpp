// INT 10h, the video BIOS.
//
//   AH=00h       set VGA mode       AL = 01h 40x25 text, 03h 80x25 text, 04h 320x200 CGA,
//                                   12h 640x480x4 planar, 13h 320x200x8 (bit 7: keep memory)
//   AX=1130h     font information   BH = 02h 8x14, 03h 8x8, 06h 8x16 -> ES:BP table,
//                                   CX bytes per glyph, DL last text row
//   AX=4F00h     VBE controller information   ES:DI = 256-byte VbeInfoBlock
//   AX=4F01h     VBE mode information         CX = mode, ES:DI = 256-byte ModeInfoBlock
//   AX=4F02h     VBE set mode                 BX = mode (bit 15: keep memory)
//   AX=4F03h     VBE current mode             -> BX
//   AX=4F05h     VBE window control           BH = 0 set / 1 get, BL = window, DX = position
//   AX=4F07h     VBE display start            BL = 0 set / 1 get, CX = pixel, DX = line
//
// VBE calls answer AX = 004Fh on success and 014Fh on failure; an adapter without VBE leaves
// the registers and buffers of every 4Fxxh call as they were.
#include <cstring>

#include "platform/bios_fonts.h"
#include "platform/safe_point.h"
#include "platform/video_adapter.h"
#include "platform/video_adapter_state.h"

namespace vorn::pc {
namespace {

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;

void Put16(uint8_t* b, int offset, uint16_t v) {
  b[offset] = uint8_t(v);
  b[offset + 1] = uint8_t(v >> 8);
}

// VbeInfoBlock (256 bytes):
//   0x00 VbeSignature "VESA"   0x04 VbeVersion   0x06 OemStringPtr   0x0A Capabilities
//   0x0E VideoModePtr          0x12 TotalMemory (64 KB units)        0x14 Reserved
// Far pointers mean nothing to the program here; they are 0. The mode list is written into
// the reserved area from 0x22 on, ended by FFFFh, as far as it fits.
void FillVbeInfo(const VideoAdapter::State& s, uint8_t* b) {
  std::memset(b, 0, 256);
  std::memcpy(b, "VESA", 4);
  Put16(b, 0x04, 0x0200);
  uint32_t units = s.memory_bytes / 65536;
  Put16(b, 0x12, uint16_t(units > 0xFFFF ? 0xFFFF : units));
  int at = 0x22;
  for (const ModeSpec& m : s.modes) {
    if (at + 4 > 256) break;
    Put16(b, at, m.number);
    at += 2;
  }
  Put16(b, at, 0xFFFF);
}

// ModeInfoBlock (256 bytes):
//   0x00 ModeAttributes  0x02 WinAAttributes  0x03 WinBAttributes  0x04 WinGranularity (KB)
//   0x06 WinSize (KB)    0x08 WinASegment     0x0A WinBSegment     0x0C WinFuncPtr
//   0x10 BytesPerScanLine 0x12 XResolution    0x14 YResolution     0x16 XCharSize
//   0x17 YCharSize       0x18 NumberOfPlanes  0x19 BitsPerPixel    0x1A NumberOfBanks
//   0x1B MemoryModel     0x1C BankSize        0x1D NumberOfImagePages 0x1E Reserved (1)
//   0x1F RedMaskSize  0x20 RedFieldPosition  0x21 GreenMaskSize 0x22 GreenFieldPosition
//   0x23 BlueMaskSize 0x24 BlueFieldPosition 0x25 RsvdMaskSize  0x26 RsvdFieldPosition
//   0x27 DirectColorModeInfo                 0x28 PhysBasePtr (0: windowed only)
void FillModeInfo(const VideoAdapter::State& s, const ModeSpec& m, uint8_t* b) {
  std::memset(b, 0, 256);
  Put16(b, 0x00, 0x001B);  // supported, extended information, colour, graphics
  b[0x02] = 0x07;          // window A: present, readable, writable
  b[0x03] = 0x00;          // window B: not separately addressable
  Put16(b, 0x04, s.config.granularity_kb);
  Put16(b, 0x06, 64);
  Put16(b, 0x08, 0xA000);
  Put16(b, 0x10, ScanLineBytes(m));
  Put16(b, 0x12, m.width);
  Put16(b, 0x14, m.height);
  b[0x16] = 8;
  b[0x17] = 16;
  b[0x18] = m.bits_per_pixel == 4 ? 4 : 1;
  b[0x19] = m.bits_per_pixel;
  b[0x1A] = 1;
  b[0x1B] = m.memory_model;
  b[0x1D] = LastImagePage(m, s.memory_bytes);
  b[0x1E] = 1;
  if (m.red_mask + m.green_mask + m.blue_mask != 0) {
    const int used = m.red_mask + m.green_mask + m.blue_mask;
    const int stored = m.bits_per_pixel == 15 ? 16 : m.bits_per_pixel;
    b[0x1F] = m.red_mask;
    b[0x20] = uint8_t(m.green_mask + m.blue_mask);
    b[0x21] = m.green_mask;
    b[0x22] = m.blue_mask;
    b[0x23] = m.blue_mask;
    b[0x24] = 0;
    if (stored > used) {
      b[0x25] = uint8_t(stored - used);
      b[0x26] = uint8_t(used);
    }
  }
}

const ModeSpec* FindMode(const VideoAdapter::State& s, uint16_t number) {
  for (const ModeSpec& m : s.modes) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

void Vbe(VideoAdapter::State& s, Registers& r) {
  switch (r.al()) {
    case 0x00:  // 4F00h — controller information
      if (r.es_di) FillVbeInfo(s, r.es_di);
      r.ax = kVbeOk;
      return;
    case 0x01: {  // 4F01h — mode information
      const ModeSpec* m = FindMode(s, r.cx & 0x3FFF);
      if (!m || !r.es_di) {
        r.ax = kVbeFailed;
        return;
      }
      FillModeInfo(s, *m, r.es_di);
      r.ax = kVbeOk;
      return;
    }
    case 0x02: {  // 4F02h — set mode
      const uint16_t mode = r.bx & 0x3FFF;
      const bool keep = (r.bx & 0x8000) != 0;
      // The windows stay where they were: the library keeps its own record of the window
      // position across a mode set and skips the call when a block is already in view.
      r.ax = SetAdapterMode(s, mode, !keep) ? kVbeOk : kVbeFailed;
      return;
    }
    case 0x03:  // 4F03h — current mode
      r.bx = s.mode;
      r.ax = kVbeOk;
      return;
    case 0x07:  // 4F07h — display start
      if (r.bl() == 0x00 || r.bl() == 0x80) {
        s.display_start_x = r.cx;
        s.display_start_y = r.dx;
      } else if (r.bl() == 0x01) {
        r.bx = 0;
        r.cx = s.display_start_x;
        r.dx = s.display_start_y;
      } else {
        r.ax = kVbeFailed;
        return;
      }
      r.ax = kVbeOk;
      return;
    default:
      r.ax = kVbeFailed;
      return;
  }
}

}  // namespace

namespace {

// 4F05h — window control: BH = 00h sets the position of window BL (A or B), 01h gets it.
inline void WindowControl(VideoAdapter::State& s, Registers& r) {
  if (r.bl() > 1) {
    r.ax = kVbeFailed;
    return;
  }
  ++s.window_calls;
  if (r.bh() == 0) {
    PositionWindow(s, r.bl(), r.dx);
  } else {
    r.dx = s.window_position[r.bl()];
  }
  r.ax = kVbeOk;
}

// Every function but window control. Kept out of line, so that window control's path saves
// none of the registers these need.
__attribute__((noinline)) void OtherFunctions(VideoAdapter::State& s, Registers& r) {
  if (r.ah() == 0x4F) {
    if (s.config.has_vbe) Vbe(s, r);
    return;
  }
  switch (r.ah()) {
    case 0x00: {  // 00h — set VGA mode
      const uint8_t mode = r.al() & 0x7F;
      if (mode == kModeText40 || mode == kModeText80 || mode == kModeCga320 ||
          mode == kModePlanar640 || mode == kModeVga320) {
        SetAdapterMode(s, mode, (r.al() & 0x80) == 0);  // windows stay, as for 4F02h
      }
      return;
    }
    case 0x11:
      if (r.al() == 0x30) {  // 1130h — font information
        int height = 0;
        switch (r.bh()) {
          case 0x02: height = 14; break;
          case 0x03: height = 8; break;
          case 0x06: height = 16; break;
          default: return;
        }
        r.es_bp = BiosFont(height);
        r.cx = uint16_t(height);
        r.dx = uint16_t((r.dx & 0xFF00) | uint8_t(s.text.rows() - 1));
      }
      return;
    default:
      return;
  }
}

}  // namespace

void VideoAdapter::Int10(Registers& r) {
  SafePoint();
  State& s = *state_;
  // Window control first: the drawing routines call it at every block end, right after a
  // fill whose stores are still on their way, where every store of the call waits behind
  // them. It takes the fewest steps.
  if (r.ax == 0x4F05 && s.config.has_vbe) return WindowControl(s, r);
  OtherFunctions(s, r);
}

const uint8_t* VideoAdapter::font(int height) const { return BiosFont(height); }

}  // namespace vorn::pc
