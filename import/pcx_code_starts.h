// The codes of a PCX file's run-length rows, and where they start in a stretch of bytes: a
// byte below 0xC0 is one pixel of its own value, a byte from 0xC0 up starts a run of
// (byte - 0xC0) pixels of the byte that follows. The decoders find the codes of 64 bytes at
// once with these, without a branch per byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::pcx {

constexpr uint8_t kRunMarker = 0xC0;  // bytes from 0xC0 up start a run of (byte - 0xC0)

// The bytes among the 8 from `data` on that start a run (0xC0 and up: both top bits set), as
// the bits 0 to 7 of the result. RunBytes16 uses it where there is no SSE2.
inline uint64_t RunBytes8(const uint8_t* data) {
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kTopBits = 0x8080808080808080u;
  uint64_t bytes;
  std::memcpy(&bytes, data, 8);
  // Bit 7 of each run byte down to bit 0 of its byte, then the eight gathered in the top byte.
  const uint64_t lowest = (bytes & (bytes << 1) & kTopBits) >> 7;
  return (lowest * 0x0102040810204080u) >> 56;
}

// The same for 16 bytes, as bits 0 to 15: with SSE2 a byte is 0xC0 or more when its maximum
// with 0xC0 is itself.
inline uint32_t RunBytes16(const uint8_t* data) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i marker = _mm_set1_epi8(char(kRunMarker));
  return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, marker), v)));
#else
  return uint32_t(RunBytes8(data) | RunBytes8(data + 8) << 8);
#endif
}

// Which of the 64 bytes from `data` on start a code, when byte 0 does: a byte below 0xC0 is
// a code of its own, unless it is the value of the run before it; a byte from 0xC0 up starts
// a run and the byte after it is its value. Runs of bytes from 0xC0 up therefore alternate
// between run bytes and values from their first byte on, and the byte after such a stretch
// is a value when the stretch is odd. The stretches are found with carries: adding a
// stretch's first bit clears it and sets the bit after it. `last_is_run` tells whether byte
// 63 starts a run, whose value is byte 64.
inline uint64_t CodeStarts(const uint8_t* data, bool& last_is_run) {
  uint64_t high = 0;  // bytes from 0xC0 up
  for (int i = 0; i < 4; ++i) high |= uint64_t(RunBytes16(data + 16 * i)) << (16 * i);
  constexpr uint64_t kEven = 0x5555555555555555u, kOdd = ~kEven;
  const uint64_t first = high & ~(high << 1);
  const uint64_t from_even = high ^ (high + (first & kEven));  // stretch and the bit after
  const uint64_t from_odd = high ^ (high + (first & kOdd));
  const uint64_t values = (from_even & kOdd) | (from_odd & kEven);
  last_is_run = ((high & ~values) >> 63) != 0;
  return ~values;
}

// How many of the 16 bytes from `data` on come before the first run byte; 16 when there is
// none.
inline int SingleBytesAhead(const uint8_t* data) {
  return std::countr_zero(RunBytes16(data) | 1u << 16);
}

}  // namespace vorn::pcx
