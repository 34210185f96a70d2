// Scan lines: runs of pixel values to and from the screen, and the row converters that turn
// decoded image rows into pixel values of the current mode.
#pragma once

#include <cstdint>
#include <span>

namespace vorn {

// Draws the run's pixel values on row y from the smaller to the larger x (never mirrored),
// clipped to the clip rectangle, skipping pixels equal to TransparentColour (in 32 bits the
// fourth byte is not compared). A run longer than the buffer draws nothing.
void PutScanLine(int16_t y, int16_t x1, int16_t x2, std::span<const uint8_t> source);
// Reads row y from the smaller to the larger x into the buffer, clipped to the screen; the
// buffer's pixels off the screen are left alone. A run longer than the buffer reads nothing.
void GetScanLine(int16_t y, int16_t x1, int16_t x2, std::span<uint8_t> destination);

// Converters write `count` pixel values; a count beyond either buffer, or an index beyond
// the table, converts nothing.
// 24-bit (blue, green, red) pixels to the mode's pixel values; nothing on a palette screen.
void ConvertRow24(std::span<uint8_t> destination, std::span<const uint8_t> source, int16_t count);
// Draws a row of 24-bit (blue, green, red) pixels from x1 to x2 of row y as ConvertRow24
// into a buffer and PutScanLine of that buffer would, converting straight into the window
// where the run needs no pixel-by-pixel treatment. Nothing on a palette screen, and nothing
// when the source holds fewer pixels than the run.
void PutScanLine24(int16_t y, int16_t x1, int16_t x2, std::span<const uint8_t> source);
// `count` rows of 24-bit pixels stored bottom row first, `stride` bytes apart (as bitmaps hold
// them), drawn on rows y, y + 1, ... as PutScanLine24(y + k, x1, x2, row k) of each would,
// row k being the stride bytes at (count - 1 - k) x stride. Nothing when `rows` holds fewer
// than count strides.
void PutScanLines24(int16_t y, int16_t x1, int16_t x2, std::span<const uint8_t> rows,
                    size_t stride, int32_t count);
// 8-bit indices to the table's pixel values; nothing on a palette screen.
void ConvertRow8(std::span<const uint32_t> table, std::span<uint8_t> destination,
                 std::span<const uint8_t> source, int16_t count);
// Draws a row of 8-bit indices from x1 to x2 of row y as ConvertRow8 through the table into
// a buffer and PutScanLine of that buffer would, converting straight into the window where
// the run needs no pixel-by-pixel treatment. Nothing on a palette screen, and nothing when the
// source holds fewer indices than the run or an index of the run lies beyond the table.
void PutScanLine8(int16_t y, int16_t x1, int16_t x2, std::span<const uint32_t> table,
                  std::span<const uint8_t> indices);
// 4-bit indices, high nibble first, to the table's pixel values (the indices themselves on a
// palette screen); an odd count takes its last pixel from the high nibble of one more byte.
void ConvertRow4(std::span<const uint32_t> table, std::span<uint8_t> destination,
                 std::span<const uint8_t> source, int16_t count);

// The value rotated left by n mod 16 bits.
uint16_t RotateWord(uint16_t value, int16_t n);
// Splits a colour into 8-bit red, green and blue (the 15- and 16-bit channels widened).
void ColourToRgb(int32_t colour, int16_t& red, int16_t& green, int16_t& blue);

}  // namespace vorn
