// The bytes of a PNG file for 0x00RRGGBB pixels, made small and fast for archives of old
// pictures: a picture of 256 colours or fewer becomes a palette PNG (1, 2, 4 or 8 bits a
// pixel, or 8-bit grey when its colours are all grey), any other one 8-bit RGB whose rows
// each take the filter that suits them best; the rows are compressed with libdeflate.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/png_file.h"

namespace vorn::host {

// The PNG of `width` x `height` pixels, row by row, with `texts` before the pixels; empty
// when there is no picture (a size of 0, fewer pixels than the size needs) or no memory.
std::vector<uint8_t> EncodePng(std::span<const uint32_t> xrgb, int width, int height,
                               std::span<const PngText> texts);

}  // namespace vorn::host
