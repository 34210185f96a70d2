// The graphics library's one global record: what it knows about the display.
//
// Drawing routines read these fields directly. The mouse fields are written by the mouse
// event routine on the thread that delivers input, so they are atomics (mouse/mouse_events.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace vorn {

namespace vbe {

// 256-byte blocks as the VBE BIOS fills them; fields read at their standard offsets.
struct InfoBlock {
  std::array<uint8_t, 256> bytes{};
  uint8_t* data() { return bytes.data(); }
  uint32_t Signature() const { return U32(0x00); }
  uint16_t TotalMemory() const { return U16(0x12); }

  uint16_t U16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
  uint32_t U32(size_t at) const { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; }
  void SetU16(size_t at, uint16_t v) { bytes[at] = uint8_t(v); bytes[at + 1] = uint8_t(v >> 8); }
};

// ModeInfoBlock offsets.
enum ModeInfoOffset : size_t {
  kWinGranularity = 0x04,
  kBytesPerScanLine = 0x10,
  kXResolution = 0x12,
  kYResolution = 0x14,
  kBitsPerPixel = 0x19,
  kMemoryModel = 0x1B,
  kNumberOfImagePages = 0x1D,
  kRedMaskSize = 0x1F,
  kGreenMaskSize = 0x21,
  kBlueMaskSize = 0x23,
};

struct ModeBlock : InfoBlock {
  uint16_t WinGranularity() const { return U16(kWinGranularity); }
  uint16_t BytesPerScanLine() const { return U16(kBytesPerScanLine); }
  uint16_t XResolution() const { return U16(kXResolution); }
  uint16_t YResolution() const { return U16(kYResolution); }
  uint8_t BitsPerPixel() const { return bytes[kBitsPerPixel]; }
  uint8_t MemoryModel() const { return bytes[kMemoryModel]; }
  uint8_t NumberOfImagePages() const { return bytes[kNumberOfImagePages]; }
  uint8_t RedMaskSize() const { return bytes[kRedMaskSize]; }
  uint8_t GreenMaskSize() const { return bytes[kGreenMaskSize]; }
  uint8_t BlueMaskSize() const { return bytes[kBlueMaskSize]; }
};

}  // namespace vbe

// Bytes of one 16 x 16 cursor block with room for 4 bytes per pixel.
inline constexpr size_t kCursorBlockBytes = 4 + 16 * 16 * 4;

struct MouseState {
  // Written by MouseEventHandler (any thread), read word by word by the program.
  std::atomic<int16_t> MousePosX{0};
  std::atomic<int16_t> MousePosY{0};
  std::atomic<uint16_t> MouseButtonState{0};
  // Software cursor bookkeeping (program thread only).
  int16_t CursorVisible = 0;
  int16_t CursorX = 0, CursorY = 0;
  uint32_t CursorKeyColour = 0xFF;
  // CursorStore: CursorImage at 0, CursorBackground at 1028, CursorPageCopy at 2056.
  std::array<uint8_t, 3 * kCursorBlockBytes> CursorStore{};

  MouseState() = default;
  MouseState(const MouseState& other) { *this = other; }
  // Copies the event fields value by value (program thread; the record's reset).
  MouseState& operator=(const MouseState& other);
};

struct ScreenState {
  vbe::InfoBlock VbeInfo;   // signature preset "ASEV"
  vbe::ModeBlock ModeInfo;
  MouseState Mouse;
  uint8_t CursorNeedsInit = 1;
  int16_t ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
  uint16_t CurrentBank = 0;
  uint16_t BankShift = 0;
  const uint8_t* FontTable = nullptr;
  uint16_t FontWidth = 0, FontHeight = 0;
  int16_t ActivePage = 0, VisiblePage = 0;
  uint16_t OriginX = 0, OriginY = 0;
  uint16_t DisplayStartX = 0, DisplayStartY = 0;
  int32_t TransparentColour = -1;  // 0xFFFFFFFF: no key
  uint8_t BytesPerPixelShift = 0;
  uint16_t BytesPerPixel = 1;

  ScreenState();
};

// The record itself.
extern ScreenState Screen;


}  // namespace vorn
