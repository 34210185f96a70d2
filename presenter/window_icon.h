// vorn's window icon. Drawn with the library at build time by vorn-slides (tools/slides),
// which writes the source that defines it.
#pragma once

#include <array>
#include <cstdint>

namespace vorn::presenter {

inline constexpr int kWindowIconSize = 64;
// kWindowIconSize x kWindowIconSize pixels, 0xAARRGGBB, rows from the top.
extern const std::array<uint32_t, kWindowIconSize * kWindowIconSize> kWindowIcon;

}  // namespace vorn::presenter
