// PCX pictures with 8 bits per pixel and plane: one plane of palette indices with the
// 256-colour table at the end of the file, or three planes (red, green, blue). The entry
// point, LoadPcx, is declared in import/loader.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vorn {

// The 128-byte header at the start of the file, as the fields are laid out on the disk
// (little-endian). Only the fields the reader looks at are kept.
struct PcxHeader {
  uint8_t Manufacturer = 0;  // offset 0: 10 for a PCX file
  uint8_t Version = 0;       // offset 1
  uint8_t Encoding = 0;      // offset 2: 0 plain rows; any other value run-length encoding
  uint8_t BitsPerPixel = 0;  // offset 3: bits per pixel and plane; 8 is drawn
  int16_t Ymin = 0;          // offset 6
  int16_t Ymax = 0;          // offset 10
  uint8_t NPlanes = 0;       // offset 65: 1 or 3 are drawn
  int16_t BytesPerLine = 0;  // offset 66: bytes of one plane of one row, the row width in pixels
};

inline constexpr size_t kPcxHeaderBytes = 128;
inline constexpr size_t kPcxColourTableBytes = 768;

PcxHeader ParsePcxHeader(std::span<const uint8_t, kPcxHeaderBytes> bytes);

// The DAC component for an 8-bit colour-table component: the value divided by 4.05 and
// rounded down (255 gives 62).
constexpr uint8_t PcxDacComponent(uint8_t component) {
  return uint8_t(component * 100 / 405);
}

}  // namespace vorn
