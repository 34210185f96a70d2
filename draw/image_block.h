// Image blocks: a rectangle of pixel values in the screen's own format behind a header of
// width - 1 and height - 1 (16-bit little-endian words), rows from the top without gaps.
// Blocks travel with their size: a header that claims more than the block holds reads or
// draws nothing.
#pragma once

#include <cstdint>
#include <span>

namespace vorn {

// Copies the screen rectangle between two corners (inclusive) of the active page into a
// block, clipped to the screen; block pixels off the screen keep what they held.
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint8_t> block);
// Draws a block with its top-left corner at (x, y), clipped to the clip rectangle, leaving
// the screen alone under pixels equal to TransparentColour (when it is not negative).
void PutImage(int16_t x, int16_t y, std::span<const uint8_t> block);
// GetImage and PutImage with the block given as an array.
void GetImageArray(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint8_t> array);
void PutImageArray(int16_t x, int16_t y, std::span<const uint8_t> array);
// Mixes `other` into `target`, channel by channel at the depth's widths: level 256 keeps the
// target, 0 takes the other block; target pixels of all-zero bytes stay as they are.
void BlendImage(int16_t level, std::span<uint8_t> target, std::span<const uint8_t> other);

}  // namespace vorn
