// Uncompressed 24-bit bitmaps, written from rows of 32-bit screen pixel values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vorn {

namespace slides {

// Writes a width x height bitmap; `pixels` holds the rows top down as blue, green, red,
// reserved bytes (the 32-bit screen's pixel values). Returns false with `error` on failure.
bool WriteBmp24(const std::filesystem::path& path, std::span<const uint8_t> pixels, int width,
                int height, std::string& error);

}  // namespace slides

}  // namespace vorn
