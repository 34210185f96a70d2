// The AVX-512 lanes of memory_moves.h (F, BW and VBMI): 15/16-bit words widened 32 at a time,
// palette indices looked up by byte permutes 64 at a time, and 64-byte fills.
#include "platform/memory_moves_x86.h"

#if VORN_X86_LANES

#include <array>

#include "platform/memory_moves_plain.h"

namespace vorn::pc {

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

template void CopyHighColourToWordsAvx512<5>(uint8_t* to, const uint8_t* from, size_t count);
template void CopyHighColourToWordsAvx512<6>(uint8_t* to, const uint8_t* from, size_t count);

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

}  // namespace vorn::pc

#endif  // VORN_X86_LANES
