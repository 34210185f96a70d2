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

// The fields of a BitmapInfoHeader that the reader uses. An OS/2 2.x header holds only its
// first 16 to 39 bytes; the fields it does not hold read as zero. The 12-byte header of OS/2
// 1.x bitmaps has fields of its own sizes and is not read.
struct InfoHeader {
  static constexpr size_t kBytes = 40;
  static constexpr uint32_t kShortest = 16;  // the shortest header read (OS/2 2.x)
  static constexpr uint32_t kCoreBytes = 12;  // the OS/2 1.x header
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
};
InfoHeader ParseInfoHeader(std::span<const uint8_t> bytes);
// The bytes the header takes in the file, where the colour table follows it: biSize from 16
// bytes on; shorter claims are read as 40-byte headers.
uint32_t InfoHeaderLength(const InfoHeader& info);

// Where one image lies in its file, and how many rows it has.
struct DibLayout {
  InfoHeader info;
  uint64_t info_offset = 0;   // file offset of the BitmapInfoHeader
  int32_t height = 0;         // rows to draw
  bool icon_image = false;    // an image of an icon or cursor file: its rows follow the table
  uint32_t image_offset = 0;  // dwImageOffset of the chosen icon image (0 for bitmaps)
  uint32_t bits_offset = 0;   // bfOffBits of a bitmap
  std::string_view kind = "a bitmap";  // what the file is, for the reasons (load_reason.h)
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
