// ClearScreen and a full-screen FillBox at 32 bits beside a memset of the page's bytes, at
// every size of the scaling table (640x480: 1,228,800 bytes through the 64 KB window, 18
// window moves), and a box narrower than the screen, whose rows are separate runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A memset of a page of width x height 32-bit pixels, the value changing each time.
class PageMemset {
 public:
  PageMemset(int w, int h) : page_(size_t(w) * h * 4) {}
  void operator()() {
    std::memset(page_.data(), value_, page_.size());
    benchmark::DoNotOptimize(page_.data());
    benchmark::ClobberMemory();
    value_ ^= 1;
  }

 private:
  std::vector<uint8_t> page_;
  int value_ = 0x20;
};

// A box of the screen filled with FillBox, the colour changing each time.
class BoxFills {
 public:
  BoxFills(int16_t x1, int16_t y1, int16_t x2, int16_t y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
  void operator()() {
    FillBox(x1_, y1_, x2_, y2_, colour_);
    benchmark::ClobberMemory();
    colour_ ^= 0x00FFFFFF;
  }

 private:
  int16_t x1_, y1_, x2_, y2_;
  int32_t colour_ = 0x00112233;
};

// The fills and their memset by turns, for their ratios (bench::TakeTurns).
void BM_Turns_ClearScreen_Memset(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  bench::Screen32 screen(w, h);
  int32_t colour = 0x00102030;
  auto clear = [&] {
    ClearScreen(colour);
    benchmark::DoNotOptimize(screen.machine().video().memory().data());
    benchmark::ClobberMemory();
    colour ^= 0x00010101;
  };
  PageMemset memset(w, h);
  bench::TakeTurns(state, clear, memset);
}
BENCHMARK(BM_Turns_ClearScreen_Memset)->Apply(bench::EachSize);

void BM_Turns_FillBox_Memset(benchmark::State& state) {
  bench::Screen32 screen(640, 480);
  BoxFills fill(int16_t(state.range(0)), 0, int16_t(state.range(1)), 479);
  PageMemset memset(640, 480);
  bench::TakeTurns(state, fill, memset);
}
// The whole screen, and 600 of its 640 columns (480 runs of 2400 bytes).
BENCHMARK(BM_Turns_FillBox_Memset)->Args({0, 639})->Args({20, 619});

#if defined(__SSE2__)
// The page's bytes filled with streaming stores, which bypass the caches: the fill that costs
// the same per pixel at every size, because every size then goes to main memory.
void BM_Peer_StreamingFill(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const size_t lanes = size_t(w) * h / 4;  // 16 bytes each
  std::vector<uint8_t> bytes(lanes * 16 + 15);
  auto* page = reinterpret_cast<__m128i*>((uintptr_t(bytes.data()) + 15) & ~uintptr_t(15));
  int value = 0x20;
  for (auto _ : state) {
    const __m128i fill = _mm_set1_epi8(char(value));
    for (size_t i = 0; i < lanes; ++i) _mm_stream_si128(page + i, fill);
    _mm_sfence();
    benchmark::DoNotOptimize(page);
    benchmark::ClobberMemory();
    value ^= 1;
  }
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_Peer_StreamingFill)->Apply(bench::EachSize);
#endif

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

// The C library's fill of the same 480 rows of 2400 bytes, 2560 bytes apart, with no window:
// what the box's rows cost as separate runs, beside the one run of the page's memset (whose
// string store writes the lines it misses without reading them, which separate rows of a few
// KB cannot do as fast).
void BM_Peer_MemsetRows_600x480(benchmark::State& state) {
  std::vector<uint8_t> page(640 * 480 * 4);
  int value = 0x20;
  for (auto _ : state) {
    for (size_t row = 0; row < 480; ++row) std::memset(page.data() + row * 2560 + 80, value, 2400);
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
    value ^= 1;
  }
  CountPixels(state, 600 * 480);
}
BENCHMARK(BM_Peer_MemsetRows_600x480);

// Those rows and the page's memset by turns: what the C library's own fill of the box's rows
// costs beside the page's, the ratio that the box's goal sets against the page.
void BM_Turns_MemsetRows_Memset(benchmark::State& state) {
  std::vector<uint8_t> page(640 * 480 * 4);
  int value = 0x20;
  auto rows = [&] {
    for (size_t row = 0; row < 480; ++row) std::memset(page.data() + row * 2560 + 80, value, 2400);
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
    value ^= 1;
  };
  PageMemset memset(640, 480);
  bench::TakeTurns(state, rows, memset);
}
BENCHMARK(BM_Turns_MemsetRows_Memset);

}  // namespace
}  // namespace vorn
