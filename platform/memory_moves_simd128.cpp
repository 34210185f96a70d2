// WebAssembly's 128-bit lanes for memory_moves: see memory_moves_simd128.h. The shapes are
// those of the SSE2 and SSSE3 lanes: 16-byte loads and stores, the triples spread by one
// byte shuffle (swizzle: an index of 16 or more gives a 0 byte), the planes interleaved
// twice. Each but CopyBytes returns how much it did: the caller ends the run with the plain
// loop.
#include "platform/memory_moves_simd128.h"

#if VORN_SIMD128_LANES

#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/wasm/simd128.h>
#endif

namespace vorn::pc {
namespace {

v128_t Load(const uint8_t* from) { return wasm_v128_load(from); }
void Store(uint8_t* to, v128_t v) { wasm_v128_store(to, v); }

}  // namespace

void CopyBytesSimd128(uint8_t* to, const uint8_t* from, size_t count) {
  if (count < 16) return (void)std::memcpy(to, from, count);
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const v128_t a = Load(from + i), b = Load(from + i + 16);
    const v128_t c = Load(from + i + 32), d = Load(from + i + 48);
    Store(to + i, a);
    Store(to + i + 16, b);
    Store(to + i + 32, c);
    Store(to + i + 48, d);
  }
  for (; i + 16 <= count; i += 16) Store(to + i, Load(from + i));
  // The last 16 bytes once more, overlapping what is done: the run's end in one store.
  if (i < count) Store(to + count - 16, Load(from + count - 16));
}

size_t CopyWordsMaskedSimd128(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask) {
  const v128_t m = wasm_i32x4_splat(int32_t(mask));
  size_t i = 0;
  for (; i + 4 <= words; i += 4) Store(to + 4 * i, wasm_v128_and(Load(from + 4 * i), m));
  return i;
}

// Four groups per shuffle, thirty-two per step, then sixteen: fewer steps for the engine's own
// checks and counters of each. The loads read 4 bytes beyond the 12 they use, so the steps
// stop while 16 bytes remain.
size_t CopyTriplesToWordsSimd128(uint8_t* to, const uint8_t* from, size_t count) {
  const v128_t spread = wasm_i8x16_make(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  size_t i = 0;
  for (; i + 34 <= count; i += 32, from += 96, to += 128) {
    const v128_t a = Load(from), b = Load(from + 12), c = Load(from + 24), d = Load(from + 36);
    const v128_t e = Load(from + 48), f = Load(from + 60), g = Load(from + 72), h = Load(from + 84);
    Store(to, wasm_i8x16_swizzle(a, spread));
    Store(to + 16, wasm_i8x16_swizzle(b, spread));
    Store(to + 32, wasm_i8x16_swizzle(c, spread));
    Store(to + 48, wasm_i8x16_swizzle(d, spread));
    Store(to + 64, wasm_i8x16_swizzle(e, spread));
    Store(to + 80, wasm_i8x16_swizzle(f, spread));
    Store(to + 96, wasm_i8x16_swizzle(g, spread));
    Store(to + 112, wasm_i8x16_swizzle(h, spread));
  }
  for (; i + 18 <= count; i += 16, from += 48, to += 64) {
    const v128_t a = Load(from), b = Load(from + 12), c = Load(from + 24), d = Load(from + 36);
    Store(to, wasm_i8x16_swizzle(a, spread));
    Store(to + 16, wasm_i8x16_swizzle(b, spread));
    Store(to + 32, wasm_i8x16_swizzle(c, spread));
    Store(to + 48, wasm_i8x16_swizzle(d, spread));
  }
  for (; i + 6 <= count; i += 4, from += 12, to += 16)
    Store(to, wasm_i8x16_swizzle(Load(from), spread));
  return i;
}

// Sixteen pixels per step: blue and green bytes interleaved, red and 0 bytes interleaved,
// then the two interleaved again as 16-bit pairs.
size_t CopyPlanesToWordsSimd128(uint8_t* to, const uint8_t* red, const uint8_t* green,
                                const uint8_t* blue, size_t count) {
  const v128_t zero = wasm_i32x4_splat(0);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const v128_t b = Load(blue + i), g = Load(green + i), r = Load(red + i);
    const v128_t bg_low =
        wasm_i8x16_shuffle(b, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t bg_high =
        wasm_i8x16_shuffle(b, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const v128_t r0_low =
        wasm_i8x16_shuffle(r, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t r0_high =
        wasm_i8x16_shuffle(r, zero, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    uint8_t* out = to + 4 * i;
    Store(out, wasm_i16x8_shuffle(bg_low, r0_low, 0, 8, 1, 9, 2, 10, 3, 11));
    Store(out + 16, wasm_i16x8_shuffle(bg_low, r0_low, 4, 12, 5, 13, 6, 14, 7, 15));
    Store(out + 32, wasm_i16x8_shuffle(bg_high, r0_high, 0, 8, 1, 9, 2, 10, 3, 11));
    Store(out + 48, wasm_i16x8_shuffle(bg_high, r0_high, 4, 12, 5, 13, 6, 14, 7, 15));
  }
  return i;
}

size_t FillWordsSimd128(uint8_t* to, uint32_t word, size_t words) {
  const v128_t v = wasm_i32x4_splat(int32_t(word));
  size_t i = 0;
  for (; i + 16 <= words; i += 16) {
    Store(to + 4 * i, v);
    Store(to + 4 * i + 16, v);
    Store(to + 4 * i + 32, v);
    Store(to + 4 * i + 48, v);
  }
  for (; i + 4 <= words; i += 4) Store(to + 4 * i, v);
  return i;
}

}  // namespace vorn::pc

#endif  // VORN_SIMD128_LANES
