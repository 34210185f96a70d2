// The LZW decoder of GIF image data.
//
// Codes are taken least significant bit first from a 32-bit accumulator filled with whole
// bytes. Besides its prefix and suffix, every entry keeps its string in pieces of up to 8
// characters: the last piece whole in one 64-bit word, and the entry whose string is the rest
// (a multiple of 8 long). Most strings are written into the row that way, one 8-byte store
// per piece, last piece first, when they fit the row; single indices are entries of one
// character like any other. The general steps (the prefix chain and the output stack) take
// the rest: clear and end codes, codes not yet defined, strings that end in the next row, and
// strings whose chain runs through entries left over from before a clear code (which may be
// redefined, or loop), so that both ways give the same indices.
#include "import/gif_lzw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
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
  // The pieces: the last 1 to 8 characters of the string (first in the lowest byte), the
  // entry that holds the rest, and the string's length when the entry and every entry of its
  // chain were defined since the last clear code from a single index (0 otherwise: such
  // strings go the general way).
  std::array<uint64_t, kTableEntries> piece{};
  std::array<uint16_t, kTableEntries> rest{};
  std::array<uint16_t, kTableEntries> piece_length{};
  // The first character of the string of each entry that has pieces: known as soon as the
  // code is, where reading it back from the row would wait for the string's stores.
  std::array<uint8_t, kTableEntries> first{};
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
      AddPieces(size_t(next_free), size_t(old_code), uint8_t(first_character));
      ++next_free;
      if (next_free > mask && code_size < kLargestCodeSize) {
        ++code_size;
        mask = 2 * mask + 1;
      }
    }
    old_code = code;
  }

  // The pieces of entry `entry`: the string of `old` and one more character.
  void AddPieces(size_t entry, size_t old, uint8_t character) {
    const unsigned old_length = piece_length[old];
    if (old_length == 0) {
      piece_length[entry] = 0;
      return;
    }
    first[entry] = first[old];
    const unsigned in_last = old_length & 7;  // characters in old's last piece; 0: eight
    if (in_last != 0) {
      piece[entry] = piece[old] | uint64_t(character) << (8 * in_last);
      rest[entry] = rest[old];
    } else {
      piece[entry] = character;
      rest[entry] = uint16_t(old);
    }
    piece_length[entry] = uint16_t(old_length + 1);
  }

  // A clear code: the entries from first_free on are undefined until made again.
  void ClearPieces() {
    std::fill(piece_length.begin() + first_free, piece_length.end(), uint16_t(0));
  }
};

// Writes the string of an entry with pieces, `count` characters, at `out`: the last piece
// first, each piece with one 8-byte store (so up to 7 bytes past the string's end are written
// too, later output or the row's padding).
inline void WritePieces(const LzwState& s, size_t entry, unsigned count, uint8_t* out) {
  uint8_t* at = out + count - (((count - 1) & 7) + 1);
  for (;;) {
    std::memcpy(at, &s.piece[entry], 8);
    if (at == out) return;
    at -= 8;
    entry = s.rest[entry];
  }
}

constexpr int kNeedInput = -1;  // the fast loop stopped for want of whole bytes
constexpr int kRowDone = -2;    // the fast loop filled the row

// Decodes the codes whose strings have pieces and fit the row while the current sub-block
// holds the bytes of the next code. Returns kNeedInput, kRowDone, or a code that it has taken
// from the input but left for the general steps.
[[gnu::noinline]] int DecodeFast(LzwState& s) {
  // Few enough values to stay in registers: the tables through the record, the sub-block
  // and the row as pointers to their next byte and their end.
  LzwState* const st = &s;
  const uint8_t* in = s.block.data() + s.block_at;
  const uint8_t* const in_end = s.block.data() + s.block_size;
  uint8_t* out = s.row + s.column;
  uint8_t* const row_end = s.row + s.width;
  uint32_t accumulator = s.accumulator;
  int bits = s.bits, code_size = s.code_size, next_free = s.next_free;
  int old_code = s.old_code, first_character = s.first_character;
  int result = kNeedInput;

  // The entry for the last string and one more character, as LzwState::AddEntry makes it.
  const auto add_entry = [&](int character) {
    const size_t entry = size_t(next_free);
    st->prefix[entry] = uint16_t(old_code);
    st->suffix[entry] = uint16_t(character);
    st->length[entry] = uint16_t(std::min(st->length[size_t(old_code)] + 1, kTableEntries + 1));
    st->AddPieces(entry, size_t(old_code), uint8_t(character));
    ++next_free;
    if (next_free > (1 << code_size) - 1 && code_size < kLargestCodeSize) ++code_size;
  };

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

    unsigned count = st->piece_length[size_t(code)];
    const bool defining = count == 0;
    if (defining) {
      // The entry being defined: the last string followed by its own first character, when
      // the last string has pieces. Anything else goes the general way.
      if (code != next_free || next_free >= kTableEntries ||
          st->piece_length[size_t(old_code)] == 0) {
        result = code;
        break;
      }
      count = st->piece_length[size_t(old_code)] + 1u;
    }
    if (count > size_t(row_end - out)) {
      result = code;
      break;
    }
    if (defining) {
      add_entry(first_character);  // its first character is that of the last string
    } else {
      first_character = st->first[size_t(code)];
    }
    WritePieces(*st, size_t(code), count, out);
    out += count;
    if (!defining && next_free < kTableEntries) add_entry(first_character);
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
                            const GifImageLayout& layout, int minimum_code_size,
                            GifDecodeWay way) {
  const auto state = std::make_unique<LzwState>();
  LzwState& s = *state;

  const size_t width = size_t(std::max(layout.width, 1));
  // Room for the 8-byte stores of the last piece of a string that ends the row.
  std::vector<uint8_t> row(width + 8);
  s.row = row.data();
  s.width = width;
  int current_row = layout.top;
  const int bottom = layout.top + layout.height;
  int pass = 0, row_step = 8;
  bool complete = false;

  // A finished row goes out; the next row is the next one down, or the next of the
  // interlaced pass (rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...). A pass
  // that would start at or below the bottom has no rows and is skipped; the image is complete
  // after the last pass, or below its last row. No row outside the image goes out, whatever
  // codes are left over (an image of height 0 has no rows at all).
  const auto row_done = [&]() {
    if (current_row < bottom) sink.PutRow(std::span(row).first(width), current_row);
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
      if (current_row >= bottom) complete = true;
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
  for (int index = 0; index < s.clear_code; ++index) {
    s.piece[size_t(index)] = uint8_t(index);
    s.piece_length[size_t(index)] = 1;
    s.first[size_t(index)] = uint8_t(index);
  }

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
    int code = way == GifDecodeWay::kPieces ? DecodeFast(s) : kNeedInput;
    if (code == kRowDone) {
      row_done();
      if (complete) return GifDecodeEnd::kComplete;
      continue;
    }
    if (code == kNeedInput) code = get_code();
    if (code < 0) return GifDecodeEnd::kDataEnded;
    if (code == s.end_code) return GifDecodeEnd::kEndCode;

    if (code == s.clear_code) {
      s.ClearPieces();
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
