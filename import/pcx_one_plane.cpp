// The PCX reader's one plane of palette indices: run-length codes, or the plain rows of
// Encoding 0, gathered a screen row at a time (see pcx_decoding.h).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "import/pcx_decoding.h"

namespace vorn::pcx {

namespace {

// The pixels of a code: 1 for a byte below 0xC0, byte - 0xC0 for a run byte.
constexpr std::array<uint8_t, 256> kPixelsOfCode = [] {
  std::array<uint8_t, 256> pixels{};
  for (int t = 0; t < 256; ++t) pixels[size_t(t)] = uint8_t(t < kRunMarker ? 1 : t - kRunMarker);
  return pixels;
}();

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

template <int kBytes>
// Encoding 0: the rows as they stand, BytesPerLine bytes per plane and no runs. Every byte
// is one code of the budget: one pixel of one plane, or one plane byte of three.
void ReadPlainOnePlaneAt(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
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

}  // namespace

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

void ReadPlainOnePlane(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  AtPixelBytes([&](auto bytes) {
    ReadPlainOnePlaneAt<decltype(bytes)::value>(input, canvas, budget);
  });
}

}  // namespace vorn::pcx
