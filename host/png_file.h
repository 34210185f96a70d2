// PNG files of the visible frame, for the window's screenshot key and for vorn-render.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "../platform/frame.h"

namespace vorn::host {

// Writes the frame as an 8-bit RGB PNG, FrameWidth x FrameHeight. The file is written under
// another name and renamed when complete, so it never shows half done. Returns false, with
// the reason in `error`, when there is no picture or the file cannot be written.
bool WritePng(const std::filesystem::path& path, const pc::Frame& frame, std::string& error);

// Writes `width` x `height` 0x00RRGGBB pixels, row by row, as an 8-bit RGB PNG.
bool WritePng(const std::filesystem::path& path, std::span<const uint32_t> xrgb, int width,
              int height, std::string& error);

// The first name "vorn-N.png" (N from 1) that does not exist yet in `folder`.
std::filesystem::path NextScreenshotName(const std::filesystem::path& folder);

}  // namespace vorn::host
