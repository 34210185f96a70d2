// The AVX2 lanes of memory_moves.h: 32-byte copies, masks and fills, and the triples spread
// eight at a time (the row fill, FillWordsAvx2, is in memory_moves_x86.h, as the AVX-512
// lanes take it for short runs).
#include "platform/memory_moves_x86.h"

#if VORN_X86_LANES

#include "platform/memory_moves_plain.h"

namespace vorn::pc {

__attribute__((target("avx2"))) void CopyBytesAvx2(uint8_t* to, const uint8_t* from,
                                                   size_t count) {
  if (count < 32) return CopyBytesSse2(to, from, count);
  size_t i = 0;
  for (; i + 128 <= count; i += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 96));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 32), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 64), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 96), d);
  }
  for (; i + 32 <= count; i += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
  }
  if (i < count) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + count - 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + count - 32)));
  }
}

__attribute__((target("avx2"))) void CopyWordsMaskedAvx2(uint8_t* to, const uint8_t* from,
                                                         size_t words, uint32_t mask) {
  const __m256i m = _mm256_set1_epi32(int(mask));
  size_t i = 0;
  for (; i + 16 <= words; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i), _mm256_and_si256(a, m));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i + 32), _mm256_and_si256(b, m));
  }
  CopyWordsMaskedSse2(to + 4 * i, from + 4 * i, words - i, mask);
}

// Groups 0-3 from bytes 4-15 of the 32 at `at`, groups 4-7 from bytes 16-27: see below.
__attribute__((target("avx2"), always_inline)) inline __m256i SpreadEightTriples(
    const uint8_t* at, __m256i spread) {
  return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), spread);
}

// Eight groups per shuffle, read by one 32-byte load that starts 4 bytes before them: groups
// 0-3 are then bytes 4-15 of its low half and groups 4-7 bytes 0-11 of its high half, so each
// half is spread by its own shuffle with no move across the halves. The first four groups
// go through a 16-byte shuffle (the load may not start before the run), then three loads a
// step, then one; the last groups go the SSSE3 way. Against the loop of one move across
// the halves and one shuffle a load, by turns on 640x480 rows (an AMD Zen): 0.82-0.95 of its
// time.
__attribute__((target("avx2"))) void CopyTriplesToWordsAvx2(uint8_t* to, const uint8_t* from,
                                                            size_t count) {
  if (3 * count < 32) return CopyTriplesToWordsSsse3(to, from, count);
  CopyFourTriplesToWords(to, from);
  const __m256i spread = _mm256_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  size_t i = 4;
  for (; 3 * i + 28 + 48 <= 3 * count; i += 24) {
    const __m256i a = SpreadEightTriples(from + 3 * i - 4, spread);
    const __m256i b = SpreadEightTriples(from + 3 * i + 20, spread);
    const __m256i c = SpreadEightTriples(from + 3 * i + 44, spread);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i + 32), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i + 64), c);
  }
  for (; 3 * i + 28 <= 3 * count; i += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i),
                        SpreadEightTriples(from + 3 * i - 4, spread));
  }
  CopyTriplesToWordsSsse3(to + 4 * i, from + 3 * i, count - i);
}

// The rows of CopyTriplesToWordRows in AVX2 lanes, each row's loop inlined here.
__attribute__((target("avx2"))) void CopyTriplesToWordRowsAvx2(uint8_t* to, std::ptrdiff_t to_step,
                                                               const uint8_t* from,
                                                               std::ptrdiff_t from_step,
                                                               size_t count, size_t rows) {
  for (size_t r = 0; r < rows; ++r) {
    CopyTriplesToWordsAvx2(to + std::ptrdiff_t(r) * to_step, from + std::ptrdiff_t(r) * from_step,
                           count);
  }
}

// The rows in one loop, the row's fill inlined in it: a box's rows of a few KB each pay for
// no call and no choice of stores of their own.
__attribute__((target("avx2"))) void FillWordRowsAvx2(uint8_t* to, size_t pitch, uint32_t word,
                                                      size_t words, size_t rows) {
  for (size_t row = 0; row < rows; ++row, to += pitch) FillWordsAvx2(to, word, words);
}

}  // namespace vorn::pc

#endif  // VORN_X86_LANES
