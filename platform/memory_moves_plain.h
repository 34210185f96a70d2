// The plain loops of memory_moves.h: the lanes of a processor with no wider ones, and the
// ends of runs that the wider lanes leave over. Inline, so that each lane's file keeps its
// ends in its own loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorn::pc {

inline void CopyWordsMaskedPlain(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask) {
  for (size_t i = 0; i < words; ++i) {
    uint32_t v;
    std::memcpy(&v, from + 4 * i, 4);
    v &= mask;
    std::memcpy(to + 4 * i, &v, 4);
  }
}

inline void CopyTriplesToWordsPlain(uint8_t* to, const uint8_t* from, size_t count) {
  for (size_t i = 0; i < count; ++i, from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 0;
  }
}

inline void CopyPlanesToWordsPlain(uint8_t* to, const uint8_t* red, const uint8_t* green,
                            const uint8_t* blue, size_t count) {
  for (size_t i = 0; i < count; ++i, to += 4) {
    to[0] = blue[i];
    to[1] = green[i];
    to[2] = red[i];
    to[3] = 0;
  }
}

inline void CopyIndicesToWordsPlain(uint8_t* to, const uint8_t* from, size_t count,
                             const uint32_t* table) {
  for (size_t i = 0; i < count; ++i) std::memcpy(to + 4 * i, &table[from[i]], 4);
}

template <int kGreenBits>
inline void CopyHighColourToWordsPlain(uint8_t* to, const uint8_t* from, size_t count) {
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

inline void FillWordsPlain(uint8_t* to, uint32_t word, size_t words) {
  for (size_t i = 0; i < words; ++i) std::memcpy(to + 4 * i, &word, 4);
}

}  // namespace vorn::pc
