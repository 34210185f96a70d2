// ClearScreen and a full-screen FillBox at 32 bits beside a memset of the page's bytes, at
// every size of the scaling table (640x480: 1,228,800 bytes through the 64 KB window, 18
// window moves), and a box narrower than the screen, whose rows are separate runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "draw/shapes.h"
#include "video/pixels.h"

namespace vorn {
namespace {

using bench::CountPixels;

void BM_ClearScreen(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  bench::Screen32 screen(w, h);
  int32_t colour = 0x00102030;
  for (auto _ : state) {
    ClearScreen(colour);
    benchmark::DoNotOptimize(screen.machine().video().memory().data());
    benchmark::ClobberMemory();
    colour ^= 0x00010101;
  }
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_ClearScreen)->Apply(bench::EachSize);

void BM_Peer_Memset(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  std::vector<uint8_t> page(size_t(w) * h * 4);
  int value = 0x20;
  for (auto _ : state) {
    std::memset(page.data(), value, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
    value ^= 1;
  }
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_Peer_Memset)->Apply(bench::EachSize);

void BM_FillBox(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  bench::Screen32 screen(w, h);
  int32_t colour = 0x00112233;
  for (auto _ : state) {
    FillBox(0, 0, int16_t(w - 1), int16_t(h - 1), colour);
    benchmark::ClobberMemory();
    colour ^= 0x00FFFFFF;
  }
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_FillBox)->Args({640, 480});

// 600 of the 640 columns: 480 runs of 2400 bytes.
void BM_FillBox_600x480(benchmark::State& state) {
  bench::Screen32 screen(640, 480);
  int32_t colour = 0x00112233;
  for (auto _ : state) {
    FillBox(20, 0, 619, 479, colour);
    benchmark::ClobberMemory();
    colour ^= 0x00FFFFFF;
  }
  CountPixels(state, 600 * 480);
}
BENCHMARK(BM_FillBox_600x480);

}  // namespace
}  // namespace vorn
