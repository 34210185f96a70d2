// Image blocks: a rectangle of pixel values with a header of width - 1 and height - 1.
// Blocks travel with their size: a header that claims more than the block holds reads or
// draws nothing.
#pragma once

#include <cstdint>
#include <span>

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint8_t> block);
void PutImage(int16_t x, int16_t y, std::span<const uint8_t> block);
void GetImageArray(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::span<uint8_t> array);
void PutImageArray(int16_t x, int16_t y, std::span<const uint8_t> array);
void BlendImage(int16_t level, std::span<uint8_t> target, std::span<const uint8_t> other);
