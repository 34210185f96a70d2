// Copies and fills in the widest lanes the processor has.
//
// Measured on the machines we build on: for rows of a few KB, 32-byte AVX2 loads and stores
// copy about a fifth faster than the C library's memcpy, which spends the difference choosing
// its strategy; for fills longer than 8 KB the string store (rep stosd) beats vector stores by
// a third, while below that its start-up time loses to them. Fills that stay in the level 2
// cache (up to half of it) are the exception: there 32-byte stores beat the string store by a
// sixth to a quarter (an AMD Zen 4 on pages of 256 KB and 512 KB), as the string store's
// gain, writing the lines it misses without reading them first, is nothing on lines the
// cache holds.
#include "platform/memory_moves.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORN_X86_LANES 1
#include <immintrin.h>
#include <unistd.h>
#endif
#include "platform/memory_moves_simd128.h"  // VORN_SIMD128_LANES: WebAssembly's lanes

namespace vorn::pc {
namespace {

void CopyWordsMaskedPlain(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask) {
  for (size_t i = 0; i < words; ++i) {
    uint32_t v;
    std::memcpy(&v, from + 4 * i, 4);
    v &= mask;
    std::memcpy(to + 4 * i, &v, 4);
  }
}

void CopyTriplesToWordsPlain(uint8_t* to, const uint8_t* from, size_t count) {
  for (size_t i = 0; i < count; ++i, from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 0;
  }
}

void CopyPlanesToWordsPlain(uint8_t* to, const uint8_t* red, const uint8_t* green,
                            const uint8_t* blue, size_t count) {
  for (size_t i = 0; i < count; ++i, to += 4) {
    to[0] = blue[i];
    to[1] = green[i];
    to[2] = red[i];
    to[3] = 0;
  }
}

void CopyIndicesToWordsPlain(uint8_t* to, const uint8_t* from, size_t count,
                             const uint32_t* table) {
  for (size_t i = 0; i < count; ++i) std::memcpy(to + 4 * i, &table[from[i]], 4);
}

template <int kGreenBits>
void CopyHighColourToWordsPlain(uint8_t* to, const uint8_t* from, size_t count) {
  constexpr int kRedShift = 5 + kGreenBits;
  constexpr uint32_t kGreenMask = (1u << kGreenBits) - 1;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = uint32_t(from[2 * i]) | uint32_t(from[2 * i + 1]) << 8;
    const uint32_t r = (v >> kRedShift) & 31, g = (v >> 5) & kGreenMask, b = v & 31;
    const uint32_t g8 = (g << (8 - kGreenBits)) | (g >> (2 * kGreenBits - 8));
    const uint32_t word = ((r << 3) | (r >> 2)) << 16 | g8 << 8 | (b << 3) | (b >> 2);
    std::memcpy(to + 4 * i, &word, 4);
  }
}

void FillWordsPlain(uint8_t* to, uint32_t word, size_t words) {
  for (size_t i = 0; i < words; ++i) std::memcpy(to + 4 * i, &word, 4);
}

#if VORN_X86_LANES

constexpr size_t kStringStoreWords = 2048;  // 8 KB

// The bytes of the largest fill that stays in the level 2 cache: half of it, leaving
// the rest to what the program reads; 128 KB where the C library does not know the cache.
size_t CachedFillBytes() {
  static const size_t bytes = [] {
    const long level2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
    return level2 > 0 ? size_t(level2) / 2 : size_t(128) << 10;
  }();
  return bytes;
}

void CopyBytesSse2(uint8_t* to, const uint8_t* from, size_t count) {
  if (count < 16) return (void)std::memcpy(to, from, count);
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
  }
  for (; i + 16 <= count; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  // The last 16 bytes once more, overlapping what is done: the run's end in one store.
  if (i < count) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 16)));
  }
}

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

void CopyWordsMaskedSse2(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask) {
  const __m128i m = _mm_set1_epi32(int(mask));
  size_t i = 0;
  for (; i + 4 <= words; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), _mm_and_si128(v, m));
  }
  CopyWordsMaskedPlain(to + 4 * i, from + 4 * i, words - i, mask);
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

// Four groups per shuffle: bytes 0-2, 3-5, 6-8, 9-11 of a 16-byte load spread to the four
// words, a 0 byte (index with the top bit set) after each. The loads read 4 bytes beyond the
// 12 they use, so the loop stops while 16 bytes remain and the last groups go the plain way.
__attribute__((target("ssse3"), always_inline)) inline void CopyFourTriplesToWords(
    uint8_t* to, const uint8_t* from) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(v, spread));
}

__attribute__((target("ssse3"))) void CopyTriplesToWordsSsse3(uint8_t* to, const uint8_t* from,
                                                              size_t count) {
  size_t i = 0;
  for (; 3 * i + 16 <= 3 * count; i += 4) CopyFourTriplesToWords(to + 4 * i, from + 3 * i);
  CopyTriplesToWordsPlain(to + 4 * i, from + 3 * i, count - i);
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

// Sixteen pixels per step: blue and green bytes interleaved, red and 0 bytes interleaved,
// then the two interleaved again as 16-bit pairs.
void CopyPlanesToWordsSse2(uint8_t* to, const uint8_t* red, const uint8_t* green,
                           const uint8_t* blue, size_t count) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + i));
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + i));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + i));
    const __m128i bg_low = _mm_unpacklo_epi8(b, g), bg_high = _mm_unpackhi_epi8(b, g);
    const __m128i r0_low = _mm_unpacklo_epi8(r, zero), r0_high = _mm_unpackhi_epi8(r, zero);
    uint8_t* out = to + 4 * i;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg_low, r0_low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bg_low, r0_low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(bg_high, r0_high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(bg_high, r0_high));
  }
  CopyPlanesToWordsPlain(to + 4 * i, red + i, green + i, blue + i, count - i);
}

void FillWordsSse2(uint8_t* to, uint32_t word, size_t words) {
  const __m128i v = _mm_set1_epi32(int(word));
  size_t i = 0;
  for (; i + 16 <= words; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i + 16), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i + 32), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i + 48), v);
  }
  for (; i + 4 <= words; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), v);
  FillWordsPlain(to + 4 * i, word, words - i);
}

// Eight words per step: the three channels taken apart in 16-bit lanes, each widened, green
// and blue paired in the low half of each word and red below a 0 byte in the high half.
template <int kGreenBits>
void CopyHighColourToWordsSse2(uint8_t* to, const uint8_t* from, size_t count) {
  constexpr int kRedShift = 5 + kGreenBits;
  const __m128i five = _mm_set1_epi16(31), green = _mm_set1_epi16(short((1 << kGreenBits) - 1));
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i));
    const __m128i r = _mm_and_si128(_mm_srli_epi16(v, kRedShift), five);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), green);
    const __m128i b = _mm_and_si128(v, five);
    const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 8 - kGreenBits),
                                    _mm_srli_epi16(g, 2 * kGreenBits - 8));
    const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
    const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), _mm_unpacklo_epi16(gb, r8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i + 16), _mm_unpackhi_epi16(gb, r8));
  }
  CopyHighColourToWordsPlain<kGreenBits>(to + 4 * i, from + 2 * i, count - i);
}

// The same steps on 32 words: the pairs of each 16-byte quarter come out as its words 0-3 and
// 4-7, which the two stores put back in order.
template <int kGreenBits>
__attribute__((target("avx512f,avx512bw"))) void CopyHighColourToWordsAvx512(
    uint8_t* to, const uint8_t* from, size_t count) {
  constexpr int kRedShift = 5 + kGreenBits;
  const __m512i five = _mm512_set1_epi16(31);
  const __m512i green = _mm512_set1_epi16(short((1 << kGreenBits) - 1));
  const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m512i v = _mm512_loadu_si512(from + 2 * i);
    const __m512i r = _mm512_and_si512(_mm512_srli_epi16(v, kRedShift), five);
    const __m512i g = _mm512_and_si512(_mm512_srli_epi16(v, 5), green);
    const __m512i b = _mm512_and_si512(v, five);
    const __m512i r8 = _mm512_or_si512(_mm512_slli_epi16(r, 3), _mm512_srli_epi16(r, 2));
    const __m512i g8 = _mm512_or_si512(_mm512_slli_epi16(g, 8 - kGreenBits),
                                       _mm512_srli_epi16(g, 2 * kGreenBits - 8));
    const __m512i b8 = _mm512_or_si512(_mm512_slli_epi16(b, 3), _mm512_srli_epi16(b, 2));
    const __m512i gb = _mm512_or_si512(_mm512_slli_epi16(g8, 8), b8);
    const __m512i low = _mm512_unpacklo_epi16(gb, r8), high = _mm512_unpackhi_epi16(gb, r8);
    _mm512_storeu_si512(to + 4 * i, _mm512_permutex2var_epi64(low, first, high));
    _mm512_storeu_si512(to + 4 * i + 64, _mm512_permutex2var_epi64(low, second, high));
  }
  CopyHighColourToWordsSse2<kGreenBits>(to + 4 * i, from + 2 * i, count - i);
}

// Eight indices per 8-byte load, taken apart by shifts (the processor's gathers are slower
// than its loads); the stores stay single words, as the compiler leaves them unvectorized.
void CopyIndicesToWordsByEight(uint8_t* to, const uint8_t* from, size_t count,
                               const uint32_t* table) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, from + i, 8);
    for (unsigned k = 0; k < 8; ++k) {
      std::memcpy(to + 4 * (i + k), &table[(eight >> (8 * k)) & 255], 4);
    }
  }
  CopyIndicesToWordsPlain(to + 4 * i, from + i, count - i, table);
}

// 64 indices per step, with the table as four planes of bytes (each word's bytes 0 to 3),
// each looked up by two 128-entry byte permutes, the one for indices from 128 up chosen by the
// index's top bit; the planes are then interleaved into words as in CopyPlanesToWordsSse2,
// and the 16-byte quarters put back in order.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void CopyIndicesToWordsAvx512(
    uint8_t* to, const uint8_t* from, size_t count, const uint32_t* table) {
  if (count < 64) return CopyIndicesToWordsPlain(to, from, count, table);
  const __m512i first_pairs = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i second_pairs = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  const __m512i low_halves = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i high_halves = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  // The planes, 64 entries at a time: each 16 words' bytes sorted by their place in the word
  // (quarter c of the result holds bytes c), then the quarters c of the four gathered.
  static constexpr std::array<uint8_t, 64> kByPlace = [] {
    std::array<uint8_t, 64> order{};
    for (size_t i = 0; i < 64; ++i) order[i] = uint8_t((i % 16) * 4 + i / 16);
    return order;
  }();
  const __m512i sort = _mm512_loadu_si512(kByPlace.data());
  __m512i quarter[4][4];  // [byte c of the words][entries 64 q .. 64 q + 63]
  for (size_t q = 0; q < 4; ++q) {
    __m512i t[4];
    for (size_t k = 0; k < 4; ++k) {
      // (the zero-masking form with every byte kept: GCC 12 warns on the plain one's
      // undefined start value)
      t[k] = _mm512_maskz_permutexvar_epi8(~__mmask64(0), sort,
                                           _mm512_loadu_si512(table + 64 * q + 16 * k));
    }
    const __m512i t01_first = _mm512_permutex2var_epi64(t[0], first_pairs, t[1]);
    const __m512i t01_second = _mm512_permutex2var_epi64(t[0], second_pairs, t[1]);
    const __m512i t23_first = _mm512_permutex2var_epi64(t[2], first_pairs, t[3]);
    const __m512i t23_second = _mm512_permutex2var_epi64(t[2], second_pairs, t[3]);
    quarter[0][q] = _mm512_permutex2var_epi64(t01_first, low_halves, t23_first);
    quarter[1][q] = _mm512_permutex2var_epi64(t01_first, high_halves, t23_first);
    quarter[2][q] = _mm512_permutex2var_epi64(t01_second, low_halves, t23_second);
    quarter[3][q] = _mm512_permutex2var_epi64(t01_second, high_halves, t23_second);
  }
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i index = _mm512_loadu_si512(from + i);
    const __mmask64 upper = _mm512_movepi8_mask(index);
    __m512i channel[4];
    for (size_t c = 0; c < 4; ++c) {
      const __m512i below = _mm512_permutex2var_epi8(quarter[c][0], index, quarter[c][1]);
      const __m512i above = _mm512_permutex2var_epi8(quarter[c][2], index, quarter[c][3]);
      channel[c] = _mm512_mask_blend_epi8(upper, below, above);
    }
    const __m512i bg_low = _mm512_unpacklo_epi8(channel[0], channel[1]);
    const __m512i bg_high = _mm512_unpackhi_epi8(channel[0], channel[1]);
    const __m512i r0_low = _mm512_unpacklo_epi8(channel[2], channel[3]);
    const __m512i r0_high = _mm512_unpackhi_epi8(channel[2], channel[3]);
    // Quarter k of w0..w3 holds words 16k+0..3, 16k+4..7, 16k+8..11, 16k+12..15: the
    // quarters k of w0 and w1 (and of w2 and w3) are paired, then the pairs of each k joined.
    const __m512i w0 = _mm512_unpacklo_epi16(bg_low, r0_low);
    const __m512i w1 = _mm512_unpackhi_epi16(bg_low, r0_low);
    const __m512i w2 = _mm512_unpacklo_epi16(bg_high, r0_high);
    const __m512i w3 = _mm512_unpackhi_epi16(bg_high, r0_high);
    const __m512i w01_first = _mm512_permutex2var_epi64(w0, first_pairs, w1);
    const __m512i w01_second = _mm512_permutex2var_epi64(w0, second_pairs, w1);
    const __m512i w23_first = _mm512_permutex2var_epi64(w2, first_pairs, w3);
    const __m512i w23_second = _mm512_permutex2var_epi64(w2, second_pairs, w3);
    uint8_t* out = to + 4 * i;
    _mm512_storeu_si512(out, _mm512_permutex2var_epi64(w01_first, low_halves, w23_first));
    _mm512_storeu_si512(out + 64, _mm512_permutex2var_epi64(w01_first, high_halves, w23_first));
    _mm512_storeu_si512(out + 128, _mm512_permutex2var_epi64(w01_second, low_halves, w23_second));
    _mm512_storeu_si512(out + 192,
                        _mm512_permutex2var_epi64(w01_second, high_halves, w23_second));
  }
  CopyIndicesToWordsByEight(to + 4 * i, from + i, count - i, table);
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

// As FillWordsAvx2 with 64-byte stores: the aligned ones each write a whole cache line.
__attribute__((target("avx512f"), always_inline)) inline void FillWordsAvx512(uint8_t* to,
                                                                             uint32_t word,
                                                                             size_t words) {
  if (words < 32) return FillWordsAvx2(to, word, words);
  const size_t bytes = 4 * words;
  const __m512i v = _mm512_set1_epi32(int(word));
  _mm512_storeu_si512(to, v);
  const size_t head = BytesToBoundary(to, 64);
  const __m512i turned = _mm512_set1_epi32(int(TurnedWord(word, head)));
  size_t i = head;
  for (; i + 256 <= bytes; i += 256) {
    _mm512_store_si512(to + i, turned);
    _mm512_store_si512(to + i + 64, turned);
    _mm512_store_si512(to + i + 128, turned);
    _mm512_store_si512(to + i + 192, turned);
  }
  for (; i + 64 <= bytes; i += 64) _mm512_store_si512(to + i, turned);
  _mm512_storeu_si512(to + bytes - 64, v);
}

__attribute__((target("avx512f"))) void FillWordRowsAvx512(uint8_t* to, size_t pitch,
                                                           uint32_t word, size_t words,
                                                           size_t rows) {
  for (size_t row = 0; row < rows; ++row, to += pitch) FillWordsAvx512(to, word, words);
}

// The rows in one loop, the row's fill inlined in it: a box's rows of a few KB each pay for
// no call and no choice of stores of their own.
__attribute__((target("avx2"))) void FillWordRowsAvx2(uint8_t* to, size_t pitch, uint32_t word,
                                                      size_t words, size_t rows) {
  for (size_t row = 0; row < rows; ++row, to += pitch) FillWordsAvx2(to, word, words);
}

void FillWordRowsSse2(uint8_t* to, size_t pitch, uint32_t word, size_t words, size_t rows) {
  for (size_t row = 0; row < rows; ++row, to += pitch) FillWordsSse2(to, word, words);
}

void FillWordRowsString(uint8_t* to, size_t pitch, uint32_t word, size_t words, size_t rows) {
  for (size_t row = 0; row < rows; ++row, to += pitch) {
    uint8_t* at = to;
    size_t count = words;
    asm volatile("rep stosl" : "+D"(at), "+c"(count) : "a"(word) : "memory");
  }
}

#endif  // VORN_X86_LANES

Lanes DetectLanes() {
#if defined(__wasm_simd128__)
  return Lanes::kSimd128;
#elif VORN_X86_LANES
  __builtin_cpu_init();  // the feature test may run before the C library's constructors
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi")) {
    return Lanes::kAvx512;
  }
  if (__builtin_cpu_supports("avx2")) return Lanes::kAvx2;
  return __builtin_cpu_supports("ssse3") ? Lanes::kSsse3 : Lanes::kSse2;
#else
  return Lanes::kPlain;
#endif
}

}  // namespace

// Zero-initialised, kPlain, for any caller that runs before this initializer.
const Lanes kBestLanes = DetectLanes();

bool LanesAvailable(Lanes lanes) {
  if (lanes == Lanes::kPlain) return true;
  if (lanes == Lanes::kSimd128) {
#if VORN_SIMD128_LANES && VORN_SIMD128_FOR_AVX
    return __builtin_cpu_supports("avx");  // SIMDe's rendering, compiled for AVX
#elif VORN_SIMD128_LANES
    return true;
#else
    return false;
#endif
  }
#if VORN_X86_LANES
  return lanes <= kBestLanes;
#else
  return false;
#endif
}

void CopyBytes(uint8_t* to, const uint8_t* from, size_t count, Lanes lanes) {
#if VORN_SIMD128_LANES
  if (lanes == Lanes::kSimd128) return CopyBytesSimd128(to, from, count);
#endif
#if VORN_X86_LANES
  switch (lanes) {
    case Lanes::kAvx512:
    case Lanes::kAvx2: return CopyBytesAvx2(to, from, count);
    case Lanes::kSsse3:
    case Lanes::kSse2: return CopyBytesSse2(to, from, count);
    default: break;
  }
#endif
  (void)lanes;
  if (count > 0) std::memcpy(to, from, count);
}

void CopyWordsMasked(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask,
                     Lanes lanes) {
#if VORN_SIMD128_LANES
  if (lanes == Lanes::kSimd128) {
    const size_t done = CopyWordsMaskedSimd128(to, from, words, mask);
    return CopyWordsMaskedPlain(to + 4 * done, from + 4 * done, words - done, mask);
  }
#endif
#if VORN_X86_LANES
  switch (lanes) {
    case Lanes::kAvx512:
    case Lanes::kAvx2: return CopyWordsMaskedAvx2(to, from, words, mask);
    case Lanes::kSsse3:
    case Lanes::kSse2: return CopyWordsMaskedSse2(to, from, words, mask);
    default: break;
  }
#endif
  (void)lanes;
  CopyWordsMaskedPlain(to, from, words, mask);
}

void CopyTriplesToWords(uint8_t* to, const uint8_t* from, size_t count, Lanes lanes) {
#if VORN_SIMD128_LANES
  if (lanes == Lanes::kSimd128) {
    const size_t done = CopyTriplesToWordsSimd128(to, from, count);
    return CopyTriplesToWordsPlain(to + 4 * done, from + 3 * done, count - done);
  }
#endif
#if VORN_X86_LANES
  switch (lanes) {
    case Lanes::kAvx512:
    case Lanes::kAvx2: return CopyTriplesToWordsAvx2(to, from, count);
    case Lanes::kSsse3: return CopyTriplesToWordsSsse3(to, from, count);
    default: break;
  }
#endif
  (void)lanes;
  CopyTriplesToWordsPlain(to, from, count);
}

void CopyTriplesToWordRows(uint8_t* to, std::ptrdiff_t to_step, const uint8_t* from,
                           std::ptrdiff_t from_step, size_t count, size_t rows, Lanes lanes) {
#if VORN_X86_LANES
  if (lanes == Lanes::kAvx2 || lanes == Lanes::kAvx512) {
    return CopyTriplesToWordRowsAvx2(to, to_step, from, from_step, count, rows);
  }
#endif
  for (size_t r = 0; r < rows; ++r) {
    CopyTriplesToWords(to + std::ptrdiff_t(r) * to_step, from + std::ptrdiff_t(r) * from_step,
                       count, lanes);
  }
}

void CopyPlanesToWords(uint8_t* to, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                       size_t count, Lanes lanes) {
#if VORN_SIMD128_LANES
  if (lanes == Lanes::kSimd128) {
    const size_t done = CopyPlanesToWordsSimd128(to, red, green, blue, count);
    return CopyPlanesToWordsPlain(to + 4 * done, red + done, green + done, blue + done,
                                  count - done);
  }
#endif
#if VORN_X86_LANES
  if (lanes != Lanes::kPlain) return CopyPlanesToWordsSse2(to, red, green, blue, count);
#endif
  (void)lanes;
  CopyPlanesToWordsPlain(to, red, green, blue, count);
}

void CopyIndicesToWords(uint8_t* to, const uint8_t* from, size_t count, const uint32_t* table,
                        Lanes lanes) {
#if VORN_X86_LANES
  if (lanes == Lanes::kAvx512) return CopyIndicesToWordsAvx512(to, from, count, table);
  if (lanes != Lanes::kPlain && lanes != Lanes::kSimd128) {
    return CopyIndicesToWordsByEight(to, from, count, table);
  }
#endif
  (void)lanes;
  CopyIndicesToWordsPlain(to, from, count, table);
}

void CopyHighColourToWords(uint8_t* to, const uint8_t* from, size_t count, int green_bits,
                           Lanes lanes) {
  const bool six = green_bits == 6;
#if VORN_X86_LANES
  switch (lanes) {
    case Lanes::kAvx512:
      return six ? CopyHighColourToWordsAvx512<6>(to, from, count)
                 : CopyHighColourToWordsAvx512<5>(to, from, count);
    case Lanes::kAvx2:
    case Lanes::kSsse3:
    case Lanes::kSse2:
      return six ? CopyHighColourToWordsSse2<6>(to, from, count)
                 : CopyHighColourToWordsSse2<5>(to, from, count);
    default: break;
  }
#endif
  (void)lanes;
  six ? CopyHighColourToWordsPlain<6>(to, from, count)
      : CopyHighColourToWordsPlain<5>(to, from, count);
}

void FillWords(uint8_t* to, uint32_t word, size_t words, Lanes lanes) {
  FillWordRows(to, 0, word, words, 1, 4 * words, lanes);
}

void FillWordRows(uint8_t* to, size_t pitch, uint32_t word, size_t words, size_t rows,
                  size_t extent, Lanes lanes) {
#if VORN_SIMD128_LANES
  if (lanes == Lanes::kSimd128) {
    for (size_t row = 0; row < rows; ++row, to += pitch) {
      const size_t done = FillWordsSimd128(to, word, words);
      FillWordsPlain(to + 4 * done, word, words - done);
    }
    return;
  }
#endif
#if VORN_X86_LANES
  if (lanes != Lanes::kPlain) {
    if (words >= kStringStoreWords && extent > CachedFillBytes()) {
      return FillWordRowsString(to, pitch, word, words, rows);
    }
    if (lanes == Lanes::kAvx512) return FillWordRowsAvx512(to, pitch, word, words, rows);
    if (lanes >= Lanes::kAvx2) return FillWordRowsAvx2(to, pitch, word, words, rows);
    return FillWordRowsSse2(to, pitch, word, words, rows);
  }
#endif
  (void)lanes;
  (void)extent;
  for (size_t row = 0; row < rows; ++row, to += pitch) FillWordsPlain(to, word, words);
}

}  // namespace vorn::pc
