// The x86 lanes of memory_moves.h, one file per instruction set: memory_moves_sse2.cpp
// (every x86-64 processor: SSE2 and the string store), memory_moves_ssse3.cpp,
// memory_moves_avx2.cpp and memory_moves_avx512.cpp; memory_moves.cpp chooses among them.
// Each routine is compiled for its set by its target attribute, not by its file's flags, so
// that the inline code of the headers it includes is the same in every file (a copy built for
// a wider set could otherwise be the one the linker keeps for all). The steps that a wider
// set's lanes inline from a narrower one's are defined here.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORN_X86_LANES 1
#include <immintrin.h>

namespace vorn::pc {

// SSE2, and the string store (memory_moves_sse2.cpp).

inline constexpr size_t kStringStoreWords = 2048;  // 8 KB

// The bytes of the largest fill that stays in the level 2 cache: half of it, leaving
// the rest to what the program reads; 128 KB where the C library does not know the cache.
size_t CachedFillBytes();

void CopyBytesSse2(uint8_t* to, const uint8_t* from, size_t count);
void CopyWordsMaskedSse2(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask);
void CopyPlanesToWordsSse2(uint8_t* to, const uint8_t* red, const uint8_t* green,
                           const uint8_t* blue, size_t count);
template <int kGreenBits>  // 5 or 6
void CopyHighColourToWordsSse2(uint8_t* to, const uint8_t* from, size_t count);
void CopyIndicesToWordsByEight(uint8_t* to, const uint8_t* from, size_t count,
                               const uint32_t* table);
void FillWordsSse2(uint8_t* to, uint32_t word, size_t words);
void FillWordRowsSse2(uint8_t* to, size_t pitch, uint32_t word, size_t words, size_t rows);
void FillWordRowsString(uint8_t* to, size_t pitch, uint32_t word, size_t words, size_t rows);

// SSSE3 (memory_moves_ssse3.cpp).

__attribute__((target("ssse3"))) void CopyTriplesToWordsSsse3(uint8_t* to, const uint8_t* from,
                                                              size_t count);

// AVX2 (memory_moves_avx2.cpp).

__attribute__((target("avx2"))) void CopyBytesAvx2(uint8_t* to, const uint8_t* from,
                                                   size_t count);
__attribute__((target("avx2"))) void CopyWordsMaskedAvx2(uint8_t* to, const uint8_t* from,
                                                         size_t words, uint32_t mask);
__attribute__((target("avx2"))) void CopyTriplesToWordsAvx2(uint8_t* to, const uint8_t* from,
                                                            size_t count);
__attribute__((target("avx2"))) void CopyTriplesToWordRowsAvx2(uint8_t* to, std::ptrdiff_t to_step,
                                                               const uint8_t* from,
                                                               std::ptrdiff_t from_step,
                                                               size_t count, size_t rows);
__attribute__((target("avx2"))) void FillWordRowsAvx2(uint8_t* to, size_t pitch, uint32_t word,
                                                      size_t words, size_t rows);

// AVX-512 F, BW and VBMI (memory_moves_avx512.cpp).

template <int kGreenBits>  // 5 or 6
__attribute__((target("avx512f,avx512bw"))) void CopyHighColourToWordsAvx512(
    uint8_t* to, const uint8_t* from, size_t count);
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void CopyIndicesToWordsAvx512(
    uint8_t* to, const uint8_t* from, size_t count, const uint32_t* table);
__attribute__((target("avx512f"))) void FillWordRowsAvx512(uint8_t* to, size_t pitch,
                                                           uint32_t word, size_t words,
                                                           size_t rows);

// The steps that the wider lanes share: the SSSE3 four groups, which the AVX2 triples start
// with, and the AVX2 fill, which the AVX-512 one takes for short runs.

// Four groups per shuffle: bytes 0-2, 3-5, 6-8, 9-11 of a 16-byte load spread to the four
// words, a 0 byte (index with the top bit set) after each. The loads read 4 bytes beyond the
// 12 they use, so the loop stops while 16 bytes remain and the last groups go the plain way.
__attribute__((target("ssse3"), always_inline)) inline void CopyFourTriplesToWords(
    uint8_t* to, const uint8_t* from) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(v, spread));
}

// The bytes from `to` to the next `alignment`-byte boundary (a power of two).
inline size_t BytesToBoundary(const uint8_t* to, size_t alignment) {
  return (alignment - (reinterpret_cast<uintptr_t>(to) & (alignment - 1))) & (alignment - 1);
}

// The pattern word as stores starting `head` bytes after a run's start see it: they start a
// few bytes into a word unless `head` is a whole number of words, so the pattern is turned by
// that many bytes.
inline uint32_t TurnedWord(uint32_t word, size_t head) {
  const unsigned turn = unsigned(head & 3) * 8;
  return turn == 0 ? word : (word >> turn) | (word << (32 - turn));
}

// 32-byte stores: the first 32 bytes as they fall, then stores on 32-byte boundaries, which
// never cross a cache line, and the last 32 bytes ending the run (both may overlap the aligned
// ones), whose word is the turned pattern.
__attribute__((target("avx2"), always_inline)) inline void FillWordsAvx2(uint8_t* to,
                                                                        uint32_t word,
                                                                        size_t words) {
  if (words < 16) return FillWordsSse2(to, word, words);
  const size_t bytes = 4 * words;
  const __m256i v = _mm256_set1_epi32(int(word));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
  const size_t head = BytesToBoundary(to, 32);
  const __m256i turned = _mm256_set1_epi32(int(TurnedWord(word, head)));
  size_t i = head;
  for (; i + 128 <= bytes; i += 128) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(to + i), turned);
    _mm256_store_si256(reinterpret_cast<__m256i*>(to + i + 32), turned);
    _mm256_store_si256(reinterpret_cast<__m256i*>(to + i + 64), turned);
    _mm256_store_si256(reinterpret_cast<__m256i*>(to + i + 96), turned);
  }
  for (; i + 32 <= bytes; i += 32) _mm256_store_si256(reinterpret_cast<__m256i*>(to + i), turned);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + bytes - 32), v);
}

}  // namespace vorn::pc

#endif  // VORN_X86_LANES
