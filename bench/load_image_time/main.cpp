// vorn-load-image-time BITMAP [RUNS]: LoadImage of one bitmap at (0, 0) on the 640x480 32-bit
// screen, RUNS times (default 50), the file served from memory through the DOS file layer;
// prints the median and the fastest load in milliseconds. As many loads before them are not
// timed: they warm the caches and, in the web build, let the engine replace its first quick
// compilation of the WebAssembly with optimised code (V8 does so for hot functions only). For
// a 24-bit bitmap it then times its bare conversion the same way: the file's pixel bytes
// turned into 32-bit words in a buffer, one CopyTriplesToWords a row, with no file layer and
// no video window (the floor of a load); natively, where the web build's 128-bit lanes are
// built too (SIMDe), by turns with the same conversion in those lanes, the floor of the web
// build's loads on this processor. The same source is built natively (bench,
// -DVORN_BENCH=ON) and as WebAssembly in the web build, run under node, so the web build's
// loader can be compared with the native one on the same picture (bench/web_load_ratio.sh).
#include <algorithm>
#include <chrono>
#include <cstdint>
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
  std::printf("LoadImage %s: median %.4f ms, fastest %.4f ms (%d runs)\n", argv[1],
              ms[ms.size() / 2], ms.front(), runs);
  const bool headers = bytes.size() >= 54;
  const int32_t width = headers ? int32_t(bytes[18] | bytes[19] << 8 | bytes[20] << 16) : 0;
  const int32_t height = headers ? int32_t(bytes[22] | bytes[23] << 8 | bytes[24] << 16) : 0;
  const size_t offset = headers ? size_t(bytes[10] | bytes[11] << 8 | bytes[12] << 16) : 0;
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (headers && bytes[28] == 24 && width > 0 && height > 0 &&
      offset + stride * size_t(height) <= bytes.size()) {
    // The words start on a 64-byte line, as video memory does on both sides.
    std::vector<uint8_t> buffer(size_t(width) * size_t(height) * 4 + 63);
    uint8_t* const words = buffer.data() + (-reinterpret_cast<uintptr_t>(buffer.data()) & 63);
    // Natively, the web build's lanes too where they are built (SIMDe), by turns with the
    // native ones: how much of the web build's time its narrower lanes take.
    std::vector<pc::Lanes> lanes = {pc::kBestLanes};
    if (pc::kBestLanes != pc::Lanes::kSimd128 && pc::LanesAvailable(pc::Lanes::kSimd128)) {
      lanes.push_back(pc::Lanes::kSimd128);
    }
    auto convert = [&](pc::Lanes with) {
      for (int32_t row = 0; row < height; ++row) {
        const uint8_t* pixels = bytes.data() + offset + size_t(height - 1 - row) * stride;
        pc::CopyTriplesToWords(words + size_t(row) * size_t(width) * 4, pixels, size_t(width),
                               with);
      }
    };
    std::vector<std::vector<double>> bare(lanes.size());
    constexpr int kTurns = 10;
    for (int turn = -1; turn < kTurns; ++turn) {  // turn -1 warms, untimed
      for (size_t l = 0; l < lanes.size(); ++l) {
        const int count = turn < 0 ? runs : (runs + kTurns - 1) / kTurns;
        for (int i = 0; i < count; ++i) {
          const auto start = std::chrono::steady_clock::now();
          convert(lanes[l]);
          const auto end = std::chrono::steady_clock::now();
          if (turn >= 0) {
            bare[l].push_back(std::chrono::duration<double, std::milli>(end - start).count());
          }
        }
      }
    }
    for (size_t l = 0; l < lanes.size(); ++l) {
      std::vector<double>& times = bare[l];
      std::sort(times.begin(), times.end());
      std::printf("%s: median %.4f ms, fastest %.4f ms (%zu runs)\n",
                  l == 0 ? "bare conversion" : "conversion in the web lanes",
                  times[times.size() / 2], times.front(), times.size());
    }
  }
#ifdef __EMSCRIPTEN__
  // The page's build yields in its waits: one wait here gives this build the same Asyncify
  // instrumentation of the loader's calls.
  emscripten_sleep(0);
#endif
  return 0;
}
