// Scan lines: runs of pixel values to and from the screen, and the row converters that turn
// decoded image rows into pixel values of the current mode.
#pragma once

#include <cstdint>
#include <span>

// The buffer holds the run's pixel values; a run longer than the buffer draws or reads nothing.
void PutScanLine(int16_t y, int16_t x1, int16_t x2, std::span<const uint8_t> source);
void GetScanLine(int16_t y, int16_t x1, int16_t x2, std::span<uint8_t> destination);

// Converters write `count` pixel values; a count beyond either buffer converts nothing.
void ConvertRow24(std::span<uint8_t> destination, std::span<const uint8_t> source, int16_t count);
void ConvertRow8(std::span<const uint32_t> table, std::span<uint8_t> destination,
                 std::span<const uint8_t> source, int16_t count);
void ConvertRow4(std::span<const uint32_t> table, std::span<uint8_t> destination,
                 std::span<const uint8_t> source, int16_t count);

uint16_t RotateWord(uint16_t value, int16_t n);
void ColourToRgb(int32_t colour, int16_t& red, int16_t& green, int16_t& blue);
