// A machine in a chosen 640 x 480 (or other) mode, and direct looks into its video memory
// for the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine.h"
#include "platform/video_adapter.h"
#include "support/machine_fixture.h"
#include "video/mode_switch.h"
#include "video/screen_state.h"

namespace vorn {

// PixelFormat code of a depth: 0 = 8, 1 = 15, 2 = 16, 3 = 32, 4 = 24 bits.
inline int16_t PixelFormatOf(int bits) {
  switch (bits) {
    case 8: return 0;
    case 15: return 1;
    case 16: return 2;
    case 32: return 3;
    default: return 4;
  }
}

inline int BytesOf(int bits) { return bits == 8 ? 1 : bits <= 16 ? 2 : bits / 8; }

class DrawTest : public MachineTest {
 protected:
  // Sets the first mode of the standard table with this size and depth.
  void SetMode(int bits, int width = 640, int height = 480) {
    for (const pc::ModeSpec& m : pc::StandardModeTable()) {
      if (m.width == width && m.height == height && m.bits_per_pixel == bits) {
        SetPixelFormat(PixelFormatOf(bits));
        SetVideoMode(int16_t(m.number));
        ASSERT_EQ(Screen.ModeInfo.BitsPerPixel(), bits);
        ASSERT_EQ(Screen.BytesPerPixel, BytesOf(bits));
        return;
      }
    }
    FAIL() << "no mode " << width << "x" << height << "x" << bits;
  }

  std::span<uint8_t> vram() { return machine().video().memory(); }
  int bpp() const { return Screen.BytesPerPixel; }
  size_t pitch() const { return Screen.ModeInfo.BytesPerScanLine(); }
  size_t ByteAt(int x, int y) const { return size_t(y) * pitch() + size_t(x) * bpp(); }

  // The pixel at (x, y) of page 0 as stored, lowest byte first.
  uint32_t Stored(int x, int y) {
    uint32_t v = 0;
    for (int i = 0; i < bpp(); ++i) v |= uint32_t(vram()[ByteAt(x, y) + i]) << (8 * i);
    return v;
  }
  void Store(int x, int y, uint32_t v) {
    for (int i = 0; i < bpp(); ++i) vram()[ByteAt(x, y) + i] = uint8_t(v >> (8 * i));
  }

  // Fills page 0 with one byte.
  void FillPage(uint8_t byte) {
    std::fill_n(vram().begin(), pitch() * Screen.ModeInfo.YResolution(), byte);
  }

  // Every pixel of page 0 that is not all `background` bytes.
  std::vector<std::pair<int, int>> Changed(uint8_t background = 0) {
    std::vector<std::pair<int, int>> out;
    const int w = Screen.ModeInfo.XResolution(), h = Screen.ModeInfo.YResolution();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        for (int i = 0; i < bpp(); ++i) {
          if (vram()[ByteAt(x, y) + i] != background) {
            out.emplace_back(x, y);
            break;
          }
        }
      }
    }
    return out;
  }

  uint32_t window_calls() { return machine().video().window_calls(); }
};

}  // namespace vorn
