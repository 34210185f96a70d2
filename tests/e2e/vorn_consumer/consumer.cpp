// Draws on a headless machine with the kit's library and reads the pixels back. The X11
// headers come first: their global names (Screen, Bool, Status) meet none of the kit's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <vorn/vorn.h>

int main() {
  vorn::pc::MachineScope machine;
  int32_t inside = 0, outside = 0;
  const int status = vorn::pc::RunProgram([&] {
    int16_t depth = 32;
    vorn::SetMode640x480(depth);
    vorn::FillBox(10, 20, 30, 40, vorn::RgbToColour(0x12, 0x34, 0x56));
    inside = vorn::GetPixel(30, 40);
    outside = vorn::GetPixel(31, 40);
    vorn::RestoreTextMode();
  });
  std::printf("status %d, inside %06X, outside %06X\n", status, unsigned(inside),
              unsigned(outside));
  return status == 0 && inside == 0x123456 && outside == 0 ? 0 : 1;
}
