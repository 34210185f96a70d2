// Draws on a headless machine, loads a picture over it and saves the screen as a PNG.
#include <cstdio>
#include <string>
#include <vorn/host/png_file.h>
#include <vorn/vorn.h>

int main(int argc, char** argv) {
  vorn::pc::MachineScope machine;      // an emulated PC with no window
  vorn::pc::SetDriveFolder('C', ".");  // drive C: is the current folder
  const int status = vorn::pc::RunProgram([&] {
    int16_t depth = 32;
    vorn::SetMode640x480(depth);  // a VESA mode: 640x480, 32 bits per pixel
    vorn::FillBox(0, 0, 639, 479, vorn::RgbToColour(0, 0, 96));
    vorn::DrawCircle(320, 240, 200, vorn::RgbToColour(255, 255, 0));
    vorn::DrawText(8, 460, "Hello from VORN", vorn::RgbToColour(255, 255, 255), -1);
    std::string name = argc > 1 ? argv[1] : "C:\\PICTURE.BMP";  // LoadPcx, LoadGif alike
    int16_t x = 40, y = 40;
    vorn::LoadImage(name, x, y);  // ends the program with a message on a broken file
  });
  std::string error;
  if (status == 0 && !vorn::host::WritePng("screen.png", machine.machine().Snapshot(), error))
    std::fprintf(stderr, "%s\n", error.c_str());
  return status != 0 || !error.empty();
}
