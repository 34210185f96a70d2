// The LZW decoder of GIF image data.
//
// Codes are taken least significant bit first from a 32-bit accumulator filled with whole
// bytes. The string of a code is found by walking its prefix chain and pushing the suffixes
// on the output stack, then emitted first character first by popping the stack.
#include "import/gif_lzw.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kTableEntries = 4096;
constexpr int kLargestCodeSize = 12;

struct LzwTables {
  std::array<uint16_t, kTableEntries> prefix{};
  std::array<uint16_t, kTableEntries> suffix{};
  std::array<uint16_t, kTableEntries> stack{};
};

}  // namespace

GifDecodeEnd DecodeGifImage(GifDataSource& source, GifRowSink& sink,
                            const GifImageLayout& layout, int minimum_code_size) {
  const auto tables = std::make_unique<LzwTables>();
  uint16_t* const prefix = tables->prefix.data();
  uint16_t* const suffix = tables->suffix.data();
  uint16_t* const stack = tables->stack.data();

  const size_t width = size_t(std::max(layout.width, 1));
  std::vector<uint8_t> row(width);
  size_t column = 0;
  int current_row = layout.top;
  const int bottom = layout.top + layout.height;
  int pass = 0, row_step = 8;
  bool complete = false;

  // A finished row goes out; the next row is the next one down, or the next of the
  // interlaced pass (rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...).
  const auto row_done = [&]() {
    sink.PutRow(row, current_row);
    if (layout.interlaced) {
      current_row += row_step;
      if (current_row >= bottom && pass < 4) {
        ++pass;
        if (pass == 1) {
          current_row = layout.top + 4;
          row_step = 8;
        } else if (pass == 2) {
          current_row = layout.top + 2;
          row_step = 4;
        } else if (pass == 3) {
          current_row = layout.top + 1;
          row_step = 2;
        }
      }
    } else {
      ++current_row;
    }
    column = 0;
    if (current_row > bottom) complete = true;
  };
  const auto emit = [&](int value) {
    row[column++] = uint8_t(value);
    if (column == width) row_done();
  };

  std::array<uint8_t, 255> block{};
  size_t block_size = 0, block_at = 0;
  uint32_t accumulator = 0;
  int bits = 0;

  const int clear_code = 1 << minimum_code_size;
  const int end_code = clear_code + 1;
  const int first_free = clear_code + 2;
  const int initial_code_size = minimum_code_size + 1;
  const int initial_mask = (1 << initial_code_size) - 1;
  int next_free = first_free, code_size = initial_code_size, mask = initial_mask;

  // The next code, or -1 when the data sub-blocks end first.
  const auto get_code = [&]() -> int {
    while (bits < code_size) {
      if (block_at == block_size) {
        block_size = source.NextDataBlock(block);
        block_at = 0;
        if (block_size == 0) return -1;
      }
      accumulator |= uint32_t(block[block_at++]) << bits;
      bits += 8;
    }
    const int code = int(accumulator & uint32_t(mask));
    accumulator >>= code_size;
    bits -= code_size;
    return code;
  };

  // String lengths let most strings be written straight into the row, last character
  // first, without the stack. A length that does not match the chain (entries left over
  // from before a clear code, or chains that loop) sends the code down the stack's way.
  std::array<uint16_t, kTableEntries> lengths;
  lengths.fill(1);
  uint16_t* const length = lengths.data();

  int old_code = 0, first_character = 0;
  for (;;) {
    int code = get_code();
    if (code < 0) return GifDecodeEnd::kDataEnded;

    if (code < clear_code) {
      // A single index: the commonest code in detailed pictures.
      row[column++] = uint8_t(code);
      if (column == width) row_done();
      first_character = code;
    } else if (code == end_code) {
      return GifDecodeEnd::kEndCode;
    } else if (code == clear_code) {
      next_free = first_free;
      code_size = initial_code_size;
      mask = initial_mask;
      code = get_code();
      if (code < 0) return GifDecodeEnd::kDataEnded;
      old_code = first_character = code;
      emit(code);
      if (code == end_code) return GifDecodeEnd::kEndCode;
      if (complete) return GifDecodeEnd::kComplete;
      continue;
    } else {
      if (code > next_free) return GifDecodeEnd::kUndefinedCode;
      const bool repeat = code == next_free;  // the entry being defined
      const size_t string_length = size_t(repeat ? length[old_code] + 1 : length[code]);
      bool written = false;
      if (string_length <= width - column) {
        uint8_t* const start = row.data() + column;
        uint8_t* out = start + string_length - 1;
        int current = code;
        if (repeat) {
          *out-- = uint8_t(first_character);
          current = old_code;
        }
        while (current >= first_free && out > start) {
          *out-- = uint8_t(suffix[current]);
          current = prefix[current];
        }
        if (out == start && current < first_free) {
          *out = uint8_t(current);
          first_character = current;
          column += string_length;
          if (column == width) row_done();
          written = true;
        }
      }
      if (!written) {
        int current = code;
        size_t depth = 0;
        if (repeat) {
          current = old_code;
          stack[depth++] = uint16_t(first_character);
        }
        while (current >= first_free) {
          if (depth == kTableEntries) return GifDecodeEnd::kChainTooLong;
          stack[depth++] = suffix[current];
          current = prefix[current];
        }
        first_character = current;
        emit(current);
        // Pop the string onto the row, as far as the row reaches at a time.
        while (depth > 0) {
          const size_t count = std::min(depth, width - column);
          uint8_t* out = row.data() + column;
          for (size_t i = 0; i < count; ++i) out[i] = uint8_t(stack[depth - 1 - i]);
          depth -= count;
          column += count;
          if (column == width) row_done();
        }
      }
    }

    // A code after the first of a string adds an entry: the last string and the first
    // character of this one.
    if (next_free < kTableEntries) {
      prefix[next_free] = uint16_t(old_code);
      suffix[next_free] = uint16_t(first_character);
      length[next_free] = uint16_t(std::min(length[old_code] + 1, kTableEntries + 1));
      ++next_free;
      if (next_free > mask && code_size < kLargestCodeSize) {
        ++code_size;
        mask = 2 * mask + 1;
      }
    }
    old_code = code;
    if (code == end_code) return GifDecodeEnd::kEndCode;  // read just after a clear code
    if (complete) return GifDecodeEnd::kComplete;
  }
}
