// The LZW decoder of GIF image data.
//
// Codes are taken least significant bit first from a 64-bit accumulator, filled eight bytes
// at a time while the sub-block holds them and a byte at a time at its end.
//
// The indices go into one output buffer, row after row, and every entry keeps where its
// string already stands in it: an entry is the last string followed by the first character
// of the next, and those are the bytes that begin where the last string was written. So most
// codes are one copy of earlier output, a single 8-byte load and store for strings of up to 8
// characters; single indices stand in front of the output, one byte each. The rows are handed
// on from the buffer itself, before every sub-block is read (where the host may show the
// screen, which then holds every finished row, as if each had gone out when it was finished)
// and when the image ends. When the buffer fills up, the last part of the output moves to its
// front, and the strings of entries that lay before that part are gathered in front of it.
//
// The prefix and suffix of each entry lie apart, for the general steps (the prefix chain and
// the output stack); they take the rest: clear and end codes, codes not yet defined, the first
// entry of a stream that does not begin with a clear code, and strings whose chain runs
// through entries left over from before a clear code (which may be redefined, or loop), so
// that both ways give the same indices.
#include "import/gif_lzw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

namespace vorn {

namespace {

constexpr int kTableEntries = 4096;
constexpr int kLargestCodeSize = 12;

// An entry: bits 0-31 where its string begins in the output buffer, bits 32-47 its length
// there (0: the string is taken by the general steps), and bit 63 set when its chain runs
// through an entry left over from before a clear code, which the general steps read as it is
// when the code comes (what was written when the entry was made may differ).
using Entry = uint64_t;
constexpr int kLengthShift = 32;
constexpr Entry kLeftOverChain = Entry(1) << 63;

inline unsigned Length(Entry entry) { return unsigned(entry >> kLengthShift) & 0xFFFF; }
inline size_t Place(Entry entry) { return uint32_t(entry); }
inline Entry Placed(size_t place, size_t length) {
  return Entry(place) | Entry(length) << kLengthShift;
}

// The longest string: one character per entry and one more.
constexpr size_t kLongestString = kTableEntries + 1;
// The fast loop's stores reach up to 8 bytes past a string's end. It begins a round of four
// codes only this far before the buffer's end, and writes a longer string only where the
// rest of the round still finds that much room after it.
constexpr size_t kRoundRoom = 4 * 8 + 8;
// The room the decoder makes before every code: a longest string and a round.
constexpr size_t kNeededRoom = kLongestString + kRoundRoom;
// Output the buffer makes room for at a time, and the last output it keeps when it moves (the
// rows not yet handed on and the strings of the newest entries): small enough that the
// buffer stays in the second-level cache.
constexpr size_t kFreshRoom = size_t(1) << 18;
constexpr size_t kKeptOutput = size_t(1) << 16;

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

// Copies the `length` characters at `from`, which end at or before `to`, 8 bytes at a time
// (so up to 7 bytes past the copy's end are written too: later output, or room).
inline void CopyString(uint8_t* to, const uint8_t* from, size_t length) {
  for (size_t at = 0; at < length; at += 8) std::memcpy(to + at, from + at, 8);
}

// What the last code's string is to the entry that the next code makes from it.
enum class LastString : uint8_t {
  kPlaced,    // its characters stand where it was written
  kUnplaced,  // the stream's first code, whose last string (that of 0) was never written
  kLeftOver,  // its chain runs through entries left over from before a clear code
};

// Everything one image's decoding keeps, in one record so that the fast loop below can take
// it into registers and hand it back. Places are offsets into the output buffer.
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
  LastString last = LastString::kUnplaced;
  std::unique_ptr<uint8_t[]> buffer;              // single indices, then the output
  size_t buffer_size = 0;
  std::unique_ptr<uint8_t[]> spare;               // the buffer before the last move
  size_t spare_size = 0;
  size_t out = 0;        // where the next string goes
  size_t last_place = 0; // where the last string begins
  size_t row_start = 0;  // the first row not yet handed on
  size_t rows_left = 0;  // rows before the image is complete
  size_t width = 0;

  // The entry that the string just written at `place` makes from the last one.
  Entry MadeEntry(size_t place) const {
    if (last == LastString::kPlaced) return Placed(last_place, place - last_place + 1);
    return last == LastString::kLeftOver ? kLeftOverChain : 0;
  }

  // Where the fast loop stops to hand rows on or to make room: at the end of the image's
  // output, unless it has been passed already (codes left over in a sub-block), and before
  // the buffer's end.
  size_t Limit() const {
    const size_t room_limit = buffer_size - kRoundRoom;
    const size_t image_end = row_start + width * rows_left;
    return image_end > out ? std::min(room_limit, image_end) : room_limit;
  }
};

constexpr int kBlockNeeded = -1;  // the codes have used up the sub-block
constexpr int kAtLimit = -2;      // the output has reached Limit()

// Decodes the codes whose strings stand in the output buffer, from the current sub-block,
// until the output reaches Limit(). Returns kAtLimit, kBlockNeeded, or a code that it has
// taken from the input but left for the general steps. The last string is a placed one.
[[gnu::noinline]] int DecodeFast(LzwState& s) {
  // Few enough values to stay in registers: the tables, the sub-block and the output as
  // pointers.
  Entry* const table = s.table.data();
  uint32_t* const links = s.links.data();
  uint8_t* const base = s.buffer.get();
  const uint8_t* in = s.block.data() + s.block_at;
  const uint8_t* const in_end = s.block.data() + s.block_size;
  uint8_t* out = base + s.out;
  uint8_t* last = base + s.last_place;
  uint8_t* const limit = base + s.Limit();
  uint8_t* const buffer_end = base + s.buffer_size;
  uint64_t accumulator = s.accumulator;
  unsigned bits = unsigned(s.bits), code_size = unsigned(s.code_size);
  unsigned mask = unsigned(s.mask), next_free = unsigned(s.next_free);
  unsigned old_code = unsigned(s.old_code);
  int result = kAtLimit;

  // One code whose bits the accumulator holds; false when it is left for the general steps,
  // with `result` set. The new entry is the last string and this one's first character: the
  // bytes from the last string's place up to and including this string's first.
  const auto step = [&]() __attribute__((always_inline)) {
    const unsigned code = unsigned(accumulator) & mask;
    accumulator >>= code_size;
    bits -= code_size;
    if (code < next_free) [[likely]] {
      const Entry entry = table[code];
      const size_t length = Length(entry);
      const uint8_t* const from = base + Place(entry);
      uint64_t first_eight;
      std::memcpy(&first_eight, from, 8);
      if (length - 1 < 8) [[likely]] {
        std::memcpy(out, &first_eight, 8);
      } else {
        if (length == 0 || length + kRoundRoom > size_t(buffer_end - out)) {
          result = int(code);
          return false;
        }
        CopyString(out, from, length);
      }
      if (next_free < kTableEntries) {
        AddToTable(table, links, Placed(size_t(last - base), size_t(out - last) + 1),
                   Links(old_code, unsigned(first_eight)), next_free, mask, code_size);
      }
      last = out;
      out += length;
    } else {
      // The entry being defined: the last string followed by its own first character, which
      // the copy does not see yet (it is this string's first, still to be written).
      const size_t length = size_t(out - last) + 1;
      if (code != next_free || next_free >= kTableEntries ||
          length + kRoundRoom > size_t(buffer_end - out)) {
        result = int(code);
        return false;
      }
      AddToTable(table, links, Placed(size_t(last - base), length), Links(old_code, *last),
                 next_free, mask, code_size);
      CopyString(out, last, length - 1);
      out[length - 1] = *last;
      last = out;
      out += length;
    }
    old_code = code;
    return true;
  };

  // Bits beyond `bits` in the accumulator are 0 or the bits of the bytes from `in` on, so
  // that adding those bytes again changes nothing.
  for (;;) {
    if (out >= limit) break;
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
    // The last bytes of the sub-block; a code that runs on into the next one waits for it.
    while (bits < code_size && in != in_end) {
      accumulator |= uint64_t(*in++) << bits;
      bits += 8;
    }
    if (bits < code_size) {
      result = kBlockNeeded;
      break;
    }
    if (!step()) break;
  }

  s.block_at = size_t(in - s.block.data());
  s.out = size_t(out - base);
  s.last_place = size_t(last - base);
  s.first_character = *last;
  s.accumulator = accumulator;
  s.bits = int(bits);
  s.code_size = int(code_size);
  s.mask = int(mask);
  s.next_free = int(next_free);
  s.old_code = int(old_code);
  return result;
}

// Makes room for at least kFreshRoom more output (and a longest string): the output from
// the rows not yet handed on, and at least the last kKeptOutput bytes, move to the front of
// the other buffer behind the single indices; the strings of entries that began before that
// are gathered between them. Entries the general steps take, and entries not defined, keep
// nothing in the buffer.
void MakeRoom(LzwState& s) {
  const size_t indices = size_t(s.clear_code);
  size_t keep_from = s.out > indices + kKeptOutput ? s.out - kKeptOutput : indices;
  keep_from = std::min({keep_from, s.row_start, s.last_place});
  keep_from = std::max(keep_from, indices);
  const size_t defined = size_t(s.next_free);
  size_t gathered = 0;
  for (size_t code = size_t(s.first_free); code < defined; ++code) {
    const Entry entry = s.table[code];
    if (Length(entry) != 0 && Place(entry) < keep_from) gathered += Length(entry);
  }
  const size_t kept = s.out - keep_from;
  const size_t size = indices + gathered + kept +
                      std::max(kFreshRoom, gathered + kept) + kNeededRoom;
  if (s.spare_size < size) {
    s.spare = std::unique_ptr<uint8_t[]>(new uint8_t[size]);
    s.spare_size = size;
  }
  uint8_t* const buffer = s.spare.get();
  std::memcpy(buffer, s.buffer.get(), indices);
  size_t at = indices;
  const size_t kept_at = indices + gathered;
  for (size_t code = size_t(s.first_free); code < defined; ++code) {
    Entry& entry = s.table[code];
    const size_t length = Length(entry);
    if (length == 0) continue;
    if (Place(entry) < keep_from) {
      std::memcpy(buffer + at, s.buffer.get() + Place(entry), length);
      entry = Placed(at, length);
      at += length;
    } else {
      entry = Placed(Place(entry) - keep_from + kept_at, length);
    }
  }
  std::memcpy(buffer + kept_at, s.buffer.get() + keep_from, kept);
  s.out = s.out - keep_from + kept_at;
  s.last_place = s.last_place - keep_from + kept_at;
  s.row_start = s.row_start - keep_from + kept_at;
  std::swap(s.buffer, s.spare);
  std::swap(s.buffer_size, s.spare_size);
}

}  // namespace

GifDecodeEnd DecodeGifImage(GifDataSource& source, GifRowSink& sink,
                            const GifImageLayout& layout, int minimum_code_size,
                            GifDecodeWay way) {
  // Default-initialised: the stack and the sub-block buffer are written before they are read.
  const std::unique_ptr<LzwState> state(new LzwState);
  LzwState& s = *state;

  const size_t width = size_t(std::max(layout.width, 1));
  s.width = width;
  // An image of height 0 is complete after its first row, which does not go out.
  s.rows_left = size_t(std::max(layout.height, 1));
  int current_row = layout.top;
  const int bottom = layout.top + layout.height;
  int pass = 0, row_step = 8;

  s.clear_code = 1 << minimum_code_size;
  s.end_code = s.clear_code + 1;
  s.first_free = s.clear_code + 2;
  const int initial_code_size = minimum_code_size + 1;
  const int initial_mask = (1 << initial_code_size) - 1;
  s.next_free = s.first_free;
  s.code_size = initial_code_size;
  s.mask = initial_mask;

  // The single indices (of which a byte is written, past 255 too) stand in front of the
  // output, one byte each. The first buffer holds the whole image where it is small.
  const size_t indices = size_t(s.clear_code);
  s.buffer_size = indices + std::min(kFreshRoom, width * s.rows_left) + kNeededRoom;
  s.buffer = std::unique_ptr<uint8_t[]>(new uint8_t[s.buffer_size]);
  for (size_t index = 0; index < indices; ++index) {
    s.buffer[index] = uint8_t(index);
    s.table[index] = Placed(index, 1);
    s.links[index] = Links(0, unsigned(index));
  }
  s.out = s.last_place = s.row_start = indices;

  // The finished rows go out, each to its row: the next one down, or the next of the
  // interlaced pass (rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...). A pass
  // that would start at or below the bottom has no rows and is skipped; the image is complete
  // after its last row. No row outside the image goes out, whatever codes are left over.
  // Returns true when the image is complete.
  const auto hand_on_rows = [&]() {
    while (s.rows_left > 0 && s.out - s.row_start >= width) {
      if (current_row < bottom) {
        sink.PutRow(std::span(s.buffer.get() + s.row_start, width), current_row);
      }
      s.row_start += width;
      --s.rows_left;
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
      } else {
        ++current_row;
      }
    }
    return s.rows_left == 0;
  };

  // The next sub-block, after the finished rows have gone out. False when the image is
  // complete (nothing more is read) or the data has ended.
  const auto next_block = [&]() {
    if (hand_on_rows()) return false;
    s.block_size = source.NextDataBlock(s.block);
    s.block_at = 0;
    return s.block_size != 0;
  };

  // The next code; kNoCode when the sub-blocks end first, or the image is complete.
  constexpr int kNoCode = -3;
  const auto get_code = [&]() -> int {
    while (s.bits < s.code_size) {
      if (s.block_at == s.block_size && !next_block()) return kNoCode;
      s.accumulator |= uint64_t(s.block[s.block_at++]) << s.bits;
      s.bits += 8;
    }
    const int code = int(s.accumulator & uint64_t(s.mask));
    s.accumulator >>= s.code_size;
    s.bits -= s.code_size;
    return code;
  };
  // How the decoding ends once it stops: complete when every row has gone out.
  const auto end = [&](GifDecodeEnd why) {
    return hand_on_rows() ? GifDecodeEnd::kComplete : why;
  };

  for (;;) {
    if (s.buffer_size - s.out < kNeededRoom) MakeRoom(s);
    int code;
    if (way == GifDecodeWay::kCopies && s.last == LastString::kPlaced) {
      code = DecodeFast(s);
      if (code == kAtLimit) {
        if (hand_on_rows()) return GifDecodeEnd::kComplete;
        continue;
      }
      if (code == kBlockNeeded) {
        // A code that needs bits the data does not hold ends it.
        if (!next_block()) return end(GifDecodeEnd::kDataEnded);
        continue;
      }
      // The rows that are done before a code left for the general steps: the image may be
      // complete already.
      if (hand_on_rows()) return GifDecodeEnd::kComplete;
    } else {
      code = get_code();
      if (code == kNoCode) return end(GifDecodeEnd::kDataEnded);
    }
    if (code == s.end_code) return end(GifDecodeEnd::kEndCode);
    // The fast loop may have left less.
    if (s.buffer_size - s.out < kNeededRoom) MakeRoom(s);

    if (code == s.clear_code) {
      s.next_free = s.first_free;
      s.code_size = initial_code_size;
      s.mask = initial_mask;
      code = get_code();
      if (code == kNoCode) return end(GifDecodeEnd::kDataEnded);
      // Its byte is written as it is; an entry left over from before the clear code keeps
      // its chain for the general steps.
      s.old_code = s.first_character = code;
      s.last = code >= s.first_free ? LastString::kLeftOver : LastString::kPlaced;
      s.last_place = s.out;
      s.buffer[s.out++] = uint8_t(code);
      if (code == s.end_code) return end(GifDecodeEnd::kEndCode);  // read just after a clear
      if (hand_on_rows()) return GifDecodeEnd::kComplete;
      continue;
    }

    if (code > s.next_free) return end(GifDecodeEnd::kUndefinedCode);
    int current = code;
    size_t depth = 0;
    if (code == s.next_free) {  // the entry being defined: the last string and its first
      current = s.old_code;
      s.stack[depth++] = uint16_t(s.first_character);
    }
    while (current >= s.first_free) {
      if (depth == kTableEntries) return end(GifDecodeEnd::kChainTooLong);
      const uint32_t links = s.links[size_t(current)];
      s.stack[depth++] = uint16_t(links >> 16);
      current = int(links & 0xFFFF);
    }
    s.first_character = current;
    const size_t place = s.out;
    s.buffer[s.out++] = uint8_t(current);
    while (depth > 0) s.buffer[s.out++] = uint8_t(s.stack[--depth]);
    if (s.next_free < kTableEntries) {
      AddToTable(s.table.data(), s.links.data(), s.MadeEntry(place),
                 Links(unsigned(s.old_code), unsigned(s.first_character)), s.next_free, s.mask,
                 s.code_size);
    }
    // The string just written is the code's own, unless its chain runs through entries
    // left over from before a clear code.
    s.last = (s.table[size_t(code)] & kLeftOverChain) != 0 ? LastString::kLeftOver
                                                           : LastString::kPlaced;
    s.last_place = place;
    s.old_code = code;
    if (hand_on_rows()) return GifDecodeEnd::kComplete;
  }
}

}  // namespace vorn
