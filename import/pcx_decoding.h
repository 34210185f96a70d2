// The PCX decoders' common parts: the input through its buffer, the place of the picture on
// the screen, the row of pixels that each screen row is drawn from, and the decoders
// themselves, one file for one plane and one for three. LoadPcx (pcx_reader.cpp) reads the
// header and the colour table and chooses the decoder.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "draw/scan_line.h"
#include "import/image_file.h"
#include "import/pcx_code_starts.h"
#include "video/mode_switch.h"
#include "video/pixels.h"

namespace vorn::pcx {

// Screen positions beyond the 16-bit range can never be on the screen.
inline bool OnScreenRange(int value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

// The file from offset 128 on, through a buffer filled by one bulk read per refill; what a
// read at the end of the file leaves unfilled is cleared, so bytes past the end read as 0.
// The decoders see the same bytes whatever the buffer's size; 4 KB keeps the refills, and the
// codes that straddle two fills, rare.
class PcxInput {
 public:
  static constexpr size_t kBufferBytes = 4096;

  explicit PcxInput(ImageFile& file) : file_(file) {}

  void Start(uint32_t offset) {
    file_.Seek(offset);
    Refill();
  }

  void Refill() {
    const uint32_t read = file_.Read(buffer_);
    std::fill(buffer_.begin() + read, buffer_.end(), uint8_t(0));
  }

  const uint8_t* data() const { return buffer_.data(); }

 private:
  ImageFile& file_;
  std::array<uint8_t, kBufferBytes> buffer_{};
};

// The decoders' place in the input, kept in the decoding loop itself.
class PcxCursor {
 public:
  explicit PcxCursor(PcxInput& input) : input_(input), data_(input.data()) {}

  uint8_t Next() {
    if (at_ == PcxInput::kBufferBytes) {
      input_.Refill();
      at_ = 0;
    }
    return data_[at_++];
  }

  // One code: a byte below 0xC0 is one pixel of its own value; a byte from 0xC0 up is a run
  // of (byte - 0xC0) pixels of the byte that follows.
  struct Code {
    int count;
    uint8_t value;
    bool run;
  };
  // Whether the next code lies whole in the buffer (at least two bytes left).
  bool WholeCodes() const { return at_ + 2 <= PcxInput::kBufferBytes; }
  size_t at() const { return at_; }
  void set_at(size_t at) { at_ = at; }

  Code NextCode() {
    if (at_ + 2 <= PcxInput::kBufferBytes) {
      const uint8_t t = data_[at_], after = data_[at_ + 1];
      const bool run = t >= kRunMarker;
      at_ += run ? 2 : 1;
      return {run ? t - kRunMarker : 1, run ? after : t, run};
    }
    const uint8_t t = Next();
    if (t < kRunMarker) return {1, t, false};
    return {t - kRunMarker, Next(), true};
  }

 private:
  PcxInput& input_;
  const uint8_t* data_;
  size_t at_ = 0;
};

// What one load draws with: the placement, the limits and the colours.
struct PcxCanvas {
  int x = 0, y = 0;
  int bytes_per_line = 0;  // the picture's row width
  int last_row = 0;
  int column_limit = 0;    // runs from columns below it are stored (see LoadPcx)
  int row_limit = 0;       // the screen's height
  bool palette_screen = false;
  std::array<int32_t, 256> colours{};  // channel colours on a direct-colour screen

  int32_t Colour(uint8_t index) const { return palette_screen ? index : colours[index]; }
};

// The value a pixel store leaves in video memory for a channel colour: the index at 8 bits,
// the packed word at 15 and 16, the colour's bytes at 24 and 32.
inline uint32_t StoredValue(int32_t colour, int bits_per_pixel) {
  if (bits_per_pixel == 15 || bits_per_pixel == 16) return uint16_t(PackColour(colour));
  return uint32_t(colour);
}

// The pixels of one screen row, gathered in the screen's pixel format and written with one
// scan-line call. The pixels a row draws always run from its column 0 without gaps (a code
// is drawn only while its column is below the limit, and columns only grow), so the row is
// exactly what single pixel and line writes would leave on the screen.
//
// Stores may run past the pixels they are for (whole 4-byte stores at 24 bits, a fixed
// 16-pixel fill for every run): what they leave beyond is overwritten by the codes that
// follow before it is drawn, or lies beyond the row's drawn pixels.
template <int kBytes>
class PcxRow {
 public:
  static constexpr int kFixedFill = 16;

  PcxRow(const PcxCanvas& canvas, int pixels)
      : canvas_(canvas), width_(pixels), bytes_((size_t(pixels) + kFixedFill) * kBytes + 4) {}

  uint8_t* data() { return bytes_.data(); }
  int width() const { return width_; }  // the pixels it holds room for

  static void Put(uint8_t* row, int column, uint32_t value) {
    std::memcpy(row + size_t(column) * kBytes, &value, kBytes == 3 ? 4 : kBytes);
  }
  void Put(int column, uint32_t value) { Put(bytes_.data(), column, value); }

  static void Fill(uint8_t* row, int column, int count, uint32_t value) {
    uint8_t* out = row + size_t(column) * kBytes;
    for (int i = 0; i < kFixedFill; ++i)
      std::memcpy(out + size_t(i) * kBytes, &value, kBytes == 3 ? 4 : kBytes);
    for (int i = kFixedFill; i < count; ++i)
      std::memcpy(out + size_t(i) * kBytes, &value, kBytes == 3 ? 4 : kBytes);
  }
  void Fill(int column, int count, uint32_t value) { Fill(bytes_.data(), column, count, value); }

  // As Fill, with a fixed part of 8 pixels, for codes that are mostly single pixels.
  static void FillShort(uint8_t* row, int column, int count, uint32_t value) {
    uint8_t* out = row + size_t(column) * kBytes;
    if constexpr (kBytes == 1) {
      const uint64_t eight = uint64_t(uint8_t(value)) * 0x0101010101010101u;
      std::memcpy(out, &eight, 8);
    } else {
      for (int i = 0; i < 8; ++i) std::memcpy(out + size_t(i) * kBytes, &value, kBytes == 3 ? 4 : kBytes);
    }
    if (count > 8) [[unlikely]] {
      for (int i = 8; i < count; ++i)
        std::memcpy(out + size_t(i) * kBytes, &value, kBytes == 3 ? 4 : kBytes);
    }
  }

  // Writes the row's first `pixels` pixels at screen row y + row.
  void Draw(int row, int pixels) const {
    Write(row, pixels, [this](int16_t y, int16_t x1, int16_t x2, size_t count) {
      PutScanLine(y, x1, x2, std::span<const uint8_t>(bytes_).first(count * kBytes));
    });
  }

  // As Draw, for a row of indices (kBytes 1) on a direct-colour screen: each index drawn as
  // its entry of `table`, the screen's pixel values, converted straight into the window.
  void DrawThrough(std::span<const uint32_t> table, int row, int pixels) const {
    static_assert(kBytes == 1);
    Write(row, pixels, [this, table](int16_t y, int16_t x1, int16_t x2, size_t count) {
      PutScanLine8(y, x1, x2, table, std::span<const uint8_t>(bytes_).first(count));
    });
  }

 private:
  // The row's first `pixels` pixels at screen row y + row, as far as they lie on screen rows
  // and columns: write(y, first x, last x, pixels).
  template <typename WriteRun>
  void Write(int row, int pixels, WriteRun write) const {
    const int screen_y = canvas_.y + row;
    if (pixels <= 0 || !OnScreenRange(screen_y)) return;
    // Columns beyond the 16-bit range are never on the screen.
    const int last_x = std::min(canvas_.x + pixels - 1, int(std::numeric_limits<int16_t>::max()));
    if (last_x < canvas_.x) return;
    write(int16_t(screen_y), int16_t(canvas_.x), int16_t(last_x), size_t(last_x - canvas_.x + 1));
  }

  const PcxCanvas& canvas_;
  int width_;
  std::vector<uint8_t> bytes_;
};

// Where a decoder stands: its place in the input buffer, in the line and in the budget.
struct PcxDecodeState {
  size_t at = 0;       // next byte of the input buffer
  int column = 0;      // bytes of the current line so far
  int write = 0;       // write index of the three-plane line buffer
  int drawn = 0;       // one plane: pixels of the current row drawn so far
  int64_t codes = 0;   // codes taken
  bool shown = false;  // three planes: the line buffer as it stands is drawn on the current row
};

// Runs `decode` with the screen's bytes per pixel as a constant (std::integral_constant), so
// that each decoder is made for each pixel size.
template <typename Decode>
void AtPixelBytes(Decode decode) {
  switch ((GetBitsPerPixel() + 7) / 8) {
    case 1: decode(std::integral_constant<int, 1>{}); break;
    case 2: decode(std::integral_constant<int, 2>{}); break;
    case 3: decode(std::integral_constant<int, 3>{}); break;
    default: decode(std::integral_constant<int, 4>{}); break;
  }
}

// The decoders: `budget` codes at most, from the input's current place. The run-length ones
// take codes, the plain ones (Encoding 0) the rows as they stand, one code a byte.
void DecodeOnePlane(PcxInput& input, const PcxCanvas& canvas, int64_t budget);
void ReadPlainOnePlane(PcxInput& input, const PcxCanvas& canvas, int64_t budget);
void DecodeThreePlanes(PcxInput& input, const PcxCanvas& canvas, int64_t budget);
void ReadPlainThreePlanes(PcxInput& input, const PcxCanvas& canvas, int64_t budget);

}  // namespace vorn::pcx
