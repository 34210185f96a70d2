// The bitmap file: a 14-byte file header, the 40-byte info header, then the rows bottom up,
// each blue, green, red per pixel and padded to a multiple of four bytes.
#include "tools/slides/bmp24.h"

#include <fstream>
#include <vector>

namespace vorn {

namespace slides {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

bool WriteBmp24(const std::filesystem::path& path, std::span<const uint8_t> pixels, int width,
                int height, std::string& error) {
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height) * 4) {
    error = "no picture to write";
    return false;
  }
  const uint32_t row_bytes = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t data_bytes = row_bytes * uint32_t(height);
  std::vector<uint8_t> out;
  out.reserve(54 + data_bytes);
  // BITMAPFILEHEADER
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + data_bytes);  // bfSize
  Put32(out, 0);                // bfReserved1, bfReserved2
  Put32(out, 54);               // bfOffBits
  // BITMAPINFOHEADER
  Put32(out, 40);               // biSize
  Put32(out, uint32_t(width));  // biWidth
  Put32(out, uint32_t(height)); // biHeight: positive, rows bottom up
  Put16(out, 1);                // biPlanes
  Put16(out, 24);               // biBitCount
  Put32(out, 0);                // biCompression: BI_RGB
  Put32(out, data_bytes);       // biSizeImage
  Put32(out, 2835);             // biXPelsPerMeter (72 dpi)
  Put32(out, 2835);             // biYPelsPerMeter
  Put32(out, 0);                // biClrUsed
  Put32(out, 0);                // biClrImportant
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = pixels.data() + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width; ++x) {
      out.push_back(row[x * 4 + 0]);
      out.push_back(row[x * 4 + 1]);
      out.push_back(row[x * 4 + 2]);
    }
    for (uint32_t pad = uint32_t(width) * 3; pad < row_bytes; ++pad) out.push_back(0);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  file.close();
  if (!file) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace slides

}  // namespace vorn
