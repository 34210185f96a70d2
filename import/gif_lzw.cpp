// The LZW decoder of GIF image data.
//
// Codes are taken least significant bit first from a 32-bit accumulator filled with whole
// bytes. The string of a code is found by walking its prefix chain: most strings are written
// straight into the row, last character first, when their recorded length fits the row;
// the others go through the output stack and are emitted first character first by popping
// it. A length that does not match the chain (entries left over from before a clear code,
// or chains that loop) also sends the code down the stack's way, so both ways give the same
// indices.
#include "import/gif_lzw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace vorn {

namespace {

constexpr int kTableEntries = 4096;
constexpr int kLargestCodeSize = 12;

// Everything one image's decoding keeps, in one record so that the fast loop below can take
// it into registers and hand it back.
struct LzwState {
  std::array<uint16_t, kTableEntries> prefix{};
  std::array<uint16_t, kTableEntries> suffix{};
  std::array<uint16_t, kTableEntries> length{};  // characters of each entry's string
  std::array<uint16_t, kTableEntries> stack{};
  std::array<uint8_t, 255> block{};               // the current data sub-block
  size_t block_size = 0, block_at = 0;
  uint32_t accumulator = 0;
  int bits = 0;                                   // bits of the accumulator not yet used
  int clear_code = 0, end_code = 0, first_free = 0;
  int next_free = 0, code_size = 0, mask = 0;
  int old_code = 0, first_character = 0;
  uint8_t* row = nullptr;                         // the index row
  size_t width = 0, column = 0;

  // A code after the first of a string adds an entry: the last string and the first
  // character of this one. The code size grows with the table up to 12 bits.
  void AddEntry(int code) {
    if (next_free < kTableEntries) {
      prefix[size_t(next_free)] = uint16_t(old_code);
      suffix[size_t(next_free)] = uint16_t(first_character);
      length[size_t(next_free)] =
          uint16_t(std::min(length[size_t(old_code)] + 1, kTableEntries + 1));
      ++next_free;
      if (next_free > mask && code_size < kLargestCodeSize) {
        ++code_size;
        mask = 2 * mask + 1;
      }
    }
    old_code = code;
  }
};

constexpr int kNeedInput = -1;  // the fast loop stopped for want of whole bytes
constexpr int kRowDone = -2;    // the fast loop filled the row

// Decodes single indices and strings whose length fits the row while the current sub-block
// holds the bytes of the next code. Returns kNeedInput, kRowDone, or a code that it has taken
// from the input but left for the general steps (clear, end, undefined, a string that does
// not fit the row or whose length does not match its chain).
[[gnu::noinline]] int DecodeFast(LzwState& s) {
  // Few enough values to stay in registers: the tables through the record, the sub-block
  // and the row as pointers to their next byte and their end.
  LzwState* const st = &s;
  const uint8_t* in = s.block.data() + s.block_at;
  const uint8_t* const in_end = s.block.data() + s.block_size;
  uint8_t* out = s.row + s.column;
  uint8_t* const row_end = s.row + s.width;
  const int clear_code = s.clear_code;
  uint32_t accumulator = s.accumulator;
  int bits = s.bits, code_size = s.code_size, next_free = s.next_free;
  int old_code = s.old_code, first_character = s.first_character;
  int result = kNeedInput;

  for (;;) {
    if (bits < code_size) {
      // A code of 12 bits or fewer needs two bytes at most.
      if (in_end - in < 2) break;
      accumulator |= uint32_t(*in++) << bits;
      bits += 8;
      if (bits < code_size) {
        accumulator |= uint32_t(*in++) << bits;
        bits += 8;
      }
    }
    const int code = int(accumulator & ((1u << code_size) - 1));
    accumulator >>= code_size;
    bits -= code_size;

    if (code < clear_code) {
      *out++ = uint8_t(code);
      first_character = code;
    } else {
      const int first_free = clear_code + 2;
      if (code < first_free || code > next_free) {
        result = code;
        break;
      }
      // The entry being defined is the last string followed by its own first character.
      const bool defining = code == next_free;
      const ptrdiff_t string_length =
          defining ? st->length[size_t(old_code)] + 1 : st->length[size_t(code)];
      if (string_length > row_end - out) {
        result = code;
        break;
      }
      uint8_t* at = out + string_length - 1;
      int current = code;
      if (defining) {
        *at-- = uint8_t(first_character);
        current = old_code;
      }
      while (current >= first_free && at > out) {
        *at-- = uint8_t(st->suffix[size_t(current)]);
        current = st->prefix[size_t(current)];
      }
      if (at != out || current >= first_free) {
        result = code;
        break;
      }
      *at = uint8_t(current);
      first_character = current;
      out += string_length;
    }
    // The entry, as LzwState::AddEntry makes it.
    if (next_free < kTableEntries) {
      st->prefix[size_t(next_free)] = uint16_t(old_code);
      st->suffix[size_t(next_free)] = uint16_t(first_character);
      st->length[size_t(next_free)] =
          uint16_t(std::min(st->length[size_t(old_code)] + 1, kTableEntries + 1));
      ++next_free;
      if (next_free > (1 << code_size) - 1 && code_size < kLargestCodeSize) ++code_size;
    }
    old_code = code;
    if (out == row_end) {
      result = kRowDone;
      break;
    }
  }

  s.block_at = size_t(in - s.block.data());
  s.column = size_t(out - s.row);
  s.accumulator = accumulator;
  s.bits = bits;
  s.code_size = code_size;
  s.mask = (1 << code_size) - 1;
  s.next_free = next_free;
  s.old_code = old_code;
  s.first_character = first_character;
  return result;
}

}  // namespace

GifDecodeEnd DecodeGifImage(GifDataSource& source, GifRowSink& sink,
                            const GifImageLayout& layout, int minimum_code_size) {
  const auto state = std::make_unique<LzwState>();
  LzwState& s = *state;

  const size_t width = size_t(std::max(layout.width, 1));
  std::vector<uint8_t> row(width);
  s.row = row.data();
  s.width = width;
  int current_row = layout.top;
  const int bottom = layout.top + layout.height;
  int pass = 0, row_step = 8;
  bool complete = false;

  // A finished row goes out; the next row is the next one down, or the next of the
  // interlaced pass (rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...). A pass
  // that would start at or below the bottom has no rows and is skipped; the image is complete
  // after the last pass, so no row lands outside it. Rows that are not interlaced run on to
  // the bottom row itself.
  const auto row_done = [&]() {
    sink.PutRow(row, current_row);
    if (layout.interlaced) {
      current_row += row_step;
      while (current_row >= bottom && pass < 4) {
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
      if (pass == 4) complete = true;
    } else {
      ++current_row;
      if (current_row > bottom) complete = true;
    }
    s.column = 0;
  };
  const auto emit = [&](int value) {
    row[s.column++] = uint8_t(value);
    if (s.column == width) row_done();
  };

  s.clear_code = 1 << minimum_code_size;
  s.end_code = s.clear_code + 1;
  s.first_free = s.clear_code + 2;
  const int initial_code_size = minimum_code_size + 1;
  const int initial_mask = (1 << initial_code_size) - 1;
  s.next_free = s.first_free;
  s.code_size = initial_code_size;
  s.mask = initial_mask;
  s.length.fill(1);

  // The next code, or -1 when the data sub-blocks end first.
  const auto get_code = [&]() -> int {
    while (s.bits < s.code_size) {
      if (s.block_at == s.block_size) {
        s.block_size = source.NextDataBlock(s.block);
        s.block_at = 0;
        if (s.block_size == 0) return -1;
      }
      s.accumulator |= uint32_t(s.block[s.block_at++]) << s.bits;
      s.bits += 8;
    }
    const int code = int(s.accumulator & uint32_t(s.mask));
    s.accumulator >>= s.code_size;
    s.bits -= s.code_size;
    return code;
  };

  for (;;) {
    int code = DecodeFast(s);
    if (code == kRowDone) {
      row_done();
      if (complete) return GifDecodeEnd::kComplete;
      continue;
    }
    if (code == kNeedInput) code = get_code();
    if (code < 0) return GifDecodeEnd::kDataEnded;
    if (code == s.end_code) return GifDecodeEnd::kEndCode;

    if (code == s.clear_code) {
      s.next_free = s.first_free;
      s.code_size = initial_code_size;
      s.mask = initial_mask;
      code = get_code();
      if (code < 0) return GifDecodeEnd::kDataEnded;
      s.old_code = s.first_character = code;
      emit(code);
      if (code == s.end_code) return GifDecodeEnd::kEndCode;  // read just after a clear code
      if (complete) return GifDecodeEnd::kComplete;
      continue;
    }

    if (code > s.next_free) return GifDecodeEnd::kUndefinedCode;
    int current = code;
    size_t depth = 0;
    if (code == s.next_free) {  // the entry being defined: the last string and its first
      current = s.old_code;
      s.stack[depth++] = uint16_t(s.first_character);
    }
    while (current >= s.first_free) {
      if (depth == kTableEntries) return GifDecodeEnd::kChainTooLong;
      s.stack[depth++] = s.suffix[size_t(current)];
      current = s.prefix[size_t(current)];
    }
    s.first_character = current;
    emit(current);
    // Pop the string onto the row, as far as the row reaches at a time.
    while (depth > 0) {
      const size_t count = std::min(depth, width - s.column);
      uint8_t* out = row.data() + s.column;
      for (size_t i = 0; i < count; ++i) out[i] = uint8_t(s.stack[depth - 1 - i]);
      depth -= count;
      s.column += count;
      if (s.column == width) row_done();
    }
    s.AddEntry(code);
    if (complete) return GifDecodeEnd::kComplete;
  }
}

}  // namespace vorn
