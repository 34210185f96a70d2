// The BMP, ICO and CUR reader behind LoadImage: the bitmap path, the icon and cursor path,
// and the colour-table and row code they share.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vorn {

class ImageFile;

// The lower-cased name contains ".cur" or ".ico" anywhere.
bool IsIconName(std::string_view name);

// The fields of a BitmapInfoHeader that the reader uses.
struct InfoHeader {
  static constexpr size_t kBytes = 40;
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
};
InfoHeader ParseInfoHeader(std::span<const uint8_t> bytes);

// Where one image lies in its file, and how many rows it has.
struct DibLayout {
  InfoHeader info;
  uint64_t info_offset = 0;   // file offset of the BitmapInfoHeader
  int32_t height = 0;         // rows to draw
  bool icon_image = false;    // an image of an icon or cursor file: its rows follow the table
  uint32_t image_offset = 0;  // dwImageOffset of the chosen icon image (0 for bitmaps)
  uint32_t bits_offset = 0;   // bfOffBits of a bitmap
};

// The common steps: colour table to the DAC or the pixel table, then the rows.
void DrawDib(ImageFile& file, const DibLayout& dib, int16_t x, int16_t y);

// The bitmap path; ends the program with "Unknown type." on a header that fails its test.
// The rows start at bfOffBits, whatever else the file's name contains.
void ReadBitmapFile(ImageFile& file, int16_t x, int16_t y);
// The icon and cursor path; ends the program with "Unknown type." on a directory that fails
// its test, returns silently when no 8-, 4- or 1-bit image is listed.
void ReadIconFile(ImageFile& file, int16_t x, int16_t y);

}  // namespace vorn
