// Writing a frame as an 8-bit RGB PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vorn {

// Writes width x height pixels of 0x00RRGGBB, row by row; returns an error text, empty on
// success.
std::string WriteRgbPng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                        std::span<const uint32_t> xrgb);

}  // namespace vorn
