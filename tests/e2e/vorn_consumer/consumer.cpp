// Draws on a headless machine with the installed library and reads the pixels back.
#include <cstdio>

#include "platform/machine.h"
#include "platform/program_end.h"
#include "vorn.h"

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
