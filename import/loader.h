// The image loader: draws a BMP, ICO, CUR, PCX or GIF file with its top-left pixel at (x, y).
// The entry points complete the caller's name in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

void LoadImage(std::string& name, int16_t& x, int16_t& y);  // BMP, ICO, CUR
void LoadPcx(std::string& name, int16_t& x, int16_t& y);
void LoadGif(std::string& name, int16_t& x, int16_t& y);

// Shows the message at the top-left corner, waits for a key, returns to text mode and ends
// the program with a failure status.
[[noreturn]] void AbortImageLoad(std::string_view text);
// The same, with the reason the reader refused the file in words (load_reason.h); the screen
// and the window's terminal show `text` alone, a headless machine's standard error both.
[[noreturn]] void AbortImageLoad(std::string_view text, std::string_view reason);

// Sets DAC entry `index` to 6-bit red, green, blue.
void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace vorn
