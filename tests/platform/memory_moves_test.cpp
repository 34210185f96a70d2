// The copies and fills in every kind of lanes this processor has, against the plain loops:
// every length up to a few lane widths past each unrolled step, long runs on both sides of
// the string store's threshold, at every alignment, and never a byte beyond the run.
#include "platform/memory_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vorn::pc {

namespace {

constexpr uint8_t kGuard = 0xC5;

// The kinds of lanes up to the widest this processor has, and WebAssembly's where built.
std::vector<Lanes> LanesHere() {
  std::vector<Lanes> out{Lanes::kPlain};
  if (kBestLanes >= Lanes::kSse2) out.push_back(Lanes::kSse2);
  if (kBestLanes >= Lanes::kSsse3) out.push_back(Lanes::kSsse3);
  if (kBestLanes >= Lanes::kAvx2) out.push_back(Lanes::kAvx2);
  if (kBestLanes >= Lanes::kAvx512) out.push_back(Lanes::kAvx512);
  if (LanesAvailable(Lanes::kSimd128)) out.push_back(Lanes::kSimd128);
  return out;
}

std::string Name(Lanes lanes) {
  switch (lanes) {
    case Lanes::kAvx512: return "AVX-512";
    case Lanes::kAvx2: return "AVX2";
    case Lanes::kSse2: return "SSE2";
    case Lanes::kSsse3: return "SSSE3";
    case Lanes::kSimd128: return "SIMD128";
    default: return "plain";
  }
}

// Lengths in bytes: all up to 300, then long ones around 8 KB and a 64 KB window.
std::vector<size_t> Lengths() {
  std::vector<size_t> out;
  for (size_t n = 0; n <= 300; ++n) out.push_back(n);
  for (size_t n : {8188u, 8192u, 8196u, 9001u, 65536u}) out.push_back(n);
  return out;
}

std::vector<uint8_t> Source(size_t n) {
  std::vector<uint8_t> from(n + 64);
  for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i * 29 + (i >> 8) + 1);
  return from;
}

TEST(MemoryMovesTest, CopyBytesMovesExactlyTheRun) {
  const std::vector<uint8_t> from = Source(65536);
  for (Lanes lanes : LanesHere()) {
    for (size_t n : Lengths()) {
      for (size_t align : {0u, 1u, 3u, 13u}) {
        std::vector<uint8_t> to(n + 64, kGuard);
        CopyBytes(to.data() + align, from.data() + 7, n, lanes);
        const std::string what = Name(lanes) + " " + std::to_string(n) + " at " +
                                 std::to_string(align);
        ASSERT_EQ(std::memcmp(to.data() + align, from.data() + 7, n), 0) << what;
        for (size_t i = 0; i < to.size(); ++i) {
          if (i < align || i >= align + n) {
            ASSERT_EQ(to[i], kGuard) << what << " byte " << i;
          }
        }
      }
    }
  }
}

TEST(MemoryMovesTest, MaskedWordsKeepTheMaskedBytesOfEveryWord) {
  const std::vector<uint8_t> from = Source(65536);
  const uint8_t keep[4] = {0xFF, 0xFF, 0xFF, 0x00};
  uint32_t mask;
  std::memcpy(&mask, keep, 4);
  for (Lanes lanes : LanesHere()) {
    for (size_t n : Lengths()) {
      const size_t words = n / 4;
      for (size_t align : {0u, 2u}) {
        std::vector<uint8_t> to(4 * words + 64, kGuard);
        CopyWordsMasked(to.data() + align, from.data() + 5, words, mask, lanes);
        for (size_t i = 0; i < to.size(); ++i) {
          const bool inside = i >= align && i < align + 4 * words;
          const uint8_t expected =
              !inside ? kGuard : (i - align) % 4 == 3 ? 0 : from[5 + i - align];
          ASSERT_EQ(to[i], expected) << Name(lanes) << " " << words << " words, byte " << i;
        }
      }
    }
  }
}

TEST(MemoryMovesTest, TriplesBecomeWordsWithAZeroFourthByte) {
  const std::vector<uint8_t> from = Source(65536);
  for (Lanes lanes : LanesHere()) {
    for (size_t n : Lengths()) {
      const size_t count = n / 3;
      // The source ends right after the last group, so a lane that read past it would be
      // caught by the sanitizers.
      const std::vector<uint8_t> source(from.begin() + 1, from.begin() + 1 + 3 * count);
      std::vector<uint8_t> to(4 * count + 64, kGuard);
      CopyTriplesToWords(to.data() + 3, source.data(), count, lanes);
      for (size_t i = 0; i < to.size(); ++i) {
        const bool inside = i >= 3 && i < 3 + 4 * count;
        const size_t k = i - 3;
        const uint8_t expected = !inside ? kGuard : k % 4 == 3 ? 0 : source[k / 4 * 3 + k % 4];
        ASSERT_EQ(to[i], expected) << Name(lanes) << " " << count << " groups, byte " << i;
      }
    }
  }
}

// Rows stored bottom up (a negative source step) into rows with gaps between them: each row
// as the plain loop converts it alone, the gaps untouched.
TEST(MemoryMovesTest, RowsOfTriplesBecomeRowsOfWords) {
  const std::vector<uint8_t> from = Source(65536);
  for (Lanes lanes : LanesHere()) {
    for (size_t count : {0u, 1u, 7u, 8u, 10u, 11u, 12u, 33u, 320u, 641u}) {
      for (size_t rows : {1u, 2u, 5u}) {
        const std::ptrdiff_t from_step = std::ptrdiff_t(3 * count + 5);
        const std::ptrdiff_t to_step = std::ptrdiff_t(4 * count + 12);
        const uint8_t* last = from.data() + 1 + size_t(from_step) * (rows - 1);
        std::vector<uint8_t> to(size_t(to_step) * rows + 64, kGuard);
        std::vector<uint8_t> expected = to;
        for (size_t r = 0; r < rows; ++r) {
          CopyTriplesToWords(expected.data() + 2 + r * size_t(to_step),
                             last - r * size_t(from_step), count, Lanes::kPlain);
        }
        CopyTriplesToWordRows(to.data() + 2, to_step, last, -from_step, count, rows, lanes);
        ASSERT_EQ(to, expected) << Name(lanes) << " " << rows << " rows of " << count;
      }
    }
  }
}

TEST(MemoryMovesTest, PlanesBecomeWordsOfBlueGreenRedAndZero) {
  const std::vector<uint8_t> from = Source(3 * 65536);
  for (Lanes lanes : LanesHere()) {
    for (size_t count : Lengths()) {
      const uint8_t* red = from.data() + 1;
      const uint8_t* green = red + count;
      const uint8_t* blue = green + count;
      std::vector<uint8_t> to(4 * count + 64, kGuard);
      CopyPlanesToWords(to.data() + 5, red, green, blue, count, lanes);
      for (size_t i = 0; i < to.size(); ++i) {
        const bool inside = i >= 5 && i < 5 + 4 * count;
        const size_t k = i - 5;
        const uint8_t expected = !inside     ? kGuard
                                 : k % 4 == 0 ? blue[k / 4]
                                 : k % 4 == 1 ? green[k / 4]
                                 : k % 4 == 2 ? red[k / 4]
                                              : 0;
        ASSERT_EQ(to[i], expected) << Name(lanes) << " " << count << " pixels, byte " << i;
      }
    }
  }
}

// Every index of the table, at every place in a run, against the plain loop.
TEST(MemoryMovesTest, IndicesBecomeTheWordsOfTheirTableEntries) {
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; ++i) table[i] = (i * 2654435761u) ^ (i << 24);
  for (Lanes lanes : LanesHere()) {
    for (size_t n : Lengths()) {
      const std::vector<uint8_t> from = Source(n);
      for (size_t align : {0u, 1u, 3u}) {
        std::vector<uint8_t> to(4 * n + 64, kGuard), plain(4 * n + 64, kGuard);
        CopyIndicesToWords(to.data() + align, from.data() + align, n, table, lanes);
        CopyIndicesToWords(plain.data() + align, from.data() + align, n, table, Lanes::kPlain);
        ASSERT_EQ(to, plain) << Name(lanes) << " " << n << " indices, alignment " << align;
      }
    }
  }
}

// Every 16-bit value at both green widths, then runs of every length at odd places, against
// the documented widening and against the plain loop.
TEST(MemoryMovesTest, HighColourWordsWidenEveryChannel) {
  std::vector<uint8_t> all(2 * 65536);
  for (size_t v = 0; v < 65536; ++v) {
    all[2 * v] = uint8_t(v);
    all[2 * v + 1] = uint8_t(v >> 8);
  }
  auto w5 = [](uint32_t c) { return (c << 3) | (c >> 2); };
  auto w6 = [](uint32_t g) { return (g << 2) | (g >> 4); };
  for (Lanes lanes : LanesHere()) {
    for (int green_bits : {5, 6}) {
      std::vector<uint32_t> words(65536);
      CopyHighColourToWords(reinterpret_cast<uint8_t*>(words.data()), all.data(), 65536,
                            green_bits, lanes);
      for (uint32_t v = 0; v < 65536; ++v) {
        const uint32_t want = green_bits == 6
            ? w5(v >> 11) << 16 | w6((v >> 5) & 63) << 8 | w5(v & 31)
            : w5((v >> 10) & 31) << 16 | w5((v >> 5) & 31) << 8 | w5(v & 31);
        ASSERT_EQ(words[v], want) << Name(lanes) << " green " << green_bits << " value " << v;
      }
      for (size_t n : Lengths()) {
        const std::vector<uint8_t> from = Source(2 * n);
        std::vector<uint8_t> to(4 * n + 64, kGuard), plain(4 * n + 64, kGuard);
        CopyHighColourToWords(to.data() + 1, from.data() + 1, n, green_bits, lanes);
        CopyHighColourToWords(plain.data() + 1, from.data() + 1, n, green_bits, Lanes::kPlain);
        ASSERT_EQ(to, plain) << Name(lanes) << " green " << green_bits << ", " << n << " words";
      }
    }
  }
}

TEST(MemoryMovesTest, FilledWordsRepeatTheirBytes) {
  const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x80};
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  for (Lanes lanes : LanesHere()) {
    std::vector<size_t> lengths = Lengths();
    lengths.push_back(2400);  // a row of 600 pixels of 4 bytes
    for (size_t n : lengths) {
      const size_t words = n / 4;
      // Every place in a 32-byte lane and its cache line, as the run's start.
      for (size_t align = 0; align < 66; align += align < 34 ? 1 : 31) {
        std::vector<uint8_t> to(4 * words + 128, kGuard);
        FillWords(to.data() + align, word, words, lanes);
        for (size_t i = 0; i < to.size(); ++i) {
          const bool inside = i >= align && i < align + 4 * words;
          ASSERT_EQ(to[i], inside ? bytes[(i - align) % 4] : kGuard)
              << Name(lanes) << " " << words << " words, byte " << i;
        }
      }
    }
  }
}

// Rows of a box: each run as FillWords leaves it and the gaps between them untouched, for
// fills that stay in the cache and fills past it (where runs of 8 KB and more take the string
// store), at every start in a cache line.
TEST(MemoryMovesTest, FilledRowsAreRunsOfTheWordWithTheGapsKept) {
  const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x80};
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  struct Case {
    size_t words, pitch, rows;
  };
  const Case cases[] = {{0, 8, 3},       {1, 12, 4},      {15, 64, 5},     {16, 66, 3},
                        {600, 2560, 4},  {2047, 8196, 3}, {2048, 8200, 3}, {2300, 9216, 2}};
  for (Lanes lanes : LanesHere()) {
    for (const Case& c : cases) {
      for (size_t extent : {size_t(0), size_t(64) << 20}) {
        for (size_t align = 0; align < 66; align += align < 34 ? 1 : 31) {
          std::vector<uint8_t> to(c.pitch * c.rows + 128, kGuard);
          FillWordRows(to.data() + align, c.pitch, word, c.words, c.rows, extent, lanes);
          for (size_t i = 0; i < to.size(); ++i) {
            const size_t at = i - align;
            const bool inside =
                i >= align && at < c.pitch * c.rows && at % c.pitch < 4 * c.words;
            ASSERT_EQ(to[i], inside ? bytes[at % c.pitch % 4] : kGuard)
                << Name(lanes) << " " << c.rows << " rows of " << c.words << " words, extent "
                << extent << ", byte " << i;
          }
        }
      }
    }
  }
}

}  // namespace

}  // namespace vorn::pc
