// The PNG writer of vorn-render, over libpng.
#include "tools/vorn_render/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace vorn {

namespace {

// Writes a frame of 32-bit pixels as an 8-bit RGB PNG through libpng, one row at a time.
// WriteRgbPng returns an empty string on success and otherwise the reason, and FileCloser closes
// the file on every return once it is open. Errors inside libpng jump back to the setjmp, which
// frees its structs.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string WriteRgbPng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                        std::span<const uint32_t> xrgb) {
  // Widened before multiplying, so the product is not cut to 32 bits.
  if (xrgb.size() < size_t(width) * height) return "frame smaller than its size";
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot write " + path.string();

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  // Made before setjmp, so a jump back from libpng does not skip its destructor.
  std::vector<uint8_t> row(size_t(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path.string();
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* pixels = xrgb.data() + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      // 0x00123456 gives the bytes 12, 34, 56 in hex; the top byte is dropped.
      row[3 * x + 0] = uint8_t(pixels[x] >> 16);
      row[3 * x + 1] = uint8_t(pixels[x] >> 8);
      row[3 * x + 2] = uint8_t(pixels[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

}  // namespace vorn
