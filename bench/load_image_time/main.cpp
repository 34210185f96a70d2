// vorn-load-image-time BITMAP [RUNS]: LoadImage of one bitmap at (0, 0) on the 640x480 32-bit
// screen, RUNS times (default 50), the file served from memory through the DOS file layer;
// prints the median and the fastest load in milliseconds. As many loads before them are not
// timed: they warm the caches and, in the web build, let the engine replace its first quick
// compilation of the WebAssembly with optimised code (V8 does so for hot functions only). For
// a 24-bit bitmap it then times its bare conversion the same way: the file's pixel bytes
// turned into 32-bit words in a buffer, one CopyTriplesToWords a row, with no file layer and
// no video window (the floor of a load). The same source is built natively (bench,
// -DVORN_BENCH=ON) and as WebAssembly in the web build, run under node, so the web build's
// loader can be compared with the native one on the same picture (bench/web_load_ratio.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/loader.h"
#include "platform/dos_files.h"
#include "platform/frame.h"
#include "platform/machine.h"
#include "platform/memory_moves.h"
#include "video/svga.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

using namespace vorn;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vorn-load-image-time BITMAP [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "vorn-load-image-time: cannot read %s\n", argv[1]);
    return 1;
  }
  pc::MachineScope machine;
  pc::AddMemoryFile("D:\\PICTURE.BMP", bytes);
  int16_t depth = 32;
  SetMode640x480(depth);

  std::vector<double> ms;
  for (int i = -runs; i < runs; ++i) {
    std::string name = "D:\\PICTURE.BMP";
    int16_t x = 0, y = 0;
    const auto start = std::chrono::steady_clock::now();
    LoadImage(name, x, y);
    const auto end = std::chrono::steady_clock::now();
    if (i >= 0) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  // The loads drew the picture: for a 640x480 24-bit bitmap, every pixel as the file holds it.
  const std::vector<uint32_t> shown = pc::ScanOut(machine.machine().Snapshot());
  if (bytes.size() >= 54 + 640 * 480 * 3 && bytes[28] == 24) {
    const size_t offset = bytes[10] | bytes[11] << 8 | bytes[12] << 16;
    for (size_t y = 0; y < 480; ++y) {
      for (size_t x = 0; x < 640; ++x) {
        const uint8_t* p = bytes.data() + offset + (479 - y) * 640 * 3 + x * 3;
        if (shown[y * 640 + x] != (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])) {
          std::fprintf(stderr, "vorn-load-image-time: pixel (%zu, %zu) is not the picture's\n", x, y);
          return 1;
        }
      }
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("LoadImage %s: median %.3f ms, fastest %.3f ms (%d runs)\n", argv[1],
              ms[ms.size() / 2], ms.front(), runs);
  const bool headers = bytes.size() >= 54;
  const int32_t width = headers ? int32_t(bytes[18] | bytes[19] << 8 | bytes[20] << 16) : 0;
  const int32_t height = headers ? int32_t(bytes[22] | bytes[23] << 8 | bytes[24] << 16) : 0;
  const size_t offset = headers ? size_t(bytes[10] | bytes[11] << 8 | bytes[12] << 16) : 0;
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (headers && bytes[28] == 24 && width > 0 && height > 0 &&
      offset + stride * size_t(height) <= bytes.size()) {
    std::vector<uint8_t> words(size_t(width) * size_t(height) * 4);
    std::vector<double> bare;
    for (int i = -runs; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      for (int32_t row = 0; row < height; ++row) {
        const uint8_t* pixels = bytes.data() + offset + size_t(height - 1 - row) * stride;
        pc::CopyTriplesToWords(words.data() + size_t(row) * size_t(width) * 4, pixels,
                               size_t(width));
      }
      const auto end = std::chrono::steady_clock::now();
      if (i >= 0) bare.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(bare.begin(), bare.end());
    std::printf("bare conversion: median %.3f ms, fastest %.3f ms (%d runs)\n",
                bare[bare.size() / 2], bare.front(), runs);
  }
#ifdef __EMSCRIPTEN__
  // The page's build yields in its waits: one wait here gives this build the same Asyncify
  // instrumentation of the loader's calls.
  emscripten_sleep(0);
#endif
  return 0;
}
