// Why a picture drew nothing: the variant its reader leaves undrawn, else its place.
#include "tools/vorn_render/undrawn_reason.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "import/image_file.h"

namespace vorn::render {
namespace {

// Little-endian fields, read as the readers read them: bytes beyond the end of the file are 0.
uint32_t U8(std::span<const uint8_t> b, size_t at) { return at < b.size() ? b[at] : 0; }
uint32_t U16(std::span<const uint8_t> b, size_t at) { return LittleU16(b, at); }
uint32_t U32(std::span<const uint8_t> b, size_t at) { return LittleU32(b, at); }
int32_t I32(std::span<const uint8_t> b, size_t at) { return int32_t(LittleU32(b, at)); }

// What a header says: the reason the reader skips the picture, or the picture's extent
// (left, top, width, height, relative to the load position) when it would be drawn.
struct Verdict {
  std::string reason;
  int left = 0, top = 0, width = 0, height = 0;
};

Verdict Skipped(std::string reason) { return {std::move(reason)}; }
Verdict Extent(int left, int top, int width, int height) { return {"", left, top, width, height}; }

// BitmapInfoHeader fields at `info`: biWidth at +4, biHeight at +8, biBitCount at +14.
Verdict Bitmap(std::span<const uint8_t> b, bool palette_screen) {
  const uint32_t bits = U16(b, 14 + 14);
  const int32_t width = I32(b, 14 + 4), height = I32(b, 14 + 8);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
    return Skipped("a " + std::to_string(bits) +
                   "-bit bitmap; bitmaps of 1, 4, 8 and 24 bits are drawn");
  }
  if (bits == 24 && palette_screen) {
    return Skipped("a 24-bit bitmap on an 8-bit screen; 24-bit bitmaps are drawn on screens of "
                   "15, 16, 24 and 32 bits");
  }
  if (height < 0) return Skipped("a top-down bitmap (negative height); only bottom-up ones are drawn");
  if (width < 1 || height < 1) {
    return Skipped("a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels");
  }
  return Extent(0, 0, width, height);
}

// The icon reader draws the first 8-bit image, else the first 4-bit, else the first 1-bit one.
Verdict Icon(std::span<const uint8_t> b) {
  constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const uint32_t count = U16(b, 4);
  const char* kind = U16(b, 2) == 2 ? "a cursor" : "an icon";
  std::vector<std::string> images;
  std::optional<Verdict> chosen;
  for (const uint32_t wanted : {8u, 4u, 1u}) {
    for (uint32_t i = 0; i < count && !chosen; ++i) {
      const size_t offset = U32(b, 6 + 16 * size_t(i) + 12);
      const bool png = offset + kPngSignature.size() <= b.size() &&
                       std::equal(kPngSignature.begin(), kPngSignature.end(), b.begin() + offset);
      const uint32_t bits = png ? 0 : U16(b, offset + 14);
      if (wanted == 8) images.push_back(png ? "PNG" : std::to_string(bits) + "-bit");
      if (bits != wanted) continue;
      const int32_t width = I32(b, offset + 4), height = I32(b, offset + 8) / 2;
      if (width < 1 || height < 1) {
        return Skipped(std::string(kind) + " whose " + std::to_string(bits) +
                       "-bit image has no pixels");
      }
      chosen = Extent(0, 0, width, height);
    }
  }
  if (chosen) return *chosen;
  std::string list;
  for (size_t i = 0; i < images.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == images.size() ? " and " : ", ") + images[i];
  }
  return Skipped(std::string(kind) + " of " + (list.empty() ? "no" : list) +
                 " images; icons and cursors are drawn from an 8-, 4- or 1-bit image");
}

// PCX header: Xmin at 4, Ymin at 6, Xmax at 8, Ymax at 10, NPlanes at 65.
Verdict Pcx(std::span<const uint8_t> b) {
  if (b.empty()) return Skipped("the file is empty");
  const uint32_t planes = U8(b, 65);
  if (planes != 1 && planes != 3) {
    return Skipped("a PCX picture of " + std::to_string(planes) +
                   " planes; pictures of one and of three planes are drawn");
  }
  const int width = int(int16_t(U16(b, 8))) - int(int16_t(U16(b, 4))) + 1;
  const int height = std::abs(int(int16_t(U16(b, 10))) - int(int16_t(U16(b, 6)))) + 1;
  return Extent(0, 0, width, height);
}

// GIF: the reader fills the logical screen (its width at 6, height at 8) with the background
// before any image, so a GIF draws nothing only where that box lies off the screen.
Verdict Gif(std::span<const uint8_t> b) {
  return Extent(0, 0, std::max<int>(1, int(U16(b, 6))), std::max<int>(1, int(U16(b, 8))));
}

}  // namespace

std::string UndrawnReason(std::span<const uint8_t> file, Reader reader, const Placement& screen) {
  Verdict verdict;
  switch (reader) {
    case Reader::kBitmap: verdict = Bitmap(file, screen.palette_screen); break;
    case Reader::kIcon: verdict = Icon(file); break;
    case Reader::kPcx: verdict = Pcx(file); break;
    case Reader::kGif: verdict = Gif(file); break;
  }
  if (!verdict.reason.empty()) return verdict.reason;

  const int left = screen.x + verdict.left, top = screen.y + verdict.top;
  if (left >= screen.width || top >= screen.height || left + verdict.width <= 0 ||
      top + verdict.height <= 0) {
    return "the picture (" + std::to_string(verdict.width) + " x " +
           std::to_string(verdict.height) + ") at " + std::to_string(left) + "," +
           std::to_string(top) + " lies outside the " + std::to_string(screen.width) + " x " +
           std::to_string(screen.height) + " screen";
  }
  return "its reader drew no pixel of it on this screen";
}

}  // namespace vorn::render
