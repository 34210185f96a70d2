// PNG files of the visible frame, for the window's screenshot key and for vorn-render.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "../platform/frame.h"

namespace vorn::host {

// Writes the frame as a PNG (png_encoding.h), FrameWidth x FrameHeight. The file is written under
// another name and renamed when complete, so it never shows half done. Returns false, with
// the reason in `error`, when there is no picture or the file cannot be written.
bool WritePng(const std::filesystem::path& path, const pc::Frame& frame, std::string& error);

// Writes `width` x `height` 0x00RRGGBB pixels, row by row, as a PNG.
bool WritePng(const std::filesystem::path& path, std::span<const uint32_t> xrgb, int width,
              int height, std::string& error);

// A text chunk (tEXt) of a PNG: a keyword of 1 to 79 Latin-1 characters and its text.
struct PngText {
  std::string keyword, text;
};

// Writes the frame as a PNG (png_encoding.h: palette, grey or RGB) into `file`, which stays open, the text chunks before
// the pixels. Returns false, with the reason in `error` (the system's own when a write fails,
// e.g. "No space left on device"; `error_number` then holds its errno, else 0).
bool WritePng(std::FILE* file, const pc::Frame& frame, std::span<const PngText> texts,
              std::string& error, int& error_number);

// The text of the first tEXt chunk named `keyword` before the pixels of the PNG on `file`,
// read from where the file stands; nothing when the file is no PNG or has no such chunk.
std::optional<std::string> ReadPngText(std::FILE* file, std::string_view keyword);

// The first name "vorn-N.png" (N from 1) that does not exist yet in `folder`.
std::filesystem::path NextScreenshotName(const std::filesystem::path& folder);

}  // namespace vorn::host
