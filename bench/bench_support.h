// What the benchmarks share: pictures made by ImageMagick once per run, a machine in a mode
// of the kit, and the counter of time per pixel.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn::bench {

using Bytes = std::vector<uint8_t>;

// The sizes of the scaling benchmarks.
inline void EachSize(benchmark::internal::Benchmark* b) {
  b->Args({320, 200})->Args({640, 480})->Args({1024, 768})->Args({2048, 1536});
}

// The folder of this run's pictures; removed when the run ends.
inline const std::filesystem::path& PictureFolder() {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vorn_bench_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

// A plasma of width x height written by ImageMagick's convert with `options` into a file
// named `name`, whose extension chooses the format unless `format` gives it (e.g. "BMP3"
// for bitmaps with the 40-byte header). The plasma is seeded, so every run draws the same
// picture. Empty when convert failed.
inline const std::filesystem::path& MadeFile(const std::string& name, int width, int height,
                                             const std::string& options,
                                             const std::string& format = "") {
  static std::map<std::tuple<std::string, int, int>, std::filesystem::path> made;
  const auto key = std::make_tuple(name, width, height);
  if (auto found = made.find(key); found != made.end()) return found->second;
  const std::filesystem::path path =
      PictureFolder() / (std::to_string(width) + "x" + std::to_string(height) + "_" + name);
  const std::string command = "convert -seed 7 -size " + std::to_string(width) + "x" +
                              std::to_string(height) + " plasma:fractal " + options + " " +
                              (format.empty() ? "" : format + ":") + "'" + path.string() +
                              "' >/dev/null 2>&1";
  std::filesystem::path result;
  if (std::system(command.c_str()) == 0 && std::filesystem::exists(path)) result = path;
  return made.emplace(key, result).first->second;
}

inline Bytes FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh machine in the mode of that size at 32 bits per pixel.
class Screen32 {
 public:
  Screen32(int width, int height) {
    int16_t w = int16_t(width), h = int16_t(height), depth = 32;
    SetModeBySize(w, h, depth);
  }
  pc::Machine& machine() { return scope_.machine(); }

 private:
  pc::MachineScope scope_;
};

// Reports the time per pixel of `pixels` pixels per iteration (as pixels per second).
inline void CountPixels(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}

}  // namespace vorn::bench
