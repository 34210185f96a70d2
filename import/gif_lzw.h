// The LZW decoder of GIF image data: codes of growing width taken from the data sub-blocks,
// strings copied from earlier output or produced through an output stack (no recursion), and
// the rows they make, in the normal or the interlaced order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorn {

// The largest LZW Minimum Code Size whose codes fit the 4096-entry tables.
inline constexpr int kGifLargestMinimumCodeSize = 11;

// Where the data sub-blocks come from.
class GifDataSource {
 public:
  virtual ~GifDataSource() = default;
  // Reads the next sub-block into `block` and returns its size; 0 ends the image data.
  virtual size_t NextDataBlock(std::span<uint8_t, 255> block) = 0;
};

// Where finished rows go: the palette indices of one row and its row number in the logical
// screen (the image's top plus the row's place).
class GifRowSink {
 public:
  virtual ~GifRowSink() = default;
  virtual void PutRow(std::span<const uint8_t> indices, int row) = 0;
};

struct GifImageLayout {
  int top = 0;      // Image Top Position
  int width = 1;    // Image Width, at least 1
  int height = 0;   // Image Height
  bool interlaced = false;
};

// Why the decoding of an image stopped.
enum class GifDecodeEnd {
  kEndCode,        // the end code
  kComplete,       // every row of the image has been produced
  kUndefinedCode,  // a code above the next free entry: the rest of the image is not drawn
  kChainTooLong,   // a string longer than the output stack: the rest is not drawn
  kDataEnded,      // a sub-block of size 0 while codes were still needed
};

// How strings are produced: copied from where the output already holds them (the reader's
// way), or by the general steps for every code (the plain way, kept to hold the other
// against).
enum class GifDecodeWay { kCopies, kGeneralSteps };

// Decodes one image's data with the given LZW Minimum Code Size (0 to 11) into rows of
// `layout.width` pixels, each handed to `sink` once it is full: all of them before the next
// sub-block is read, and before the decoding returns.
GifDecodeEnd DecodeGifImage(GifDataSource& source, GifRowSink& sink,
                            const GifImageLayout& layout, int minimum_code_size,
                            GifDecodeWay way = GifDecodeWay::kCopies);

}  // namespace vorn
