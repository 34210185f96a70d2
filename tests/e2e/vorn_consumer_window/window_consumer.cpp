// Draws a box in a window and ends: status 0 on a display, 1 (with a message) without one.
#include <vorn/host/sdl_program.h>
#include <vorn/vorn.h>

int main() {
  return vorn::host::RunWindowedProgram("consumer", [] {
    int16_t depth = 32;
    vorn::SetMode640x480(depth);
    vorn::FillBox(100, 100, 300, 200, vorn::RgbToColour(0xFF, 0x80, 0x00));
    vorn::RestoreTextMode();
  });
}
