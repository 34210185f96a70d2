// The PCX reader's three planes of red, green and blue: run-length codes, or the plain rows of
// Encoding 0, gathered a line at a time and drawn as one screen row (see pcx_decoding.h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "import/pcx_decoding.h"
#include "platform/memory_moves.h"

namespace vorn::pcx {

namespace {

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
//
// A run of 0 stores nothing and leaves the write index where it is. At the start of a line
// (write index 0) it completes the line as the buffer stands, which is drawn on the current
// row; once that is drawn (state.shown), a run of 0 would draw the same pixels on the same row
// again, so it is passed over, and so are the runs of 0 after it, two bytes a step. Inside a
// line a run of 0 changes nothing at all. Files made of such runs therefore cost no more per
// byte than other codes.
[[gnu::noinline]] bool DecodePlaneCodes(const uint8_t* data, uint8_t* line, int line_bytes,
                                        int column_limit, int64_t budget, PcxDecodeState& state) {
  // Room after the line for a whole fixed-size run store (see below).
  constexpr int kFixedRun = 64;
  size_t at = state.at;
  int column = state.column, write = state.write;
  int64_t codes = state.codes;
  const bool shown = state.shown;
  bool complete = false;
  while (codes < budget && at + 2 <= PcxInput::kBufferBytes) {
    // Single bytes come in long spans in true-colour pictures: up to 16 of them are stored
    // with one copy up to the first run byte. The bytes the copy stores past the span are
    // stored again by the codes that follow (all of them below the column limit) before the
    // line is complete, as for the runs below. Not at the start of a line, where a run of 0
    // may complete the line as it stands.
    if (write != 0 && at + 16 <= PcxInput::kBufferBytes && write + 16 <= line_bytes &&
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
    if (count == 0) {
      if (write == 0 && !shown) {
        complete = true;
        break;
      }
      while (codes < budget && at + 2 <= PcxInput::kBufferBytes && data[at] == kRunMarker) {
        at += 2;
        ++codes;
      }
      continue;
    }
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
void DecodeThreePlanesAt(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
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
    bool complete = false;
    if (cursor.WholeCodes()) {
      state.at = cursor.at();
      complete = DecodePlaneCodes(input.data(), line, line_bytes, column_limit, budget, state);
      cursor.set_at(state.at);
    } else {
      // A code at the end of the buffer, perhaps across a refill; a run of 0 as above.
      const PcxCursor::Code code = cursor.NextCode();
      ++state.codes;
      if (code.count == 0) {
        complete = state.write == 0 && !state.shown;
      } else {
        if (!code.run || state.column < column_limit) {
          for (int k = 0, to = state.write; k < code.count; ++k) {
            line[to] = code.value;
            if (++to == line_bytes) to = 0;
          }
        }
        state.column += code.count;
        state.write = (state.write + code.count) % line_bytes;
        complete = state.write == 0;
      }
    }
    if (complete) {
      colours.Draw(pixels, line, row);
      // A line of stored bytes moves on to the next row; one completed by a run of 0 at the
      // start of a line stays on its row, drawn.
      state.shown = state.column < width;
      if (!state.shown) {
        state.column = 0;
        ++row;
      }
    }
  }
}

// Three planes of Encoding 0: each complete line is drawn, as in the run-length decoding.
template <int kBytes>
void ReadPlainThreePlanesAt(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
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

}  // namespace

void DecodeThreePlanes(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  AtPixelBytes([&](auto bytes) {
    DecodeThreePlanesAt<decltype(bytes)::value>(input, canvas, budget);
  });
}

void ReadPlainThreePlanes(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  AtPixelBytes([&](auto bytes) {
    ReadPlainThreePlanesAt<decltype(bytes)::value>(input, canvas, budget);
  });
}

}  // namespace vorn::pcx
