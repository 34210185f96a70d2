// The copies and fills of memory_moves.h in WebAssembly's 128-bit lanes (SIMD128): the lanes
// of the web build (compiled with -msimd128). Natively they are built only where SIMDe is
// installed, which renders the same intrinsics in x86 lanes (AVX's 128-bit instructions, on
// x86-64), so that the tests hold them against the plain loops like the x86 ones and the web
// benchmark can time them beside those; memory_moves.cpp picks them for Lanes::kSimd128.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__wasm_simd128__) || VORN_SIMD128_BY_SIMDE
#define VORN_SIMD128_LANES 1

namespace vorn::pc {

// The whole run.
void CopyBytesSimd128(uint8_t* to, const uint8_t* from, size_t count);
// These return the words (groups, pixels) done; the caller does the rest the plain way.
size_t CopyWordsMaskedSimd128(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask);
size_t CopyTriplesToWordsSimd128(uint8_t* to, const uint8_t* from, size_t count);
size_t CopyPlanesToWordsSimd128(uint8_t* to, const uint8_t* red, const uint8_t* green,
                                const uint8_t* blue, size_t count);
size_t FillWordsSimd128(uint8_t* to, uint32_t word, size_t words);

}  // namespace vorn::pc

#endif
