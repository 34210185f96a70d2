// GIF pictures, in three steps around a state record so that the images of one file can be
// drawn one after another: GifOpen reads the header and the Global Color Table, GifNextImage
// decodes and draws the next image, GifClose closes the file. LoadGif (import/loader.h) runs
// the three steps once each and so draws the file's first image.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

// The state kept between the three steps. All zero before GifOpen and after GifClose.
// File positions count from 1: position p is the byte at offset p - 1.
struct GifReader {
  int16_t File = 0;            // file number of the open file
  int16_t ScreenWidth = 0;     // Logical Screen Width
  int16_t ScreenHeight = 0;    // Logical Screen Height
  int16_t Background = 0;      // Background Color Index
  int16_t NoGlobalTable = 0;   // -1 without a Global Color Table, 0 with one
  int16_t GlobalCount = 0;     // 2 to the power (Size of Global Color Table + 1)
  // The Global Color Table as read (red, green, blue per entry); the bytes beyond
  // 3 x GlobalCount hold blanks. Left as it was when the file has no global table.
  std::array<uint8_t, 768> GlobalTable{};
  int16_t Repeat = 0;          // 1: after the Trailer, the next image is the first again
  int32_t FirstPosition = 0;   // just after the header and the Global Color Table
  int32_t ResumePosition = 0;  // where the next GifNextImage begins reading blocks
  int16_t TrailerSeen = 0;     // 1 once the Trailer has been read
};

// Opens the file read-only (a missing file reads as empty) and fills the record from the
// header. On an 8-bit screen the Global Color Table goes to the DAC.
void GifOpen(const std::string& name, GifReader& reader);

// Draws the next image of the file with the logical screen's top-left corner at (x, y), or
// reads up to the Trailer. The first call fills the logical screen with the background.
void GifNextImage(int16_t x, int16_t y, GifReader& reader);

// Closes the file and zeroes the record.
void GifClose(GifReader& reader);

}  // namespace vorn
