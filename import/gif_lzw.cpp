// The LZW decoder of GIF image data.
//
// Codes are taken least significant bit first from a 64-bit accumulator, filled eight bytes
// at a time while the sub-block holds them and a byte at a time at its end. Every entry keeps
// its string in pieces of up to 4 characters, in one 8-byte word (32 KB for the table, the
// size of a first-level data cache): the last piece, the string's length and the entry whose
// string is the rest (a multiple of 4 long). Most strings are written into the row that way,
// one 4-byte store per piece, last piece first; a string that runs past the row's end goes on
// into room past it and begins the next row. Single indices are entries of one character
// like any other. The prefix and suffix of each entry lie apart, for the general steps (the
// prefix chain and the output stack); they take the rest: clear and end codes, codes not yet
// defined, and strings whose chain runs through entries left over from before a clear code
// (which may be redefined, or loop), so that both ways give the same indices.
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
// Room past the row's end: a string runs on into it by at most its length, which is at most
// one character per entry, and its last piece's 4-byte store reaches 3 bytes further.
constexpr size_t kRunOnRoom = kTableEntries + 4;

// An entry with pieces: bits 0-31 the last 1 to 4 characters of the string (the first in the
// lowest byte), bits 32-47 the string's length, bits 48-63 the entry that holds the rest. The
// length is that of the string when the entry and every entry of its chain were defined since
// the last clear code from a single index; 0 otherwise (such strings go the general way).
using Entry = uint64_t;
constexpr int kLengthShift = 32;
constexpr int kRestShift = 48;
constexpr Entry kLengthMask = Entry(0xFFFF) << kLengthShift;
constexpr Entry kLengthOne = Entry(1) << kLengthShift;

inline unsigned PieceLength(Entry entry) { return unsigned(entry >> kLengthShift) & 0xFFFF; }
inline unsigned Rest(Entry entry) { return unsigned(entry >> kRestShift); }

// The entry for the string of entry `old_code` (`old`) and one more character.
inline Entry Extend(Entry old, unsigned old_code, unsigned character) {
  character &= 0xFF;
  const unsigned old_length = PieceLength(old);
  if (old_length == 0) return 0;
  const unsigned in_last = old_length & 3;  // characters in old's last piece; 0: four
  if (in_last != 0) return (old + kLengthOne) | Entry(character) << (8 * in_last);
  return ((old & kLengthMask) + kLengthOne) | Entry(old_code) << kRestShift | character;
}

// The prefix (bits 0-15) and suffix (bits 16-23, the last character as a byte) of an entry.
inline uint32_t Links(unsigned prefix, unsigned suffix) {
  return uint32_t(prefix) | uint32_t(suffix & 0xFF) << 16;
}

// Puts a made entry and its links at next_free, below kTableEntries. The code size grows with
// the table up to 12 bits.
template <typename Int>
inline void AddToTable(Entry* table, uint32_t* links, Entry made, uint32_t made_links,
                       Int& next_free, Int& mask, Int& code_size) {
  table[size_t(next_free)] = made;
  links[size_t(next_free)] = made_links;
  ++next_free;
  if (next_free > mask && code_size < Int(kLargestCodeSize)) {
    ++code_size;
    mask = 2 * mask + 1;
  }
}

// Everything one image's decoding keeps, in one record so that the fast loop below can take
// it into registers and hand it back.
struct LzwState {
  std::array<Entry, kTableEntries> table{};
  std::array<uint32_t, kTableEntries> links{};
  std::array<uint16_t, kTableEntries> stack;      // written before it is read
  std::array<uint8_t, 255> block;                 // the current data sub-block
  size_t block_size = 0, block_at = 0;
  uint64_t accumulator = 0;
  int bits = 0;                                   // bits of the accumulator not yet used
  int clear_code = 0, end_code = 0, first_free = 0;
  int next_free = 0, code_size = 0, mask = 0;
  int old_code = 0, first_character = 0;
  uint8_t* row = nullptr;                         // the index row, kRunOnRoom longer
  size_t width = 0, column = 0;

  // A code after the first of a string adds an entry: the last string and the first
  // character of this one.
  void AddEntry(int code) {
    if (next_free < kTableEntries) {
      AddToTable(table.data(), links.data(),
                 Extend(table[size_t(old_code)], unsigned(old_code), unsigned(first_character)),
                 Links(unsigned(old_code), unsigned(first_character)), next_free, mask,
                 code_size);
    }
    old_code = code;
  }
};

// Writes the string of an entry with pieces, `count` characters, at `out`: the last piece
// first, each piece with one 4-byte store (so up to 3 bytes past the string's end are written
// too, later output or the row's room).
inline void WritePieces(const Entry* table, unsigned entry, unsigned count, uint8_t* out) {
  uint8_t* at = out + count - (((count - 1) & 3) + 1);
  for (;;) {
    const uint32_t piece = uint32_t(table[entry]);
    std::memcpy(at, &piece, 4);
    if (at == out) return;
    at -= 4;
    entry = Rest(table[entry]);
  }
}

constexpr int kDataEnded = -1;  // a sub-block of size 0 while codes were still needed
constexpr int kRowDone = -2;    // the fast loop filled the row, perhaps running on past it

// Decodes the codes whose strings have pieces, reading the sub-blocks as the codes need them,
// until a row is full. Returns kRowDone, kDataEnded, or a code that it has taken from the
// input but left for the general steps.
[[gnu::noinline]] int DecodeFast(LzwState& s, GifDataSource& source) {
  // Few enough values to stay in registers: the tables, the sub-block and the row as pointers
  // to their next byte and their end.
  Entry* const table = s.table.data();
  uint32_t* const links = s.links.data();
  const uint8_t* in = s.block.data() + s.block_at;
  const uint8_t* in_end = s.block.data() + s.block_size;
  uint8_t* out = s.row + s.column;
  uint8_t* const row_end = s.row + s.width;
  uint64_t accumulator = s.accumulator;
  unsigned bits = unsigned(s.bits), code_size = unsigned(s.code_size);
  unsigned mask = unsigned(s.mask), next_free = unsigned(s.next_free);
  unsigned old_code = unsigned(s.old_code), first_character = unsigned(s.first_character);
  int result = kRowDone;

  // One code whose bits the accumulator holds; false when the loop stops, with `result` set.
  const auto step = [&]() __attribute__((always_inline)) {
    const unsigned code = unsigned(accumulator) & mask;
    accumulator >>= code_size;
    bits -= code_size;
    // No string reaches beyond the room past the row (its stores included).
    uint8_t* const room_end = row_end + kRunOnRoom - 4;
    // The last code's entry, read again rather than kept (fewer values held in registers).
    const Entry old = table[old_code];
    if (code < next_free) [[likely]] {
      const Entry entry = table[code];
      const unsigned count = PieceLength(entry);
      unsigned character;  // the string's first
      if (count - 1 < 4) [[likely]] {
        const uint32_t piece = uint32_t(entry);
        std::memcpy(out, &piece, 4);
        character = piece & 0xFF;
      } else {
        if (count == 0 || count > size_t(room_end - out)) {
          result = int(code);
          return false;
        }
        WritePieces(table, code, count, out);
        character = out[0];
      }
      out += count;
      if (next_free < kTableEntries) {
        AddToTable(table, links, Extend(old, old_code, character), Links(old_code, character),
                   next_free, mask, code_size);
      }
      first_character = character;
    } else {
      // The entry being defined: the last string followed by its own first character, when
      // the last string has pieces. Anything else goes the general way.
      if (code != next_free || next_free >= kTableEntries || PieceLength(old) == 0) {
        result = int(code);
        return false;
      }
      const Entry entry = Extend(old, old_code, first_character);
      const unsigned count = PieceLength(entry);
      if (count > size_t(room_end - out)) {
        result = int(code);
        return false;
      }
      AddToTable(table, links, entry, Links(old_code, first_character), next_free, mask,
                 code_size);
      WritePieces(table, code, count, out);
      out += count;
    }
    old_code = code;
    return out < row_end;
  };

  // Bits beyond `bits` in the accumulator are 0 or the bits of the bytes from `in` on, so
  // that adding those bytes again changes nothing.
  for (;;) {
    if (in_end - in >= 8) {
      uint64_t eight;
      std::memcpy(&eight, in, 8);
      accumulator |= eight << bits;
      in += (63 - bits) >> 3;
      bits |= 56;
      // 56 bits or more: four codes of 12 bits or fewer.
      if (!step() || !step() || !step() || !step()) break;
      continue;
    }
    // The last bytes of the sub-block, and the next sub-block when the code runs on into it
    // (where the general steps read it too).
    while (bits < code_size) {
      if (in == in_end) {
        const size_t size = source.NextDataBlock(s.block);
        in = s.block.data();
        in_end = in + size;
        if (size == 0) break;
      }
      accumulator |= uint64_t(*in++) << bits;
      bits += 8;
    }
    if (bits < code_size) {
      result = kDataEnded;
      break;
    }
    if (!step()) break;
  }

  s.block_at = size_t(in - s.block.data());
  s.block_size = size_t(in_end - s.block.data());
  s.column = size_t(out - s.row);
  s.accumulator = accumulator;
  s.bits = int(bits);
  s.code_size = int(code_size);
  s.mask = int(mask);
  s.next_free = int(next_free);
  s.old_code = int(old_code);
  s.first_character = int(first_character);
  return result;
}

}  // namespace

GifDecodeEnd DecodeGifImage(GifDataSource& source, GifRowSink& sink,
                            const GifImageLayout& layout, int minimum_code_size,
                            GifDecodeWay way) {
  // Default-initialised: the stack and the sub-block buffer are written before they are read.
  const std::unique_ptr<LzwState> state(new LzwState);
  LzwState& s = *state;

  const size_t width = size_t(std::max(layout.width, 1));
  // Room for a string that runs on past the row's end, and for the 4-byte store of its last
  // piece.
  std::vector<uint8_t> row(width + kRunOnRoom);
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
  const auto row_done = [&](const uint8_t* indices) {
    if (current_row < bottom) sink.PutRow(std::span(indices, width), current_row);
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
  };
  const auto emit = [&](int value) {
    row[s.column++] = uint8_t(value);
    if (s.column == width) {
      row_done(row.data());
      s.column = 0;
    }
  };

  s.clear_code = 1 << minimum_code_size;
  s.end_code = s.clear_code + 1;
  s.first_free = s.clear_code + 2;
  const int initial_code_size = minimum_code_size + 1;
  const int initial_mask = (1 << initial_code_size) - 1;
  s.next_free = s.first_free;
  s.code_size = initial_code_size;
  s.mask = initial_mask;
  // Single indices (of which a byte is written, past 255 too).
  for (int index = 0; index < s.clear_code; ++index) {
    s.table[size_t(index)] = kLengthOne | uint8_t(index);
    s.links[size_t(index)] = Links(0, unsigned(index));
  }

  // The next code, or kDataEnded when the data sub-blocks end first.
  const auto get_code = [&]() -> int {
    while (s.bits < s.code_size) {
      if (s.block_at == s.block_size) {
        s.block_size = source.NextDataBlock(s.block);
        s.block_at = 0;
        if (s.block_size == 0) return kDataEnded;
      }
      s.accumulator |= uint64_t(s.block[s.block_at++]) << s.bits;
      s.bits += 8;
    }
    const int code = int(s.accumulator & uint64_t(s.mask));
    s.accumulator >>= s.code_size;
    s.bits -= s.code_size;
    return code;
  };

  for (;;) {
    int code = way == GifDecodeWay::kPieces ? DecodeFast(s, source) : get_code();
    if (code == kRowDone) {
      // The full row, and the rows a string ran on into; what is left begins the next row.
      size_t at = 0;
      while (s.column - at >= width) {
        row_done(row.data() + at);
        at += width;
        if (complete) return GifDecodeEnd::kComplete;
      }
      std::memmove(row.data(), row.data() + at, s.column - at);
      s.column -= at;
      continue;
    }
    if (code == kDataEnded) return GifDecodeEnd::kDataEnded;
    if (code == s.end_code) return GifDecodeEnd::kEndCode;

    if (code == s.clear_code) {
      s.next_free = s.first_free;
      s.code_size = initial_code_size;
      s.mask = initial_mask;
      code = get_code();
      if (code == kDataEnded) return GifDecodeEnd::kDataEnded;
      // The entries from first_free on are undefined until made again: each is made over
      // before the fast loop reads it, but this code's entry may begin the next one's string.
      if (code >= s.first_free) s.table[size_t(code)] &= ~kLengthMask;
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
      const uint32_t links = s.links[size_t(current)];
      s.stack[depth++] = uint16_t(links >> 16);
      current = int(links & 0xFFFF);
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
      if (s.column == width) {
        row_done(row.data());
        s.column = 0;
      }
    }
    s.AddEntry(code);
    if (complete) return GifDecodeEnd::kComplete;
  }
}

}  // namespace vorn
