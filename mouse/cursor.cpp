// The software mouse cursor.
//
//   INT 33h 0003h  position and buttons -> CX x, DX y (the buttons are not kept)
//   INT 33h 0004h  set position          CX x, DX y
//   INT 10h 4F03h  current mode          -> BX (is a graphics frame still shown?)
//
// The cursor is a 16 x 16 image block drawn with a transparent key over the screen; the
// pixels under it are saved first and put back when it moves or is hidden. It is always
// drawn on the displayed page: around every save or draw the origin is switched to the
// display start and the transparent key set for the draw, and both are put back afterwards.
// The driver's event routine only stores positions; the cursor moves when the program calls
// MouseRefresh.
#include "mouse/cursor.h"

#include <algorithm>
#include <cstring>

#include "draw/image_block.h"
#include "platform/bios.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

// The default arrow, one word per row from the top, bit 15 the leftmost column. A set mask
// bit leaves the pixel transparent; under a clear one a set bit is white and a clear bit black.
constexpr uint16_t DefaultCursorMask[16] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x003F, 0x003F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F,
};
constexpr uint16_t DefaultCursorBits[16] = {
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7800, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};

constexpr int kCursorSize = 16;
constexpr int kCursorPixels = kCursorSize * kCursorSize;

// Offsets of the three blocks in CursorStore.
constexpr size_t kImageAt = 0;
constexpr size_t kBackgroundAt = kCursorBlockBytes;
constexpr size_t kPageCopyAt = 2 * kCursorBlockBytes;
constexpr size_t kHeaderBytes = 4;

// The arrow's pixel values, little-endian over BytesPerPixel bytes: the transparent value
// reads back as 0xFF in every depth; white is palette entry 15 at 8 bits, all colour bits
// set in the others (the fourth byte of a 32-bit pixel stays 0); black is 0.
constexpr uint32_t kArrowTransparent = 0xFF;
constexpr uint32_t kArrowBlack = 0;

uint32_t ArrowWhite() {
  switch (Screen.BytesPerPixel) {
    case 1: return 0x0F;
    case 2: return 0xFFFF;
    case 3: return 0xFFFFFF;
    default: return 0x00FFFFFF;
  }
}

std::span<uint8_t> Block(size_t at) {
  return std::span<uint8_t>(Screen.Mouse.CursorStore).subspan(at, kCursorBlockBytes);
}

// Bytes of one block's pixels in the current depth.
size_t PixelBytes() { return size_t(kCursorPixels) * Screen.BytesPerPixel; }

void WriteHeaders() {
  for (size_t at : {kImageAt, kBackgroundAt, kPageCopyAt}) {
    uint8_t* header = Block(at).data();
    header[0] = kCursorSize - 1;
    header[1] = 0;
    header[2] = kCursorSize - 1;
    header[3] = 0;
  }
}

// For the life of one save or draw: the origin on the displayed page and the given key.
class OnDisplayedPage {
 public:
  explicit OnDisplayedPage(int32_t key)
      : origin_x_(Screen.OriginX), origin_y_(Screen.OriginY), key_(Screen.TransparentColour) {
    Screen.OriginX = Screen.DisplayStartX;
    Screen.OriginY = Screen.DisplayStartY;
    Screen.TransparentColour = key;
  }
  ~OnDisplayedPage() {
    Screen.OriginX = origin_x_;
    Screen.OriginY = origin_y_;
    Screen.TransparentColour = key_;
  }
  OnDisplayedPage(const OnDisplayedPage&) = delete;
  OnDisplayedPage& operator=(const OnDisplayedPage&) = delete;

 private:
  uint16_t origin_x_, origin_y_;
  int32_t key_;
};

constexpr int32_t kNoKey = -1;

void SaveBackground() {
  MouseState& m = Screen.Mouse;
  OnDisplayedPage page(kNoKey);
  GetImage(m.CursorX, m.CursorY, int16_t(m.CursorX + kCursorSize - 1),
           int16_t(m.CursorY + kCursorSize - 1), Block(kBackgroundAt));
}

void DrawImage() {
  MouseState& m = Screen.Mouse;
  OnDisplayedPage page(int32_t(m.CursorKeyColour));
  PutImage(m.CursorX, m.CursorY, Block(kImageAt));
}

void RestoreBackground() {
  MouseState& m = Screen.Mouse;
  OnDisplayedPage page(kNoKey);
  PutImage(m.CursorX, m.CursorY, Block(kBackgroundAt));
}

// After RestoreTextMode the adapter shows text again and the graphics frame the cursor was
// drawn into is gone.
bool GraphicsFrameShown() {
  pc::Registers r;
  r.ax = 0x4F03;
  pc::Int10(r);
  uint16_t mode = r.bx & 0x3FFF;
  return mode == 0x13 || mode >= 0x100;
}

}  // namespace

void MouseShow() {
  MouseState& m = Screen.Mouse;
  pc::Registers r;
  r.ax = 0x0003;
  pc::Int33(r);
  m.MousePosX.store(int16_t(r.cx));
  m.MousePosY.store(int16_t(r.dx));

  if (Screen.CursorNeedsInit) BuildCursor();  // ends with the cursor shown
  if (m.CursorVisible == 1) return;

  m.CursorVisible = 1;
  m.CursorX = m.MousePosX.load();
  m.CursorY = m.MousePosY.load();
  SaveBackground();
  DrawImage();
}

void MouseHide() {
  MouseState& m = Screen.Mouse;
  if (m.CursorVisible == 0) return;
  m.CursorVisible = 0;
  if (!GraphicsFrameShown()) return;  // nothing left to repaint
  RestoreBackground();
}

void MouseRefresh() {
  MouseState& m = Screen.Mouse;
  if (m.CursorVisible == 0) return;
  if (m.CursorX == m.MousePosX.load() && m.CursorY == m.MousePosY.load()) return;

  RestoreBackground();
  // The event routine may have moved the pointer again since the comparison.
  m.CursorX = m.MousePosX.load();
  m.CursorY = m.MousePosY.load();
  SaveBackground();
  DrawImage();
}

void MouseMoveTo(int16_t x, int16_t y) {
  MouseState& m = Screen.Mouse;
  const bool was_visible = m.CursorVisible != 0;
  if (was_visible) MouseHide();

  pc::Registers r;
  r.ax = 0x0004;
  r.cx = uint16_t(x);
  r.dx = uint16_t(y);
  pc::Int33(r);
  m.MousePosX.store(x);
  m.MousePosY.store(y);

  if (was_visible) MouseShow();  // at the position the driver now reports
}

void BuildCursor() {
  MouseState& m = Screen.Mouse;
  if (m.CursorVisible) MouseHide();

  WriteHeaders();
  m.CursorKeyColour = kArrowTransparent;

  const uint32_t white = ArrowWhite();
  const size_t bytes_per_pixel = Screen.BytesPerPixel;
  uint8_t* pixels = Block(kImageAt).data() + kHeaderBytes;
  for (int row = 0; row < kCursorSize; ++row) {
    for (int column = 0; column < kCursorSize; ++column) {
      const uint16_t bit = uint16_t(0x8000u >> column);
      uint32_t value;
      if (DefaultCursorMask[row] & bit) {
        value = kArrowTransparent;
      } else {
        value = (DefaultCursorBits[row] & bit) ? white : kArrowBlack;
      }
      uint8_t* pixel = pixels + size_t(row * kCursorSize + column) * bytes_per_pixel;
      for (size_t b = 0; b < bytes_per_pixel; ++b) pixel[b] = uint8_t(value >> (8 * b));
    }
  }

  Screen.CursorNeedsInit = 0;
  MouseShow();
}

void SetCursorImage(std::span<const uint8_t> pixels) {
  // An image that does not hold 256 pixel values of this depth is refused whole.
  if (pixels.size() < PixelBytes()) return;

  MouseHide();
  WriteHeaders();
  std::copy_n(pixels.begin(), PixelBytes(), Block(kImageAt).begin() + kHeaderBytes);
  Screen.CursorNeedsInit = 0;
  MouseShow();
}

void SetCursorKeyColour(uint32_t value) { Screen.Mouse.CursorKeyColour = value; }

}  // namespace vorn
