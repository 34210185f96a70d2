// vorn-slides FOLDER: draws the presentation's five pictures on a headless machine and writes
// them into FOLDER as uncompressed 24-bit 640x480 bitmaps (VORN.BMP, G.BMP, B.BMP, A.BMP,
// F.BMP). Used by the build to make drive_c/VORN.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "draw/scan_line.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "tools/slides/bmp24.h"
#include "tools/slides/slides.h"
#include "video/pixels.h"
#include "video/svga.h"

using namespace vorn;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorn-slides FOLDER\n");
    return pc::kExitNoTerminal;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "vorn-slides: cannot make %s: %s\n", folder.c_str(),
                 ec.message().c_str());
    return pc::kExitFailure;
  }

  pc::MachineScope machine;
  int failures = 0;
  const int status = pc::RunProgram([&] {
    int16_t depth = 32;
    SetMode640x480(depth);
    constexpr int kWidth = 640, kHeight = 480;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < slides::kSlides.size(); ++i) {
      ClearScreen(0);
      slides::DrawSlide(i);
      for (int y = 0; y < kHeight; ++y) {
        GetScanLine(int16_t(y), 0, kWidth - 1,
                    std::span<uint8_t>(pixels).subspan(size_t(y) * kWidth * 4, kWidth * 4));
      }
      const std::filesystem::path path = folder / std::string(slides::kSlides[i].file);
      std::string error;
      if (!slides::WriteBmp24(path, pixels, kWidth, kHeight, error)) {
        std::fprintf(stderr, "vorn-slides: %s\n", error.c_str());
        ++failures;
      }
    }
  });
  if (status != pc::kExitOk) {
    std::fprintf(stderr, "vorn-slides: the screen could not be set up (status %d)\n", status);
    return status;
  }
  return failures ? pc::kExitFailure : pc::kExitOk;
}
