// The LZW decoder's two ways to the same indices: strings copied from where the output holds
// them already, and the general steps (prefix chain and output stack) for every code. Streams of
// random codes at every minimum code size drive both; they hold clear codes at random places,
// codes of the entry being defined, full tables that keep 12-bit codes, and, after a clear
// code, codes of entries left over from before it (whose chains change as the entries are
// made again), ending in an end code, an undefined code or the end of the data.
#include "import/gif_lzw.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// The sub-blocks of a byte stream, of random sizes, then the size-0 block.
class Blocks final : public GifDataSource {
 public:
  Blocks(std::vector<uint8_t> bytes, uint32_t seed) : bytes_(std::move(bytes)), random_(seed) {}
  size_t NextDataBlock(std::span<uint8_t, 255> block) override {
    const size_t size = std::min(bytes_.size() - at_, size_t(random_() % 255 + 1));
    std::copy_n(bytes_.begin() + long(at_), size, block.begin());
    at_ += size;
    ++blocks_read_;
    return size;
  }
  size_t BlocksRead() const { return blocks_read_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0, blocks_read_ = 0;
  std::mt19937 random_;
};

struct Rows final : public GifRowSink {
  std::vector<std::pair<int, std::vector<uint8_t>>> rows;
  void PutRow(std::span<const uint8_t> indices, int row) override {
    rows.emplace_back(row, std::vector<uint8_t>(indices.begin(), indices.end()));
  }
};

// A stream of codes that keeps in step with the decoder's code size. Some streams clear
// often, some now and then, some never: their tables fill up and keep 12-bit codes. After a
// clear code comes an index, or now and then (`any_after_clear`) any code at all.
std::vector<uint8_t> RandomStream(int minimum_code_size, size_t codes, std::mt19937& random,
                                  unsigned clear_per_mille, bool any_after_clear = true) {
  const int clear = 1 << minimum_code_size, end = clear + 1, first_free = clear + 2;
  const int initial_size = minimum_code_size + 1;
  int next_free = first_free, size = initial_size;
  bool after_clear = false;
  std::vector<uint8_t> out;
  uint64_t accumulator = 0;
  int bits = 0;
  auto put = [&](int code) {
    accumulator |= uint64_t(code) << bits;
    for (bits += size; bits >= 8; bits -= 8, accumulator >>= 8) out.push_back(uint8_t(accumulator));
  };
  auto pick = [&](int below) { return int(random() % unsigned(below)); };
  for (size_t i = 0; i < codes; ++i) {
    int code;
    const unsigned roll = random() % 1000;
    if (roll < clear_per_mille) {
      code = clear;
    } else if (after_clear) {
      // Mostly an index; now and then any code at all, stale entries of the table included.
      code = any_after_clear && roll % 4 == 0 ? pick(1 << size) : pick(clear);
    } else if (roll < 350) {
      code = pick(clear);
    } else if (roll < 900 || next_free == first_free) {
      code = next_free > first_free ? first_free + pick(next_free - first_free) : pick(clear);
    } else {
      code = std::min(next_free, (1 << size) - 1);  // the entry being defined
    }
    put(code);
    if (code == clear) {
      next_free = first_free;
      size = initial_size;
      after_clear = true;
      continue;
    }
    if (after_clear) {
      after_clear = false;
      if (code == end) break;
      continue;
    }
    if (code == end || code > next_free) break;
    if (next_free < 4096) {
      ++next_free;
      if (next_free > (1 << size) - 1 && size < 12) ++size;
    }
  }
  if (random() % 4 != 0) put(end);  // else the data ends while codes are still needed
  if (bits > 0) out.push_back(uint8_t(accumulator));
  return out;
}

// Decodes the stream both ways and compares how they end, how far they read and the rows.
void ExpectBothWaysAlike(const std::vector<uint8_t>& bytes, const GifImageLayout& layout,
                         int minimum_code_size, uint32_t blocks_seed, const std::string& what) {
  Rows copies, general;
  Blocks copies_input(bytes, blocks_seed), general_input(bytes, blocks_seed);
  const GifDecodeEnd copies_end =
      DecodeGifImage(copies_input, copies, layout, minimum_code_size, GifDecodeWay::kCopies);
  const GifDecodeEnd general_end = DecodeGifImage(general_input, general, layout,
                                                  minimum_code_size, GifDecodeWay::kGeneralSteps);
  ASSERT_EQ(int(copies_end), int(general_end)) << what;
  // Both read the sub-blocks as far as the codes need them and no further: the reader goes
  // on from where the data stopped.
  ASSERT_EQ(copies_input.BlocksRead(), general_input.BlocksRead()) << what;
  ASSERT_EQ(copies.rows.size(), general.rows.size()) << what;
  for (size_t r = 0; r < copies.rows.size(); ++r) {
    ASSERT_EQ(copies.rows[r], general.rows[r]) << what << ", row " << r;
  }
}

TEST(GifLzwTest, CopiesGiveTheIndicesOfTheGeneralSteps) {
  std::mt19937 random(20240611);
  const int widths[] = {1, 2, 3, 7, 8, 9, 16, 61, 640};
  for (int stream = 0; stream < 600; ++stream) {
    const int minimum_code_size = 1 + stream % 11;
    GifImageLayout layout;
    layout.width = widths[size_t(stream) % std::size(widths)];
    layout.top = stream % 5;
    layout.height = int(random() % 2 ? random() % 200 + 1 : 400000 / layout.width);
    layout.interlaced = stream % 3 == 0;
    const unsigned clear_per_mille = std::array<unsigned, 3>{0, 2, 20}[random() % 3];
    const std::vector<uint8_t> bytes =
        RandomStream(minimum_code_size, random() % 20000, random, clear_per_mille);
    ExpectBothWaysAlike(bytes, layout, minimum_code_size, random(),
                        "stream " + std::to_string(stream) + ", minimum code size " +
                            std::to_string(minimum_code_size) + ", width " +
                            std::to_string(layout.width));
  }
}

// Images of megabytes of output: the decoder moves its output along many times, while the
// entries of a table kept full, or cleared now and then, still hold strings from long before.
TEST(GifLzwTest, CopiesHoldAcrossLongOutput) {
  std::mt19937 random(20261227);
  struct Case {
    int minimum_code_size, width;
    unsigned clear_per_mille;
  };
  for (const Case& c : {Case{8, 2048, 0}, Case{2, 640, 0}, Case{8, 999, 1}, Case{5, 4096, 0}}) {
    GifImageLayout layout;
    layout.width = c.width;
    layout.height = 4'000'000 / c.width;
    layout.interlaced = c.width == 999;
    const std::vector<uint8_t> bytes =
        RandomStream(c.minimum_code_size, 600'000, random, c.clear_per_mille, false);
    ExpectBothWaysAlike(bytes, layout, c.minimum_code_size, random(),
                        "width " + std::to_string(c.width));
  }
}

}  // namespace

}  // namespace vorn
