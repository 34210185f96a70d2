// Why a picture file that loaded drew nothing, told from its headers as the readers see
// them: the line vorn-render prints after "nothing was drawn: ".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vorn::render {

// The reader a file went to: LoadImage's bitmap or icon path, LoadPcx, LoadGif.
enum class Reader { kBitmap, kIcon, kPcx, kGif };

// The screen the file was loaded on, and where.
struct Placement {
  bool palette_screen = false;  // 8 bits per pixel
  int width = 0, height = 0;    // pixels
  int x = 0, y = 0;             // the picture's top-left corner
};

// `file` holds the file's first bytes (all of them for small files). The answer names the
// variant the reader leaves undrawn and what it draws instead, or that the picture lies
// outside the screen; when neither can be told, that the reader drew no pixel of it.
std::string UndrawnReason(std::span<const uint8_t> file, Reader reader, const Placement& screen);

}  // namespace vorn::render
