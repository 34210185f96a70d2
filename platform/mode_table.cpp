// The adapter's VBE mode table.
//
//   0x100..0x11B  the VESA numbers with their standard meanings:
//                 0x100 640x400x8    0x101 640x480x8    0x102 800x600x4   0x103 800x600x8
//                 0x104 1024x768x4   0x105 1024x768x8   0x106 1280x1024x4 0x107 1280x1024x8
//                 (0x108..0x10C, the VESA text modes, are not offered)
//                 0x10D..0x11B: 320x200, 640x480, 800x600, 1024x768, 1280x1024 each in
//                 15 bits (1:5:5:5), 16 bits (5:6:5) and 24 bits (8:8:8)
//   0x120 up      every other resolution of the resolution setters in 8, 15, 16, 24 and 32
//                 bits, and 32 bits (8:8:8 with 8 reserved) for the VESA resolutions, in the
//                 order of the setters' table, depths ascending
//
// 8-bit modes are packed pixel (MemoryModel 4), 4-bit ones planar (MemoryModel 3), the
// others direct colour (MemoryModel 6).
#include <utility>

#include "platform/video_adapter.h"
#include "platform/video_adapter_state.h"

namespace vorn::pc {
namespace {

ModeSpec Packed8(uint16_t number, uint16_t width, uint16_t height) {
  return ModeSpec{number, width, height, 8, 4, 0, 0, 0, 0};
}

ModeSpec Planar4(uint16_t number, uint16_t width, uint16_t height) {
  return ModeSpec{number, width, height, 4, 3, 0, 0, 0, 0};
}

ModeSpec Direct(uint16_t number, uint16_t width, uint16_t height, uint8_t bits) {
  switch (bits) {
    case 15: return ModeSpec{number, width, height, 15, 6, 5, 5, 5, 0};
    case 16: return ModeSpec{number, width, height, 16, 6, 5, 6, 5, 0};
    default: return ModeSpec{number, width, height, bits, 6, 8, 8, 8, 0};  // 24, 32
  }
}

ModeSpec OfDepth(uint16_t number, uint16_t width, uint16_t height, uint8_t bits) {
  return bits == 8 ? Packed8(number, width, height) : Direct(number, width, height, bits);
}

// The resolutions of the mode module's setters, in the order of their table.
constexpr std::pair<uint16_t, uint16_t> kSetterResolutions[] = {
    {1024, 768}, {1152, 864}, {1280, 1024}, {1280, 960}, {1600, 1200}, {1920, 1080},
    {1920, 1200}, {1920, 1440}, {2048, 1536}, {320, 200}, {320, 240}, {320, 400},
    {320, 480}, {400, 300}, {512, 384}, {640, 350}, {640, 400}, {640, 480},
    {720, 480}, {720, 576}, {800, 600},
};

constexpr uint8_t kDepths[] = {8, 15, 16, 24, 32};

}  // namespace

std::vector<ModeSpec> StandardModeTable() {
  std::vector<ModeSpec> t = {
      Packed8(0x100, 640, 400),        Packed8(0x101, 640, 480),
      Planar4(0x102, 800, 600),        Packed8(0x103, 800, 600),
      Planar4(0x104, 1024, 768),       Packed8(0x105, 1024, 768),
      Planar4(0x106, 1280, 1024),      Packed8(0x107, 1280, 1024),
      Direct(0x10D, 320, 200, 15),     Direct(0x10E, 320, 200, 16),
      Direct(0x10F, 320, 200, 24),     Direct(0x110, 640, 480, 15),
      Direct(0x111, 640, 480, 16),     Direct(0x112, 640, 480, 24),
      Direct(0x113, 800, 600, 15),     Direct(0x114, 800, 600, 16),
      Direct(0x115, 800, 600, 24),     Direct(0x116, 1024, 768, 15),
      Direct(0x117, 1024, 768, 16),    Direct(0x118, 1024, 768, 24),
      Direct(0x119, 1280, 1024, 15),   Direct(0x11A, 1280, 1024, 16),
      Direct(0x11B, 1280, 1024, 24),
  };
  const size_t vesa = t.size();
  auto known = [&](uint16_t w, uint16_t h, uint8_t bits) {
    for (size_t i = 0; i < vesa; ++i) {
      if (t[i].width == w && t[i].height == h && t[i].bits_per_pixel == bits) return true;
    }
    return false;
  };
  uint16_t next = 0x120;
  for (auto [w, h] : kSetterResolutions) {
    for (uint8_t bits : kDepths) {
      if (!known(w, h, bits)) t.push_back(OfDepth(next++, w, h, bits));
    }
  }
  return t;
}

uint16_t ScanLineBytes(const ModeSpec& mode) {
  if (mode.bytes_per_scan_line != 0) return mode.bytes_per_scan_line;
  if (mode.bits_per_pixel == 4) return uint16_t(mode.width / 8);
  return uint16_t(mode.width * ((mode.bits_per_pixel + 7) / 8));
}

uint8_t LastImagePage(const ModeSpec& mode, uint32_t memory_bytes) {
  // A planar mode keeps each of its four planes in its own quarter of memory.
  uint64_t page = uint64_t(ScanLineBytes(mode)) * mode.height;
  uint64_t room = mode.bits_per_pixel == 4 ? memory_bytes / 4 : memory_bytes;
  if (page == 0 || room < page) return 0;
  uint64_t pages = room / page;
  return uint8_t(pages - 1 > 255 ? 255 : pages - 1);
}

const ModeSpec& Mode13Spec() {
  static const ModeSpec entry = Packed8(kModeVga320, 320, 200);
  return entry;
}

}  // namespace vorn::pc
