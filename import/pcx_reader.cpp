// IMPORT: the PCX reader. Decodes the run-length encoded rows (or reads the plain rows of
// Encoding 0), one plane of palette indices or three planes of red, green and blue, and
// draws each screen row with one scan-line write of the pixels that single pixel and line
// writes would have drawn.
#include "import/pcx_reader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "draw/scan_line.h"
#include "import/image_file.h"
#include "import/load_reason.h"
#include "import/loader.h"
#include "platform/memory_moves.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

constexpr uint8_t kPcxManufacturer = 10;
constexpr uint8_t kRunMarker = 0xC0;  // bytes from 0xC0 up start a run of (byte - 0xC0)
// The line buffer of three planes is indexed with 16-bit counts.
constexpr int kLargestLineBuffer = std::numeric_limits<int16_t>::max();

// Screen positions beyond the 16-bit range can never be on the screen.
bool OnScreenRange(int value) {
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
uint32_t StoredValue(int32_t colour, int bits_per_pixel) {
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

// Rows are drawn without the transparent key: single pixels and lines do not look at it, so
// the key is off while the rows are written and put back afterwards.
class KeyOff {
 public:
  KeyOff() : saved_(Screen.TransparentColour) { Screen.TransparentColour = -1; }
  ~KeyOff() { Screen.TransparentColour = saved_; }
  KeyOff(const KeyOff&) = delete;
  KeyOff& operator=(const KeyOff&) = delete;

 private:
  int32_t saved_;
};

// The pixels of a code: 1 for a byte below 0xC0, byte - 0xC0 for a run byte.
constexpr std::array<uint8_t, 256> kPixelsOfCode = [] {
  std::array<uint8_t, 256> pixels{};
  for (int t = 0; t < 256; ++t) pixels[size_t(t)] = uint8_t(t < kRunMarker ? 1 : t - kRunMarker);
  return pixels;
}();

// The bytes among the 8 from `data` on that start a run (0xC0 and up: both top bits set), as
// the bits 0 to 7 of the result. RunBytes16 uses it where there is no SSE2.
[[maybe_unused]] inline uint64_t RunBytes8(const uint8_t* data) {
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kTopBits = 0x8080808080808080u;
  uint64_t bytes;
  std::memcpy(&bytes, data, 8);
  // Bit 7 of each run byte down to bit 0 of its byte, then the eight gathered in the top byte.
  const uint64_t lowest = (bytes & (bytes << 1) & kTopBits) >> 7;
  return (lowest * 0x0102040810204080u) >> 56;
}

// The same for 16 bytes, as bits 0 to 15: with SSE2 a byte is 0xC0 or more when its maximum
// with 0xC0 is itself.
inline uint32_t RunBytes16(const uint8_t* data) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i marker = _mm_set1_epi8(char(kRunMarker));
  return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, marker), v)));
#else
  return uint32_t(RunBytes8(data) | RunBytes8(data + 8) << 8);
#endif
}

// Which of the 64 bytes from `data` on start a code, when byte 0 does: a byte below 0xC0 is
// a code of its own, unless it is the value of the run before it; a byte from 0xC0 up starts
// a run and the byte after it is its value. Runs of bytes from 0xC0 up therefore alternate
// between run bytes and values from their first byte on, and the byte after such a stretch
// is a value when the stretch is odd. The stretches are found with carries: adding a
// stretch's first bit clears it and sets the bit after it. `last_is_run` tells whether byte
// 63 starts a run, whose value is byte 64.
inline uint64_t CodeStarts(const uint8_t* data, bool& last_is_run) {
  uint64_t high = 0;  // bytes from 0xC0 up
  for (int i = 0; i < 4; ++i) high |= uint64_t(RunBytes16(data + 16 * i)) << (16 * i);
  constexpr uint64_t kEven = 0x5555555555555555u, kOdd = ~kEven;
  const uint64_t first = high & ~(high << 1);
  const uint64_t from_even = high ^ (high + (first & kEven));  // stretch and the bit after
  const uint64_t from_odd = high ^ (high + (first & kOdd));
  const uint64_t values = (from_even & kOdd) | (from_odd & kEven);
  last_is_run = ((high & ~values) >> 63) != 0;
  return ~values;
}

// How many of the 16 bytes from `data` on come before the first run byte; 16 when there is
// none.
inline int SingleBytesAhead(const uint8_t* data) {
  return std::countr_zero(RunBytes16(data) | 1u << 16);
}

// Where a decoder stands: its place in the input buffer, in the line and in the budget.
struct PcxDecodeState {
  size_t at = 0;       // next byte of the input buffer
  int column = 0;      // bytes of the current line so far
  int write = 0;       // write index of the three-plane line buffer
  int drawn = 0;       // one plane: pixels of the current row drawn so far
  int64_t codes = 0;   // codes taken
};

// What each index leaves in video memory, for one plane.
std::array<uint32_t, 256> StoredValues(const PcxCanvas& canvas) {
  std::array<uint32_t, 256> stored{};
  const int bits_per_pixel = GetBitsPerPixel();
  for (int i = 0; i < 256; ++i) stored[size_t(i)] = StoredValue(canvas.Colour(uint8_t(i)), bits_per_pixel);
  return stored;
}

// One plane, the codes that lie whole in the input buffer: stops at the end of the line, of
// the budget or of the buffer's whole codes. Returns true at the end of a line.
[[gnu::noinline]] bool DecodeOnePlaneCodes(const uint8_t* data, PcxRow<1>& pixels,
                                           int bytes_per_line, int column_limit, int64_t budget,
                                           PcxDecodeState& state) {
  // Kept in locals: stores into the row could otherwise be taken to change them.
  uint8_t* const row = pixels.data();
  size_t at = state.at;
  int column = state.column, drawn = state.drawn;
  int64_t codes = state.codes;
  bool line_end = false;
  // Codes start below the line's end; when the column limit is not below it either, every
  // code draws (a run of 0 too, in effect: it ends where the row's drawn pixels do), so the
  // drawn pixels end where the last code does.
  const bool every_code_draws = column_limit >= bytes_per_line;
  while (codes < budget && at + 2 <= PcxInput::kBufferBytes) {
    if (every_code_draws && at + 65 <= PcxInput::kBufferBytes && codes + 64 <= budget) {
      // 64 bytes at a time: where their codes start is worked out for all of them at once,
      // then the codes are taken in order without a branch between single pixels and runs,
      // which follow each other at random in drawn pictures. Every code stores the fixed part
      // of a run (a single pixel is a run of 1); the stores at and after the column never
      // touch the pixels drawn so far, which all lie before it, and are overwritten by the
      // codes that follow or lie beyond what is drawn.
      bool last_is_run = false;
      uint64_t starts = CodeStarts(data + at, last_is_run);
      bool ended = false;
      while (starts != 0) {
        const size_t p = at + size_t(std::countr_zero(starts));
        starts &= starts - 1;
        const unsigned t = data[p];
        const unsigned run = unsigned(t >= kRunMarker);  // 0 or 1
        const int count = kPixelsOfCode[t];
        PcxRow<1>::FillShort(row, column, count, data[p + run]);
        ++codes;
        column += count;
        if (column >= bytes_per_line) {
          at = p + 1 + run;
          ended = true;
          break;
        }
      }
      drawn = column;
      if (ended) {
        line_end = true;
        break;
      }
      at += 64 + (last_is_run ? 1 : 0);
      continue;
    }
    const uint8_t t = data[at];
    int count = 1;
    if (t < kRunMarker) {
      if (column < column_limit) {
        PcxRow<1>::Put(row, column, t);
        drawn = column + 1;
      }
      at += 1;
    } else {
      count = t - kRunMarker;
      // A run of count 0 draws nothing (a line from column k to k - 1 would paint two).
      if (column < column_limit && count > 0) {
        PcxRow<1>::Fill(row, column, count, data[at + 1]);
        drawn = column + count;
      }
      at += 2;
    }
    ++codes;
    column += count;
    if (column >= bytes_per_line) {
      line_end = true;
      break;
    }
  }
  state.at = at;
  state.column = column;
  state.drawn = drawn;
  state.codes = codes;
  return line_end;
}

// One plane: bytes below 0xC0 are single pixels, others start a run of the byte that
// follows. A run that reaches past the end of the line is drawn in full on the current row.
// The row is gathered as indices on every screen: a palette screen shows them as they are, a
// direct-colour one as their pixel values, which each row's drawing looks up.
void DecodeOnePlane(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  const std::array<uint32_t, 256> stored = StoredValues(canvas);

  const int bytes_per_line = canvas.bytes_per_line, column_limit = canvas.column_limit;
  const int row_limit = std::min(canvas.row_limit, canvas.last_row);
  // A run starts below the end of the line and is at most 63 long.
  PcxRow<1> pixels(canvas, bytes_per_line + 63);
  const auto draw = [&](int row, int drawn) {
    if (canvas.palette_screen) return pixels.Draw(row, drawn);
    pixels.DrawThrough(stored, row, drawn);
  };
  PcxCursor cursor(input);
  PcxDecodeState state;
  int row = 0;
  while (state.codes < budget && row <= row_limit) {
    bool line_end = false;
    if (cursor.WholeCodes()) {
      state.at = cursor.at();
      line_end =
          DecodeOnePlaneCodes(input.data(), pixels, bytes_per_line, column_limit, budget, state);
      cursor.set_at(state.at);
    } else {
      // A code at the end of the buffer, perhaps across a refill.
      const PcxCursor::Code code = cursor.NextCode();
      if (state.column < column_limit) {
        if (code.run) {
          pixels.Fill(state.column, code.count, code.value);
        } else {
          pixels.Put(state.column, code.value);
        }
        if (code.count > 0) state.drawn = state.column + code.count;
      }
      ++state.codes;
      state.column += code.count;
      line_end = state.column >= bytes_per_line;
    }
    if (line_end) {
      draw(row, state.drawn);
      state.drawn = 0;
      state.column = 0;  // what a run carried past the line's end is not carried over
      ++row;
    }
  }
  draw(row, state.drawn);  // the row the decoder stopped in
}

// The pixels of a complete three-plane line: red, green and blue from the first, second and
// third BytesPerLine bytes of the line buffer.
class PlaneColours {
 public:
  PlaneColours() : bits_per_pixel_(GetBitsPerPixel()) {
    // The stored value of a colour is the OR of those of its three channels (each channel
    // has its own bits in a colour and in a pixel value), so three tables give every pixel.
    for (int i = 0; i < 256; ++i) {
      red_part_[size_t(i)] = StoredValue(RgbToColour(int16_t(i), 0, 0), bits_per_pixel_);
      green_part_[size_t(i)] = StoredValue(RgbToColour(0, int16_t(i), 0), bits_per_pixel_);
      blue_part_[size_t(i)] = StoredValue(RgbToColour(0, 0, int16_t(i)), bits_per_pixel_);
    }
  }

  // Draws the line at picture row `row`.
  template <int kBytes>
  void Draw(PcxRow<kBytes>& pixels, const uint8_t* line, int row) const {
    const int width = pixels.width();
    const uint8_t* red = line;
    const uint8_t* green = red + width;
    const uint8_t* blue = green + width;
    if (bits_per_pixel_ == 32) {
      // The channels' bytes are the pixel's bytes: the planes interleaved in lanes.
      pc::CopyPlanesToWords(pixels.data(), red, green, blue, size_t(width));
    } else {
      for (int i = 0; i < width; ++i)
        pixels.Put(i, red_part_[red[i]] | green_part_[green[i]] | blue_part_[blue[i]]);
    }
    pixels.Draw(row, width);
  }

 private:
  int bits_per_pixel_;
  std::array<uint32_t, 256> red_part_{}, green_part_{}, blue_part_{};
};

// Three planes, the codes that lie whole in the input buffer: stops when the write index
// comes back to 0, at the end of the budget or of the buffer's whole codes. Returns true
// when the line is complete.
[[gnu::noinline]] bool DecodePlaneCodes(const uint8_t* data, uint8_t* line, int line_bytes,
                                        int column_limit, int64_t budget, PcxDecodeState& state) {
  // Room after the line for a whole fixed-size run store (see below).
  constexpr int kFixedRun = 64;
  size_t at = state.at;
  int column = state.column, write = state.write;
  int64_t codes = state.codes;
  bool complete = false;
  while (codes < budget && at + 2 <= PcxInput::kBufferBytes) {
    // Single bytes come in long spans in true-colour pictures: up to 16 of them are stored
    // with one copy up to the first run byte. The bytes the copy stores past the span are
    // stored again by the codes that follow (all of them below the column limit) before the
    // line is complete, as for the runs below.
    if (at + 16 <= PcxInput::kBufferBytes && write + 16 <= line_bytes &&
        column + 16 <= column_limit && codes + 16 <= budget) {
      const int span = SingleBytesAhead(data + at);
      std::memcpy(line + write, data + at, 16);
      at += size_t(span);
      codes += span;
      column += span;
      write += span;
      if (write == line_bytes) {
        write = 0;
        complete = true;
        break;
      }
      // On to the run byte that ended the span, unless the buffer's whole codes end here.
      if (span == 16 || at + 2 > PcxInput::kBufferBytes) continue;
    }
    const uint8_t t = data[at];
    ++codes;
    if (t < kRunMarker) {
      line[write] = t;
      ++at;
      ++column;
      if (++write == line_bytes) {
        write = 0;
        complete = true;
        break;
      }
      continue;
    }
    const uint8_t v = data[at + 1];
    const int count = t - kRunMarker;
    at += 2;
    if (column < column_limit) {
      if (write + kFixedRun <= line_bytes && column + kFixedRun <= column_limit) {
        // The bytes stored past the run are stored again by the codes that follow (all of
        // them below the column limit) before the line is complete.
        std::memset(line + write, v, kFixedRun);
      } else {
        for (int k = 0, to = write; k < count; ++k) {
          line[to] = v;
          if (++to == line_bytes) to = 0;
        }
      }
    }
    column += count;
    write += count;
    if (write >= line_bytes) write %= line_bytes;
    if (write == 0) {
      complete = true;
      break;
    }
  }
  state.at = at;
  state.column = column;
  state.write = write;
  state.codes = codes;
  return complete;
}

// Three planes: the bytes fill a line buffer of 3 x BytesPerLine; each time its write index
// comes back to 0 the line is drawn, red, green and blue taken from the first, second and
// third BytesPerLine bytes. A run that reaches past the end of the buffer wraps to its
// start, like the write index, so every byte is stored inside the buffer.
template <int kBytes>
void DecodeThreePlanes(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  const int width = canvas.bytes_per_line;
  const int line_bytes = 3 * width;
  const int column_limit = canvas.column_limit;
  const int row_limit = std::min(canvas.row_limit, canvas.last_row);
  const PlaneColours colours;
  std::vector<uint8_t> line_buffer(size_t(line_bytes) + 64, 0);
  uint8_t* const line = line_buffer.data();
  PcxRow<kBytes> pixels(canvas, width);
  PcxCursor cursor(input);
  PcxDecodeState state;
  int row = 0;
  while (state.codes < budget && row <= row_limit) {
    if (cursor.WholeCodes()) {
      state.at = cursor.at();
      DecodePlaneCodes(input.data(), line, line_bytes, column_limit, budget, state);
      cursor.set_at(state.at);
    } else {
      // A code at the end of the buffer, perhaps across a refill.
      const PcxCursor::Code code = cursor.NextCode();
      ++state.codes;
      if (!code.run || state.column < column_limit) {
        for (int k = 0, to = state.write; k < code.count; ++k) {
          line[to] = code.value;
          if (++to == line_bytes) to = 0;
        }
      }
      state.column += code.count;
      state.write = (state.write + code.count) % line_bytes;
    }
    if (state.write == 0) {
      colours.Draw(pixels, line, row);
      if (state.column >= width) {
        state.column = 0;
        ++row;
      }
    }
  }
}

// Encoding 0: the rows as they stand, BytesPerLine bytes per plane and no runs. Every byte
// is one code of the budget: one pixel of one plane, or one plane byte of three.
template <int kBytes>
void ReadPlainOnePlane(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  const std::array<uint32_t, 256> stored = StoredValues(canvas);
  const int width = canvas.bytes_per_line;
  const int drawn = std::min(width, canvas.column_limit);
  const int row_limit = std::min(canvas.row_limit, canvas.last_row);
  PcxRow<kBytes> pixels(canvas, width);
  PcxCursor cursor(input);
  int64_t taken = 0;
  for (int row = 0; row <= row_limit && taken < budget; ++row) {
    int column = 0;
    for (; column < width && taken < budget; ++column, ++taken) {
      const uint8_t index = cursor.Next();
      if (column < drawn) pixels.Put(column, stored[index]);
    }
    pixels.Draw(row, std::min(column, drawn));
  }
}

// Three planes of Encoding 0: each complete line is drawn, as in the run-length decoding.
template <int kBytes>
void ReadPlainThreePlanes(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  const int width = canvas.bytes_per_line;
  const int line_bytes = 3 * width;
  const int row_limit = std::min(canvas.row_limit, canvas.last_row);
  const PlaneColours colours;
  std::vector<uint8_t> line(size_t(line_bytes), 0);
  PcxRow<kBytes> pixels(canvas, width);
  PcxCursor cursor(input);
  for (int row = 0; row <= row_limit && int64_t(row + 1) * line_bytes <= budget; ++row) {
    for (uint8_t& byte : line) byte = cursor.Next();
    colours.Draw(pixels, line.data(), row);
  }
}

// Runs `decode` with the screen's bytes per pixel as a constant (std::integral_constant), so
// that each decoder is made for each pixel size; the key is off meanwhile.
template <typename Decode>
void DecodeAtDepth(Decode decode) {
  KeyOff key_off;
  switch ((GetBitsPerPixel() + 7) / 8) {
    case 1: decode(std::integral_constant<int, 1>{}); break;
    case 2: decode(std::integral_constant<int, 2>{}); break;
    case 3: decode(std::integral_constant<int, 3>{}); break;
    default: decode(std::integral_constant<int, 4>{}); break;
  }
}

}  // namespace

PcxHeader ParsePcxHeader(std::span<const uint8_t, kPcxHeaderBytes> bytes) {
  PcxHeader header;
  header.Manufacturer = bytes[0];
  header.Version = bytes[1];
  header.Encoding = bytes[2];
  header.BitsPerPixel = bytes[3];
  header.Ymin = int16_t(LittleU16(bytes, 6));
  header.Ymax = int16_t(LittleU16(bytes, 10));
  header.NPlanes = bytes[65];
  header.BytesPerLine = int16_t(LittleU16(bytes, 66));
  return header;
}

void LoadPcx(std::string& name, int16_t& x, int16_t& y) {
  if (name.find('.') == std::string::npos) name += ".PCX";
  StartLoadReport();

  ImageFile file(name);
  const uint32_t length = file.Length();
  if (length == 0) {
    NoteNotDrawn("the file is empty");
    return;
  }

  std::array<uint8_t, kPcxHeaderBytes> header_bytes{};
  file.ReadAt(0, header_bytes);
  const PcxHeader header = ParsePcxHeader(header_bytes);
  if (header.Manufacturer != kPcxManufacturer) {
    AbortImageLoad("Unknown type.", "the file starts with the byte " +
                                        std::to_string(header.Manufacturer) +
                                        ", where a PCX file starts with 10");
  }
  if (header.BitsPerPixel != 8) {
    AbortImageLoad("Not an 8 bit image.",
                   "a PCX picture of " + std::to_string(header.BitsPerPixel) +
                       " bits per pixel and plane; pictures of 8 are drawn");
  }
  // Every kind needs its header; one plane also needs room for a code, the table's marker
  // byte and the table. Three planes need no table: their colours are in the rows.
  constexpr uint32_t kShortestOnePlane = kPcxHeaderBytes + 1 + 1 + kPcxColourTableBytes;
  if (length < kPcxHeaderBytes) {
    AbortImageLoad("PCX file too short.", "the file holds " + std::to_string(length) +
                                              " bytes, fewer than the 128 of a PCX header");
  }
  if (header.NPlanes == 1 && length < kShortestOnePlane) {
    AbortImageLoad("PCX file too short.",
                   "a one-plane picture of " + std::to_string(length) +
                       " bytes; one plane needs 898 or more: the header, its data, the marker "
                       "byte and the 768-byte colour table");
  }

  // The colour table is the last 768 bytes, when the file holds them after its header.
  PcxCanvas canvas;
  canvas.palette_screen = GetPixelFormat() == 0;
  if (length >= kPcxHeaderBytes + kPcxColourTableBytes) {
    std::array<uint8_t, kPcxColourTableBytes> table{};
    file.ReadAt(length - kPcxColourTableBytes, table);
    for (size_t i = 0; i < 256; ++i) {
      const uint8_t red = table[3 * i], green = table[3 * i + 1], blue = table[3 * i + 2];
      if (canvas.palette_screen) {
        SetDacEntry(uint8_t(i), PcxDacComponent(red), PcxDacComponent(green),
                    PcxDacComponent(blue));
      } else {
        canvas.colours[i] = RgbToColour(red, green, blue);
      }
    }
  }

  if (header.NPlanes != 1 && header.NPlanes != 3) {  // a kind that is not drawn
    NoteNotDrawn("a PCX picture of " + std::to_string(header.NPlanes) +
                 " planes; pictures of one and of three planes are drawn");
    return;
  }
  if (header.BytesPerLine <= 0 || 3 * int(header.BytesPerLine) > kLargestLineBuffer) {
    AbortImageLoad("Bad PCX line length.",
                   "BytesPerLine " + std::to_string(header.BytesPerLine) + "; lines of 1 to " +
                       std::to_string(kLargestLineBuffer / 3) + " bytes a plane are read");
  }

  canvas.x = x;
  canvas.y = y;
  canvas.bytes_per_line = header.BytesPerLine;
  canvas.last_row = std::abs(int(header.Ymin) - int(header.Ymax));
  // One plane draws only the columns below the screen's bytes per line. Three planes store
  // every byte of the line buffer, whatever the screen: each plane lies in its own third.
  canvas.column_limit = header.NPlanes == 1 ? int(GetBytesPerLine()) : 3 * canvas.bytes_per_line;
  canvas.row_limit = GetScreenHeight();
  NotePlace(canvas.x, canvas.y, canvas.bytes_per_line, canvas.last_row + 1);

  PcxInput input(file);
  input.Start(kPcxHeaderBytes);
  // Codes between the header and the colour table's marker byte for one plane, up to the end
  // of the file for three. Encoding 0 stores the rows as they stand, any other value in runs.
  const bool plain = header.Encoding == 0;
  const bool one_plane = header.NPlanes == 1;
  const int64_t budget = int64_t(length) - (one_plane ? 897 : 128);
  DecodeAtDepth([&](auto bytes) {
    constexpr int kBytes = decltype(bytes)::value;
    if (one_plane && plain) {
      ReadPlainOnePlane<kBytes>(input, canvas, budget);
    } else if (one_plane) {
      DecodeOnePlane(input, canvas, budget);
    } else if (plain) {
      ReadPlainThreePlanes<kBytes>(input, canvas, budget);
    } else {
      DecodeThreePlanes<kBytes>(input, canvas, budget);
    }
  });
}

}  // namespace vorn
