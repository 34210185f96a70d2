// The mode module: finds a VBE mode by resolution and depth, sets it, keeps the pixel
// format, lists the usable modes, and returns to text mode.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

extern int16_t CurrentPixelFormat;

void SetModeBySize(int16_t& width, int16_t& height, int16_t& depth);
void SelectPixelFormat(int16_t& depth);
int16_t GetPixelFormat();
std::string ModeDescription(int16_t& n);  // "640x480 32 Bits (112h)", or empty
void RestoreTextMode();

void SetMode1024x768(int16_t& depth);
void SetMode1152x864(int16_t& depth);
void SetMode1280x1024(int16_t& depth);
void SetMode1280x960(int16_t& depth);
void SetMode1600x1200(int16_t& depth);
void SetMode1920x1080(int16_t& depth);
void SetMode1920x1200(int16_t& depth);
void SetMode1920x1440(int16_t& depth);
void SetMode2048x1536(int16_t& depth);
void SetMode320x200(int16_t& depth);   // ends with the 8x8 font
void SetMode320x240(int16_t& depth);   // ends with the 8x8 font
void SetMode320x400(int16_t& depth);   // ends with the 8x8 font
void SetMode320x480(int16_t& depth);
void SetMode400x300(int16_t& depth);
void SetMode512x384(int16_t& depth);
void SetMode640x350(int16_t& depth);
void SetMode640x400(int16_t& depth);
void SetMode640x480(int16_t& depth);
void SetMode720x480(int16_t& depth);
void SetMode720x576(int16_t& depth);
void SetMode800x600(int16_t& depth);

}  // namespace vorn
