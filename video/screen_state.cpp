// The graphics library's one global record and its reset to the state at program start.
#include "video/screen_state.h"

#include <new>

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

ScreenState Screen;

void ResetScreenState() {
  // The mouse fields are atomics, so the record cannot be assigned; rebuild it in place.
  Screen.~ScreenState();
  new (&Screen) ScreenState();
  CurrentPixelFormat = 0;
}

}  // namespace vorn
