// The presentation's main flow. It has no drawing or file code of its own: it calls the mode
// module, the software cursor, the mouse getters and the image loader in a fixed order.
#include "presenter/presenter.h"

#include <optional>
#include <string>

#include "import/loader.h"
#include "mouse/cursor.h"
#include "mouse/mouse_events.h"
#include "platform/keyboard.h"
#include "platform/safe_point.h"
#include "video/pixels.h"
#include "video/svga.h"

namespace vorn {

namespace presenter {
namespace {

void ShowPicture(std::string_view picture) {
  std::string name(picture);
  int16_t x = 0, y = 0;
  LoadImage(name, x, y);
}

// The five tests of a pass, in their order: the first that fails ends the pass.
bool Clicked(const Stage& stage, int16_t x, int16_t y, int16_t buttons) {
  return x > stage.left && x < stage.right && y > stage.top && y < stage.bottom && buttons == 1;
}

// With keys on: takes the keys typed so far, one at a time, until one of them presses the
// button. The others are taken and ignored, so each key press acts at most once.
bool TakeButtonKey() {
  while (std::optional<pc::Key> key = pc::KeyboardPoll()) {
    if (IsButtonKey(*key)) return true;
  }
  return false;
}

// Polls until the stage's hot-spot is clicked (or, with keys on, a button key is pressed).
// Between passes the program thread sleeps until the next mouse event, key or frame tick:
// nothing a pass reads can change before then.
//
// A click counts only when the left button has been seen up since the stage began, so that
// the press that ended the previous stage, still held while the next picture appears, does
// not fire this stage too (the hot-spots overlap). Holding a new press while moving into the
// hot-spot still counts. The first stage follows no press, so it starts as if seen up.
void WaitForClick(const Stage& stage, bool button_seen_up, bool keys) {
  for (;;) {
    MouseRefresh();
    const int16_t x = MouseX();
    const int16_t y = MouseY();
    const int16_t buttons = MouseButtons();
    if ((buttons & 1) == 0) button_seen_up = true;
    if (button_seen_up && Clicked(stage, x, y, buttons)) return;
    if (keys && TakeButtonKey()) return;
    pc::WaitForInputEvent();
  }
}

}  // namespace

bool IsButtonKey(const pc::Key& key) {
  constexpr uint8_t kScanRight = 0x4D, kScanPageDown = 0x51;
  return key == pc::CharKey(' ') || key == pc::CharKey('\r') ||
         key == pc::ExtendedKey(kScanRight) || key == pc::ExtendedKey(kScanPageDown);
}

void RunPresentation(const PresentationOptions& options) {
  int16_t depth = 32;
  SetMode640x480(depth);
  MouseShow();
  // The cursor is taken off while a picture is drawn under it, so the pixels it saved from
  // the screen before are not put back onto the new picture when the pointer next moves.
  MouseHide();
  ShowPicture(kStages[0].picture);  // no clear before the title picture
  MouseShow();

  for (size_t k = 0; k < kStages.size(); ++k) {
    if (options.picture_shown) options.picture_shown(k);
    WaitForClick(kStages[k], /*button_seen_up=*/k == 0, options.keys);
    if (k + 1 == kStages.size()) break;
    MouseHide();
    ClearScreen(0);
    ShowPicture(kStages[k + 1].picture);
    MouseShow();
  }

  pc::KeyboardWaitPressOrSeconds(kClosingWaitSeconds);
  RestoreTextMode();
  MouseHide();
}

}  // namespace presenter

}  // namespace vorn
