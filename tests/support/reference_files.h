// The files of the comparisons with other decoders: their PNG decodes, the pictures under
// test read whole, and the shell commands of the tools that make them.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

namespace reference {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, row by row
};

// The screens the comparisons draw on: 640 x 480 and 320 x 200 at every depth.
struct ScreenCase {
  int width, depth;
};
inline std::ostream& operator<<(std::ostream& out, const ScreenCase& c) {
  return out << c.width << "x" << c.depth;
}
inline const std::vector<ScreenCase> kEveryScreen = {
    {640, 8}, {640, 15}, {640, 16}, {640, 24}, {640, 32},
    {320, 8}, {320, 15}, {320, 16}, {320, 24}, {320, 32},
};

// Any PNG as 8-bit components with alpha (palette expanded, grey widened).
inline std::optional<Picture> ReadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
  Picture picture;
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.argb.resize(size_t(picture.width) * size_t(picture.height));
  if (!png_image_finish_read(&image, nullptr, picture.argb.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tool command with each {key} replaced by its path, quoted for the shell.
inline std::string Command(
    std::string text,
    std::initializer_list<std::pair<std::string_view, std::filesystem::path>> paths) {
  for (const auto& [key, path] : paths) {
    // Appended piece by piece: g++ 12 at -O3 takes "{" + string for an overlapping copy.
    std::string mark, quoted;
    mark.append(1, '{').append(key).append(1, '}');
    quoted.append(1, '\'').append(path.string()).append(1, '\'');
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + quoted.size())) {
      text.replace(at, mark.size(), quoted);
    }
  }
  return text;
}

// Runs a command quietly, its input /dev/null (never the terminal the tests run in); true
// when it succeeded.
inline bool Shell(const std::string& command) {
  return std::system(("(" + command + ") </dev/null >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace reference

}  // namespace vorn
