// vorn-slides: draws the presentation's pictures, and vorn's window icon, on a headless
// machine with the library. Used by the build.
//   vorn-slides FOLDER          the five pictures as uncompressed 24-bit 640x480 bitmaps in
//                               FOLDER (VORN.BMP, G.BMP, B.BMP, A.BMP, F.BMP): drive_c/VORN
//   vorn-slides --icon FILE     the window icon as a C++ source defining
//                               presenter::kWindowIcon (presenter/window_icon.h)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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

namespace {

constexpr int kWidth = 640, kHeight = 480;

// The top-left `width` x `height` pixels of the screen, rows top down, 4 bytes each.
std::vector<uint8_t> ReadScreen(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    GetScanLine(int16_t(y), 0, int16_t(width - 1),
                std::span<uint8_t>(pixels).subspan(size_t(y) * width * 4, size_t(width) * 4));
  }
  return pixels;
}

int WriteSlides(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "vorn-slides: cannot make %s: %s\n", folder.c_str(),
                 ec.message().c_str());
    return pc::kExitFailure;
  }
  int failures = 0;
  for (size_t i = 0; i < slides::kSlides.size(); ++i) {
    ClearScreen(0);
    slides::DrawSlide(i);
    const std::vector<uint8_t> pixels = ReadScreen(kWidth, kHeight);
    const std::filesystem::path path = folder / std::string(slides::kSlides[i].file);
    std::string error;
    if (!slides::WriteBmp24(path, pixels, kWidth, kHeight, error)) {
      std::fprintf(stderr, "vorn-slides: %s\n", error.c_str());
      ++failures;
    }
  }
  return failures ? pc::kExitFailure : pc::kExitOk;
}

// The icon as 0xAARRGGBB words: the clear colour transparent, everything else opaque.
int WriteIcon(const std::filesystem::path& file) {
  ClearScreen(0);
  slides::DrawIcon();
  const std::vector<uint8_t> pixels = ReadScreen(slides::kIconSize, slides::kIconSize);
  std::string text =
      "// vorn's window icon, drawn by vorn-slides (tools/slides) with the library at build\n"
      "// time: kWindowIconSize x kWindowIconSize pixels, 0xAARRGGBB, rows from the top.\n"
      "#include \"presenter/window_icon.h\"\n\n"
      "namespace vorn::presenter {\n\n"
      "const std::array<uint32_t, kWindowIconSize * kWindowIconSize> kWindowIcon = {\n";
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const uint32_t rgb = uint32_t(pixels[i]) | uint32_t(pixels[i + 1]) << 8 |
                         uint32_t(pixels[i + 2]) << 16;  // blue, green, red
    const uint32_t argb = rgb == slides::kIconClear ? 0 : 0xFF000000u | rgb;
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X,", argb);
    text += word;
    text += (i / 4 + 1) % 8 == 0 ? "\n" : " ";
  }
  text += "};\n\n}  // namespace vorn::presenter\n";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "vorn-slides: cannot write %s\n", file.c_str());
    return pc::kExitFailure;
  }
  return pc::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const bool icon = argc == 3 && std::string_view(argv[1]) == "--icon";
  if (!icon && argc != 2) {
    std::fprintf(stderr, "usage: vorn-slides FOLDER | vorn-slides --icon FILE\n");
    return pc::kExitUsage;
  }
  pc::MachineScope machine;
  int result = pc::kExitOk;
  const int status = pc::RunProgram([&] {
    int16_t depth = 32;
    SetMode640x480(depth);
    result = icon ? WriteIcon(argv[2]) : WriteSlides(argv[1]);
  });
  if (status != pc::kExitOk) {
    std::fprintf(stderr, "vorn-slides: the screen could not be set up (status %d)\n", status);
    return status;
  }
  return result;
}
