// Windows bitmaps: the 14-byte BitmapFileHeader, the BitmapInfoHeader, the colour table of
// RGBQUAD entries (blue, green, red, reserved), then bottom-up rows padded to 4 bytes.
//
// Rows are drawn from the top of the screen down, each fetched from its place in the file:
// with one read of exactly one stride into a buffer reused for every row where it reaches
// past the end of the file, else from a block of rows read at once. Rows outside the screen's
// height are not read.
#include "import/bmp_reader.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "draw/scan_line.h"
#include "draw/shapes.h"
#include "import/image_file.h"
#include "import/load_reason.h"
#include "import/loader.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/svga.h"

namespace vorn {

namespace {

constexpr uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kQuadBytes = 4;       // RGBQUAD
constexpr int32_t kMaxExtent = 32767;  // widths and heights the screen routines can address
constexpr int32_t kMaxCoordinate = 32767;

int ColourEntries(uint16_t bit_count) {
  switch (bit_count) {
    case 8:
      return 256;
    case 4:
      return 16;
    case 1:
      return 2;  // the two colours of a 1-bit image
    default:
      return 0;
  }
}

// Bytes that hold one row's pixels; 0 for depths that are not drawn.
uint64_t RowBytes(uint16_t bit_count, int32_t width) {
  const uint64_t w = uint64_t(width);
  switch (bit_count) {
    case 8:
      return w;
    case 24:
      return 3 * w;
    case 4:
      return (w + 1) / 2;
    case 1:
      return (w + 7) / 8;
    default:
      return 0;
  }
}

// A file's first two bytes as text: printable characters as they are, others in hex.
std::string Quoted(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F) {
      text += char(b);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      text += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
    }
  }
  return "\"" + text + "\"";
}

// Why a file without the "BM" signature is refused.
std::string SignatureReason(std::span<const uint8_t> headers, uint32_t length) {
  if (length == 0) return "the file is empty";
  if (length < 2) return "the file holds 1 byte, too few for a bitmap";
  const std::span<const uint8_t> type = headers.first(2);
  if (type[0] == 'B' && type[1] == 'A') {
    return "an OS/2 bitmap array (\"BA\"); the readers draw single bitmaps, which start with "
           "\"BM\"";
  }
  return "the file starts with " + Quoted(type) + ", where a bitmap starts with \"BM\"";
}

// Why a compressed bitmap is refused. OS/2 2.x headers (under 40 bytes, or 64) give codes 3
// and 4 meanings of their own.
std::string CompressionReason(const InfoHeader& info) {
  const bool os2 = info.biSize < InfoHeader::kBytes || info.biSize == 64;
  std::string what;
  switch (info.biCompression) {
    case 1: what = "an RLE8-compressed bitmap"; break;
    case 2: what = "an RLE4-compressed bitmap"; break;
    case 3: what = os2 ? "a Huffman-compressed OS/2 bitmap" : "a bit-field bitmap"; break;
    case 4: what = os2 ? "an RLE24-compressed OS/2 bitmap" : "a JPEG inside a bitmap"; break;
    case 5: what = "a PNG inside a bitmap"; break;
    case 6: what = "an alpha bit-field bitmap"; break;
    default: what = "a bitmap of compression " + std::to_string(info.biCompression); break;
  }
  return what + "; the readers draw uncompressed bitmaps of 1, 4, 8 and 24 bits";
}

// Why a picture with these sizes draws nothing, or "" when it is drawn.
std::string NotDrawnReason(const DibLayout& dib, bool palette_screen) {
  const uint16_t bits = dib.info.biBitCount;
  const int32_t width = dib.info.biWidth, height = dib.height;
  const std::string kind(dib.kind);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
    return "a " + std::to_string(bits) + "-bit bitmap; bitmaps of 1, 4, 8 and 24 bits are drawn";
  }
  if (bits == 24 && palette_screen) {
    return "a 24-bit bitmap on an 8-bit screen; 24-bit bitmaps are drawn on screens of 15, 16, "
           "24 and 32 bits";
  }
  if (width >= 1 && height >= 1) return "";
  if (dib.icon_image) return kind + " whose " + std::to_string(bits) + "-bit image has no pixels";
  if (height < 0) return "a top-down bitmap (negative height); only bottom-up ones are drawn";
  return "a bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The `height` file rows of one image, bottom row first in the file, visited from the top
// down. In a file held in memory, the rows that lie whole in the file are views of its bytes,
// taken once for all of them; in other files they come from blocks of up to kBlockBytes (and
// no more rows than the image has), each read with one bulk read that ends with the row asked
// for and reaches down over the rows that follow it on the screen. A row that reaches past the
// end of the file is read on its own into the file-row buffer, whose bytes beyond the end keep
// what the buffer held before; such rows are the top ones, visited before any block is read.
// Rows that lie whole in the file are also handed out as runs of rows, for PutScanLines24.
class BitmapRows {
 public:
  static constexpr uint64_t kBlockBytes = 64u << 10;

  BitmapRows(ImageFile& file, uint64_t data_start, uint64_t stride, uint64_t height)
      : file_(file), data_start_(data_start), stride_(stride),
        block_rows_(std::clamp<uint64_t>(kBlockBytes / stride, 1, height)),
        whole_rows_(data_start < file.Length()
                        ? std::min<uint64_t>(height, (file.Length() - data_start) / stride)
                        : 0),
        view_(file.ViewAt(data_start, whole_rows_ * stride)) {}

  std::span<const uint8_t> Row(uint64_t number) {
    if (number >= whole_rows_) {
      if (file_row_.empty()) file_row_.assign(size_t(stride_), 0);  // made at the first such row
      file_.ReadAt(data_start_ + number * stride_, file_row_);
      return file_row_;
    }
    return Run(number, 1).first;
  }

  // Row `number` and up to `most` - 1 rows below it in the file, which lie whole in the file:
  // the bytes of the run from its lowest row up, and how many rows it holds (at least 1).
  std::pair<std::span<const uint8_t>, uint64_t> Run(uint64_t number, uint64_t most) {
    uint64_t lowest_held = 0;
    const uint8_t* held = nullptr;
    if (!view_.empty()) {
      held = view_.data();
    } else {
      const uint64_t offset = data_start_ + number * stride_;
      if (offset < block_start_ || offset + stride_ > block_start_ + block_bytes_) {
        const uint64_t rows = block_rows_;
        block_.resize(size_t(rows * stride_));  // made at the first block
        const uint64_t lowest = number >= rows - 1 ? number - (rows - 1) : 0;
        block_start_ = data_start_ + lowest * stride_;
        block_bytes_ = (number - lowest + 1) * stride_;
        file_.ReadAt(block_start_, std::span(block_).first(size_t(block_bytes_)));
      }
      lowest_held = (block_start_ - data_start_) / stride_;
      held = block_.data();
    }
    const uint64_t count = std::min(most, number - lowest_held + 1);
    const uint64_t lowest = number + 1 - count;
    return {std::span(held + (lowest - lowest_held) * stride_, size_t(count * stride_)), count};
  }

  // Whether row `number` lies whole in the file.
  bool Whole(uint64_t number) const { return number < whole_rows_; }

 private:
  ImageFile& file_;
  const uint64_t data_start_, stride_;
  std::vector<uint8_t> file_row_;
  const uint64_t block_rows_;
  const uint64_t whole_rows_;             // rows that lie whole in the file
  const std::span<const uint8_t> view_;  // those rows, where the file is held in memory
  std::vector<uint8_t> block_;
  uint64_t block_start_ = 0, block_bytes_ = 0;
};

}  // namespace

InfoHeader ParseInfoHeader(std::span<const uint8_t> bytes) {
  InfoHeader info;
  info.biSize = LittleU32(bytes, 0);
  // Fields beyond a short header are not its own: they read as zero, as bytes outside the
  // block do.
  if (info.biSize >= InfoHeader::kShortest && info.biSize < bytes.size()) {
    bytes = bytes.first(info.biSize);
  }
  info.biWidth = int32_t(LittleU32(bytes, 4));
  info.biHeight = int32_t(LittleU32(bytes, 8));
  info.biBitCount = LittleU16(bytes, 14);
  info.biCompression = LittleU32(bytes, 16);
  return info;
}

uint32_t InfoHeaderLength(const InfoHeader& info) {
  return info.biSize >= InfoHeader::kShortest ? info.biSize : uint32_t(InfoHeader::kBytes);
}

namespace {

// What the row loop needs of the image and of its place on the screen.
struct RowsToDraw {
  uint16_t bits;
  int16_t x, y;
  int32_t width, height, first, end;
  int16_t right;
  int32_t background, foreground;
  bool palette_screen;
  uint64_t stride;
};

// Draws file rows `first` .. `end` - 1 of the image, top row first. Kept out of line and with
// no locals of its own to destroy, so that in a build whose exceptions pass through the host's
// call trampolines (the web page's) the calls for each row are plain calls.
[[gnu::noinline]] void DrawRows(BitmapRows& rows, const RowsToDraw& image,
                                std::span<const uint32_t> table, std::span<uint8_t> converted) {
  const auto [bits, x, y, width, height, first, end, right, background, foreground,
              palette_screen, stride] = image;
  for (int32_t j = first; j < end; ++j) {
    const int16_t screen_y = int16_t(y + j);
    const uint64_t number = uint64_t(height - 1 - j);
    if (bits == 24 && rows.Whole(number)) {
      // The rows that lie whole in the file go to the screen a run at a time: all of them
      // where the file is held in memory, else those of each block.
      const auto [run, count] = rows.Run(number, uint64_t(end - j));
      PutScanLines24(screen_y, x, right, run, size_t(stride), int32_t(count));
      j += int32_t(count) - 1;
      continue;
    }
    const std::span<const uint8_t> file_row = rows.Row(number);
    switch (bits) {
      case 8:
        if (palette_screen) {
          PutScanLine(screen_y, x, right, file_row);
        } else {
          PutScanLine8(screen_y, x, right, table, file_row);
        }
        break;
      case 24:
        PutScanLine24(screen_y, x, right, file_row);
        break;
      case 4:
        ConvertRow4(table, converted, file_row, int16_t(width));
        PutScanLine(screen_y, x, right, converted);
        break;
      case 1:
        // Sixteen pixels per stroke pair: the group's background, then its set bits. The
        // row's earlier byte becomes the pattern's high byte, its top bit the first pixel.
        // The last group stops at the image's right edge.
        for (int32_t k = 0; k < width && x + k <= kMaxCoordinate; k += 16) {
          const int16_t left = int16_t(x + k);
          const int16_t stop = int16_t(std::min<int32_t>(x + k + 15, right));
          const uint16_t pattern = RotateWord(LittleU16(file_row, size_t(2 * (k / 16))), 8);
          DrawLine(left, screen_y, stop, screen_y, background, 0xFFFF);
          DrawLine(left, screen_y, stop, screen_y, foreground, pattern);
        }
        break;
    }
  }
}

}  // namespace

void DrawDib(ImageFile& file, const DibLayout& dib, int16_t x, int16_t y) {
  const InfoHeader& info = dib.info;
  const int32_t width = info.biWidth;
  const int32_t height = dib.height;
  // Every size a file can claim is bounded before anything is allocated or indexed.
  if (width > kMaxExtent || height > kMaxExtent) {
    AbortImageLoad("Unknown type.", std::string(dib.kind) + " of " + std::to_string(width) +
                                        " x " + std::to_string(height) +
                                        " pixels; the readers draw up to 32767 x 32767");
  }

  const bool palette_screen = GetPixelFormat() == 0;
  const int entries = ColourEntries(info.biBitCount);

  // The colour table follows the info header, whatever its size (16 to 39 bytes in OS/2 2.x
  // bitmaps, 40, 108, 124 bytes, ...).
  const uint32_t header_bytes = InfoHeaderLength(info);
  const uint64_t table_offset = dib.info_offset + header_bytes;
  std::array<uint8_t, 256 * kQuadBytes> quads{};
  file.ReadAt(table_offset, std::span(quads).first(size_t(entries) * kQuadBytes));
  auto quad = [&](int i, int channel) { return quads[size_t(i) * kQuadBytes + size_t(channel)]; };

  std::array<uint32_t, 256> table{};
  if (palette_screen) {
    // The DAC takes the top 6 bits of each component. A 1-bit image keeps the DAC as it is
    // and is drawn in indices 0 and 15.
    if (info.biBitCount != 1) {
      for (int i = 0; i < entries; ++i) {
        SetDacEntry(uint8_t(i), quad(i, 2) / 4, quad(i, 1) / 4, quad(i, 0) / 4);
      }
    }
  } else {
    for (int i = 0; i < entries; ++i) {
      table[size_t(i)] = uint32_t(RgbToPixel(quad(i, 2), quad(i, 1), quad(i, 0)));
    }
  }

  // File row 0 is the bottom row: right after the colour table in an icon or cursor image,
  // at bfOffBits in a bitmap.
  const uint64_t table_bytes = uint64_t(entries) * kQuadBytes;
  const uint64_t data_start =
      dib.icon_image ? dib.image_offset + header_bytes + table_bytes : uint64_t(dib.bits_offset);

  const uint16_t bits = info.biBitCount;
  const uint64_t row_bytes = RowBytes(bits, width);
  // Nothing to draw: other depths, empty or top-down images, true colour on a palette screen.
  if (row_bytes == 0 || width < 1 || height < 1 || (bits == 24 && palette_screen)) {
    NoteNotDrawn(NotDrawnReason(dib, palette_screen));
    return;
  }
  NotePlace(x, y, width, height);

  const uint64_t stride = (row_bytes + 3) & ~uint64_t(3);
  BitmapRows rows(file, data_start, stride, uint64_t(height));
  // 4-bit rows are converted into a row buffer; the others go to the screen as they are, or
  // are converted straight into it.
  std::vector<uint8_t> converted(bits == 4 ? size_t(width) * 4 : 0, 0);

  // Only the rows that land on screen rows 0 .. GetScreenHeight() - 1 are read and drawn.
  const int32_t first = std::max<int32_t>(0, -int32_t(y));
  const int32_t end = std::min<int32_t>(height, int32_t(GetScreenHeight()) - y);
  const int16_t right = int16_t(std::min<int32_t>(x + width - 1, kMaxCoordinate));

  int32_t background = 0, foreground = 15;
  if (!palette_screen) {
    background = RgbToColour(quad(0, 2), quad(0, 1), quad(0, 0));
    foreground = RgbToColour(quad(1, 2), quad(1, 1), quad(1, 0));
  }

  DrawRows(rows,
           RowsToDraw{bits, x, y, width, height, first, end, right, background, foreground,
                      palette_screen, stride},
           table, converted);
}

void ReadBitmapFile(ImageFile& file, int16_t x, int16_t y) {
  std::array<uint8_t, kFileHeaderBytes + InfoHeader::kBytes> headers{};
  file.ReadAt(0, headers);
  const uint16_t bfType = LittleU16(headers, 0);
  const uint32_t bfOffBits = LittleU32(headers, 10);
  const InfoHeader info = ParseInfoHeader(std::span(headers).subspan(kFileHeaderBytes));
  if (bfType != kBitmapType) AbortImageLoad("Unknown type.", SignatureReason(headers, file.Length()));
  if (info.biSize == InfoHeader::kCoreBytes) {
    AbortImageLoad("Unknown type.", "an OS/2 1.x bitmap (a 12-byte header); the readers draw "
                                    "bitmaps whose info header holds 16 bytes or more");
  }
  if (info.biCompression != 0) AbortImageLoad("Unknown type.", CompressionReason(info));

  DibLayout dib;
  dib.info = info;
  dib.info_offset = kFileHeaderBytes;
  dib.height = info.biHeight;
  dib.bits_offset = bfOffBits;
  DrawDib(file, dib, x, y);
}

}  // namespace vorn
