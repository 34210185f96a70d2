// The SSE2 lanes of memory_moves.h, which every x86-64 processor has, and the string store
// for long fills: see memory_moves_x86.h.
#include "platform/memory_moves_x86.h"

#if VORN_X86_LANES

#include <unistd.h>

#include <cstring>

#include "platform/memory_moves_plain.h"

namespace vorn::pc {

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

void CopyWordsMaskedSse2(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask) {
  const __m128i m = _mm_set1_epi32(int(mask));
  size_t i = 0;
  for (; i + 4 <= words; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), _mm_and_si128(v, m));
  }
  CopyWordsMaskedPlain(to + 4 * i, from + 4 * i, words - i, mask);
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

template void CopyHighColourToWordsSse2<5>(uint8_t* to, const uint8_t* from, size_t count);
template void CopyHighColourToWordsSse2<6>(uint8_t* to, const uint8_t* from, size_t count);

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

}  // namespace vorn::pc

#endif  // VORN_X86_LANES
