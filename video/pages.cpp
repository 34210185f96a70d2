// Choosing the displayed page.
//
//   INT 10h 4F07h  display start: BX = 0000h (set), CX = first pixel, DX = first scan line
//   port 3DAh      input status 1, bit 3 set during the vertical retrace
//
// Pages lie stacked in video memory, page p from row p x YResolution on. When the software
// cursor is on screen it is carried over: saved and drawn on the new page before the display
// start moves, and removed from the old page (its saved background drawn back) once the
// adapter has begun showing the new one, at the next vertical retrace.
#include "video/pages.h"

#include <algorithm>

#include "draw/image_block.h"
#include "mouse/cursor.h"
#include "platform/bios.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

constexpr uint16_t kInputStatusPort = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;

constexpr size_t kHeaderBytes = 4;
constexpr size_t kBackgroundAt = kCursorBlockBytes;
constexpr size_t kPageCopyAt = 2 * kCursorBlockBytes;

// The start of the next vertical retrace: past the one under way, if any, then into the next.
void WaitForRetraceStart() {
  while (pc::PortIn(kInputStatusPort) & kVerticalRetrace) {
  }
  while (!(pc::PortIn(kInputStatusPort) & kVerticalRetrace)) {
  }
}

}  // namespace

void SetVisiblePage(int16_t page) {
  if (page < 0 || page > Screen.ModeInfo.NumberOfImagePages() || page == Screen.VisiblePage) {
    return;
  }
  Screen.VisiblePage = page;

  MouseState& m = Screen.Mouse;
  const bool cursor_shown = m.CursorVisible != 0;
  const uint16_t old_start_x = Screen.DisplayStartX;
  const uint16_t old_start_y = Screen.DisplayStartY;
  const int32_t old_key = Screen.TransparentColour;
  const int16_t old_x = m.CursorX;
  const int16_t old_y = m.CursorY;

  Screen.DisplayStartY = uint16_t(page * Screen.ModeInfo.YResolution());
  Screen.DisplayStartX = 0;

  auto& store = m.CursorStore;
  if (cursor_shown) {
    // Keep what the cursor covers on the old page; MouseShow saves the new page's pixels
    // into CursorBackground and draws the cursor there.
    const size_t pixel_bytes = size_t(16 * 16) * Screen.BytesPerPixel;
    std::copy_n(store.begin() + kBackgroundAt + kHeaderBytes, pixel_bytes,
                store.begin() + kPageCopyAt + kHeaderBytes);
    m.CursorVisible = 0;
    MouseShow();
  }

  pc::Registers r;
  r.ax = 0x4F07;
  r.bx = 0x0000;
  r.cx = Screen.DisplayStartX;
  r.dx = Screen.DisplayStartY;
  pc::Int10(r);

  if (cursor_shown) {
    // The old page is no longer shown from the next frame on: take the cursor off it.
    WaitForRetraceStart();
    const uint16_t origin_x = Screen.OriginX;
    const uint16_t origin_y = Screen.OriginY;
    Screen.OriginX = old_start_x;
    Screen.OriginY = old_start_y;
    Screen.TransparentColour = -1;
    PutImage(old_x, old_y,
             std::span<const uint8_t>(store).subspan(kPageCopyAt, kCursorBlockBytes));
    Screen.OriginX = origin_x;
    Screen.OriginY = origin_y;
    Screen.TransparentColour = old_key;
  }
}

}  // namespace vorn
