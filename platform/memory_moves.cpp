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
//
// The lanes of each instruction set have a file of their own (memory_moves_x86.h,
// memory_moves_simd128.h); this one finds the processor's and sends each call to its kind.
#include "platform/memory_moves.h"

#include <cstring>

#include "platform/memory_moves_plain.h"
#include "platform/memory_moves_simd128.h"  // VORN_SIMD128_LANES: WebAssembly's lanes
#include "platform/memory_moves_x86.h"      // VORN_X86_LANES

namespace vorn::pc {
namespace {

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
