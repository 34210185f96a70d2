/*
 * Picks a pixel size and fourth-byte treatment once per call as template arguments, so the scan
 * over the pixels has no switch inside it. The scan alternates between skipping pixels equal to
 * the key and measuring the stretch that differs, and hands each such stretch to the window moves.
 */
#include "draw/pixel_runs.h"


#include "video/frame_access.h"

namespace vorn {

namespace draw_runs {
namespace {

// One pixel value of kBytes bytes, lowest byte first; with kZeroFourth the fourth byte is
// taken as 0.
template <unsigned kBytes, bool kZeroFourth>
inline uint64_t ReadValue(const uint8_t* p) {
  uint32_t v = p[0];
  if constexpr (kBytes >= 2) v |= uint32_t(p[1]) << 8;
  if constexpr (kBytes >= 3) v |= uint32_t(p[2]) << 16;
  // Without the fourth byte, a pixel 0xFF123456 matches the key 0x00123456.
  if constexpr (kBytes >= 4 && !kZeroFourth) v |= uint32_t(p[3]) << 24;
  return v;
}

// Stores the run as it is, or, for 32-bit scan lines, with each pixel's fourth byte as 0.
template <unsigned kBytes, bool kZeroFourth>
void StoreRun(uint32_t linear, const uint8_t* source, size_t count) {
  if constexpr (kZeroFourth) {
    // Takes a count of pixels, where StoreBytes below takes bytes.
    StorePixelsWithoutFourthByte(linear, source, count);
  } else {
    StoreBytes(linear, source, count * kBytes);
  }
}

template <unsigned kBytes, bool kZeroFourth>
void StoreKeyed(uint32_t linear, const uint8_t* source, size_t count, uint64_t key) {
  // No 32-bit value equals this key, so the whole run goes in one move without a scan.
  if (key == kNoKey) {
    StoreRun<kBytes, kZeroFourth>(linear, source, count);
    return;
  }
  size_t i = 0;
  // With key 5, pixels 5 5 7 8 5 store two pixels from index 2; the second pass skips the last 5.
  while (i < count) {
    while (i < count && ReadValue<kBytes, kZeroFourth>(source + i * kBytes) == key) ++i;
    const size_t start = i;
    while (i < count && ReadValue<kBytes, kZeroFourth>(source + i * kBytes) != key) ++i;
    // Trailing key pixels leave i at start, with nothing to store.
    if (i > start) {
      StoreRun<kBytes, kZeroFourth>(linear + uint32_t(start * kBytes), source + start * kBytes,
                                    i - start);
    }
  }
}

}  // namespace

// The key is not cut to the pixel size: 0x1FF matches no one-byte pixel, so all are drawn.
void StoreKeyedPixels(uint32_t linear, const uint8_t* source, size_t count,
                      unsigned bytes_per_pixel, uint64_t key, bool zero_fourth_byte) {
  switch (bytes_per_pixel) {
    case 1: StoreKeyed<1, false>(linear, source, count, key); break;
    case 2: StoreKeyed<2, false>(linear, source, count, key); break;
    case 3: StoreKeyed<3, false>(linear, source, count, key); break;
    case 4:
      if (zero_fourth_byte) {
        StoreKeyed<4, true>(linear, source, count, key);
      } else {
        StoreKeyed<4, false>(linear, source, count, key);
      }
      break;
    default: break;
  }
}

}  // namespace draw_runs

}  // namespace vorn
