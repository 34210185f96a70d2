// The graphics library's one global record and its reset to the state at program start.
#include "video/screen_state.h"

#include "platform/process_state.h"
#include "video/svga.h"

namespace vorn {

ScreenState::ScreenState() {
  // A VBE BIOS overwrites these four bytes with "VESA"; left as they are, they read
  // 0x56455341 and VesaDetect reports no VBE.
  VbeInfo.bytes[0] = 'A';
  VbeInfo.bytes[1] = 'S';
  VbeInfo.bytes[2] = 'E';
  VbeInfo.bytes[3] = 'V';
}

MouseState& MouseState::operator=(const MouseState& other) {
  MousePosX.store(other.MousePosX.load());
  MousePosY.store(other.MousePosY.load());
  MouseButtonState.store(other.MouseButtonState.load());
  CursorVisible = other.CursorVisible;
  CursorX = other.CursorX;
  CursorY = other.CursorY;
  CursorKeyColour = other.CursorKeyColour;
  CursorStore = other.CursorStore;
  return *this;
}

ScreenState Screen;

namespace {

// The record and the current pixel format as at program start, whenever a machine is
// installed.
void ResetScreenState() {
  Screen = ScreenState();
  CurrentPixelFormat = 0;
}
[[maybe_unused]] const bool registered = pc::RegisterStateReset(ResetScreenState);

}  // namespace

}  // namespace vorn
