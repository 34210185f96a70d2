// Detecting VBE, setting a mode, pages, clip rectangle and the bank window.
#pragma once

#include <cstdint>

namespace vorn {

int16_t VesaDetect();                 // -1 when a VBE BIOS answered, else 0
uint32_t GetVideoMemory();            // TotalMemory x 65536
void SetPixelFormat(int16_t code);    // PixelFormat: 0 = 8, 1 = 15, 2 = 16, 3 = 32, 4 = 24 bits
void SetVideoMode(int16_t mode);      // a VBE mode number, or 0x13
void SetActivePage(int16_t page);
int16_t GetActivePage();
int16_t GetMaxPage();
void SetClip(int16_t left, int16_t top, int16_t right, int16_t bottom);  // right, bottom exclusive
int16_t GetBitsPerPixel();
int16_t GetBytesPerLine();
int16_t GetScreenWidth();
int16_t GetScreenHeight();
uint32_t ImageBufferSize(int16_t rows, int16_t pixels_per_row);
void SetBank(uint16_t block);         // positions the window on a 64 KB block

}  // namespace vorn
