// Copies and fills at the speed of the host's memory, for the window moves of the library and
// the scan-out of frames: 64-byte AVX-512 lanes (with byte and word lanes and byte permutes:
// F, BW, VBMI) where the processor has them, 32-byte AVX2 lanes, 16-byte SSSE3 or SSE2 lanes
// (SSE2: every x86-64 processor), plain loops elsewhere. Each routine takes the lanes to use, so that
// tests can hold every kind against the plain loop; callers leave the default, the widest the
// processor has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::pc {

// The x86 kinds each have the ones before them; kSimd128 is WebAssembly's 128-bit SIMD (the
// web build's lanes, memory_moves_simd128.h; natively only where SIMDe renders it, for tests).
enum class Lanes { kPlain, kSse2, kSsse3, kAvx2, kAvx512, kSimd128 };

// Whether this build and processor have `lanes` (kSimd128: a WebAssembly SIMD build, or a
// native one with SIMDe).
bool LanesAvailable(Lanes lanes);

// The widest lanes of this processor, found when the program starts (plain loops until then).
extern const Lanes kBestLanes;

// `count` bytes from `from` to `to` (not overlapping).
void CopyBytes(uint8_t* to, const uint8_t* from, size_t count, Lanes lanes = kBestLanes);

// `words` 32-bit words from `from` to `to` (not overlapping), each ANDed with `mask` as it
// lies in memory (mask byte 0 applies to the word's first byte).
void CopyWordsMasked(uint8_t* to, const uint8_t* from, size_t words, uint32_t mask,
                     Lanes lanes = kBestLanes);

// `count` 3-byte groups from `from` to `to` as 4-byte words, each group's bytes followed by a
// 0 byte: 24-bit pixels (blue, green, red) as 32-bit ones.
void CopyTriplesToWords(uint8_t* to, const uint8_t* from, size_t count,
                        Lanes lanes = kBestLanes);

// `rows` rows of `count` 3-byte groups, each converted as CopyTriplesToWords converts it: row r
// from `from + r * from_step` to `to + r * to_step`. The steps may be negative (rows stored
// bottom up); no row may overlap another's destination.
void CopyTriplesToWordRows(uint8_t* to, std::ptrdiff_t to_step, const uint8_t* from,
                           std::ptrdiff_t from_step, size_t count, size_t rows,
                           Lanes lanes = kBestLanes);

// `count` words from three planes of bytes: word i holds blue[i], green[i], red[i] and a 0
// byte, in that order (a 32-bit pixel from the planes of a three-plane picture).
void CopyPlanesToWords(uint8_t* to, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                       size_t count, Lanes lanes = kBestLanes);

// `count` bytes as the 32-bit words they index in `table` (256 entries): palette indices as
// the pixels of their colours.
void CopyIndicesToWords(uint8_t* to, const uint8_t* from, size_t count, const uint32_t* table,
                        Lanes lanes = kBestLanes);

// `count` 16-bit little-endian words of 5-bit blue (bits 0-4), green of `green_bits` bits (5
// or 6) and 5-bit red as 0x00RRGGBB words, each channel widened to 8 bits by repeating its
// top bits: (c << 3) | (c >> 2) for 5 bits, (g << 2) | (g >> 4) for 6.
void CopyHighColourToWords(uint8_t* to, const uint8_t* from, size_t count, int green_bits,
                           Lanes lanes = kBestLanes);

// `words` copies of a 32-bit word (its bytes as they lie in memory) from `to` on, a fill of
// its own.
void FillWords(uint8_t* to, uint32_t word, size_t words, Lanes lanes = kBestLanes);

// `rows` runs of `words` copies of a 32-bit word, the first at `to` and each `pitch` bytes
// after the one before (pitch unused for one row), as part of a fill of `extent` bytes in all
// (of which they may be only one window's share). The extent chooses the stores: a fill that
// stays in the core's level 2 cache takes vector stores, which write lines held there
// fastest; in a longer one, runs of 8 KB and more take the x86 string store, which writes the
// lines it misses without reading them first, and shorter runs vector stores.
void FillWordRows(uint8_t* to, size_t pitch, uint32_t word, size_t words, size_t rows,
                  size_t extent, Lanes lanes = kBestLanes);

}  // namespace vorn::pc
