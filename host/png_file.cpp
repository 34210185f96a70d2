// PNG writing with libpng: one RGB row at a time, converted from the frame's 0x00RRGGBB pixels.
#include "host/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace vorn::host {

// Encodes pixels as a PNG in two layers. The overload for a frame scans it out to pixels, has this
// one write them to a ".part" file beside the target, and renames that file once it is complete.
// On failure each layer returns false with the reason in `error`, and the outer one removes the
// partial file.
bool WritePng(const std::filesystem::path& path, std::span<const uint32_t> xrgb, int width,
              int height, std::string& error) {
  if (width <= 0 || height <= 0 || xrgb.size() < size_t(width) * size_t(height)) {
    error = "no picture to write";
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  std::vector<png_byte> row(size_t(width) * 3);
  // A libpng error in the calls below jumps back to here. `file` and `row` are constructed before
  // this point, so the jump skips neither a constructor nor a destructor, and the return releases
  // both.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "write failed";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = xrgb.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      // The cast keeps the low eight bits: 0x00123456 gives the bytes 0x12, 0x34, 0x56.
      row[size_t(x) * 3 + 0] = png_byte(src[x] >> 16);
      row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
      row[size_t(x) * 3 + 2] = png_byte(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Bytes may still wait in the stdio buffer, so a full disk may show only at this flush.
  if (std::fflush(file.get()) != 0) {
    error = "write failed";
    return false;
  }
  return true;
}

bool WritePng(const std::filesystem::path& path, const pc::Frame& frame, std::string& error) {
  const int width = pc::FrameWidth(frame), height = pc::FrameHeight(frame);
  const std::vector<uint32_t> xrgb = pc::ScanOut(frame);
  std::filesystem::path partial = path;
  // Appended to the whole name, "a.png" becoming "a.png.part", so the rename stays within one
  // folder.
  partial += ".part";
  bool written = WritePng(partial, xrgb, width, height, error);
  std::error_code ec;
  if (written) {
    std::filesystem::rename(partial, path, ec);
    if (ec) {
      written = false;
      error = ec.message();
    }
  }
  // This also covers a failed rename; its message is already in `error`, so `ec` can be used
  // again.
  if (!written) std::filesystem::remove(partial, ec);
  return written;
}

std::filesystem::path NextScreenshotName(const std::filesystem::path& folder) {
  for (int n = 1;; ++n) {
    std::filesystem::path candidate = folder / ("vorn-" + std::to_string(n) + ".png");
    std::error_code ec;
    // When the check itself fails, exists returns false, so the loop ends with this candidate
    // instead of counting on for ever.
    if (!std::filesystem::exists(candidate, ec)) return candidate;
  }
}

}  // namespace vorn::host
