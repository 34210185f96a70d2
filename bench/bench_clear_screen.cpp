// ClearScreen and a full-screen FillBox at 32 bits beside a memset of the page's bytes, at
// every size of the scaling table (640x480: 1,228,800 bytes through the 64 KB window, 18
// window moves), and a box narrower than the screen, whose rows are separate runs. Each work
// is timed alone and, against its memset, by turns (bench::TakeTurns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bench/bench_support.h"
#include "draw/shapes.h"
#include "platform/memory_moves.h"
#include "video/pixels.h"

namespace vorn {
namespace {

using bench::CountPixels;

// ClearScreen of a 32-bit screen of width x height, the colour changing each time.
class ScreenClears {
 public:
  ScreenClears(int w, int h) : screen_(w, h) {}
  void operator()() {
    ClearScreen(colour_);
    benchmark::DoNotOptimize(screen_.machine().video().memory().data());
    benchmark::ClobberMemory();
    colour_ ^= 0x00010101;
  }

 private:
  bench::Screen32 screen_;
  int32_t colour_ = 0x00102030;
};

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

// The kit's own fill of the page in pieces of 64 KB with no window, the value changing each
// time: what ClearScreen costs without the window's calls, which fills the page one block at
// a time with the same stores.
class PieceFills {
 public:
  PieceFills(int w, int h) : page_(size_t(w) * h * 4) {}
  void operator()() {
    for (size_t at = 0; at < page_.size(); at += 0x10000) {
      const size_t bytes = std::min<size_t>(0x10000, page_.size() - at);
      pc::FillWordRows(page_.data() + at, 0, word_, bytes / 4, 1, page_.size());
    }
    benchmark::DoNotOptimize(page_.data());
    benchmark::ClobberMemory();
    word_ ^= 0x00FFFFFF;
  }

 private:
  std::vector<uint8_t> page_;
  uint32_t word_ = 0x00112233;
};

// FillBox of columns x1 ... x2 of every row of a 32-bit screen of width x height, the colour
// changing each time.
class BoxFills {
 public:
  BoxFills(int w, int h, int16_t x1, int16_t x2)
      : screen_(w, h), x1_(x1), x2_(x2), y2_(int16_t(h - 1)) {}
  void operator()() {
    FillBox(x1_, 0, x2_, y2_, colour_);
    benchmark::ClobberMemory();
    colour_ ^= 0x00FFFFFF;
  }

 private:
  bench::Screen32 screen_;
  int16_t x1_, x2_, y2_;
  int32_t colour_ = 0x00112233;
};

// The 480 rows of 2400 bytes of the box of 600 of 640 columns, 2560 bytes apart, in plain
// memory with no window, the value changing each time. kMemset: the C library's memset of
// each row, what the box's rows cost as separate runs beside the one run of the page's memset
// (whose string store writes the lines it misses without reading them, which separate rows of
// a few KB cannot do as fast). kOwnFill: the kit's own row fill, in one call as FillBox makes
// it for the rows in a window: the floor of the box's rows without the window. kOwnVectors:
// not the rows but the whole page as one run of the kit's vector stores, the stores those rows
// take (they are too short for the string store) with no row ends: the floor of a box
// narrower than the screen beside the page's memset, since vector stores read each line
// before they write it.
enum class RowsBy { kMemset, kOwnFill, kOwnVectors };
template <RowsBy kBy>
class BoxRows {
 public:
  void operator()() {
    if constexpr (kBy == RowsBy::kMemset) {
      for (size_t row = 0; row < 480; ++row) {
        std::memset(page_.data() + row * 2560 + 80, int(word_ & 0xFF), 2400);
      }
    } else if constexpr (kBy == RowsBy::kOwnFill) {
      pc::FillWordRows(page_.data() + 80, 2560, word_, 600, 480, size_t(2400) * 480);
    } else {
      const size_t extent_in_cache = 0;  // chooses the vector stores whatever the page's size
      pc::FillWordRows(page_.data(), 0, word_, 640 * 480, 1, extent_in_cache);
    }
    benchmark::DoNotOptimize(page_.data());
    benchmark::ClobberMemory();
    word_ ^= 0x00FFFFFF;
  }

 private:
  std::vector<uint8_t> page_ = std::vector<uint8_t>(640 * 480 * 4);
  uint32_t word_ = 0x00112233;
};
using RowsMemset = BoxRows<RowsBy::kMemset>;
using RowsFill = BoxRows<RowsBy::kOwnFill>;
using PageVectorFill = BoxRows<RowsBy::kOwnVectors>;

void BM_ClearScreen(benchmark::State& state) { bench::EachPage<ScreenClears>(state); }
BENCHMARK(BM_ClearScreen)->Apply(bench::EachSize);

void BM_Peer_Memset(benchmark::State& state) { bench::EachPage<PageMemset>(state); }
BENCHMARK(BM_Peer_Memset)->Apply(bench::EachSize);

void BM_Turns_ClearScreen_Memset(benchmark::State& state) {
  bench::PageTurns<ScreenClears, PageMemset>(state);
}
BENCHMARK(BM_Turns_ClearScreen_Memset)->Apply(bench::EachSize);

// ClearScreen's floor: its fill of the page's blocks with no window, beside the page memset.
void BM_Turns_PieceFills_Memset(benchmark::State& state) {
  bench::PageTurns<PieceFills, PageMemset>(state);
}
BENCHMARK(BM_Turns_PieceFills_Memset)->Apply(bench::EachSize);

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
  BoxFills fill(w, h, 0, int16_t(w - 1));
  for (auto _ : state) fill();
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_FillBox)->Args({640, 480});

// 600 of the 640 columns: 480 runs of 2400 bytes.
void BM_FillBox_600x480(benchmark::State& state) {
  BoxFills fill(640, 480, 20, 619);
  for (auto _ : state) fill();
  CountPixels(state, 600 * 480);
}
BENCHMARK(BM_FillBox_600x480);

void BM_Peer_MemsetRows_600x480(benchmark::State& state) {
  RowsMemset rows;
  for (auto _ : state) rows();
  CountPixels(state, 600 * 480);
}
BENCHMARK(BM_Peer_MemsetRows_600x480);

// Columns x1 ... x2 of a 640x480 screen (the arguments) against the page's memset.
void BM_Turns_FillBox_Memset(benchmark::State& state) {
  BoxFills fill(640, 480, int16_t(state.range(0)), int16_t(state.range(1)));
  PageMemset memset(640, 480);
  bench::TakeTurns(state, fill, memset);
}
// The whole screen, and 600 of its 640 columns.
BENCHMARK(BM_Turns_FillBox_Memset)->Args({0, 639})->Args({20, 619});

// The C library's own fill of the box's rows beside its page memset: the ratio that the box's
// goal sets against the page, for the library itself.
void BM_Turns_MemsetRows_Memset(benchmark::State& state) {
  RowsMemset rows;
  PageMemset memset(640, 480);
  bench::TakeTurns(state, rows, memset);
}
BENCHMARK(BM_Turns_MemsetRows_Memset);

// The kit's own fill of the box's rows with no window beside the page memset: what FillBox
// 600x480 would cost without the window and the screen.
void BM_Turns_RowsFill_Memset(benchmark::State& state) {
  RowsFill rows;
  PageMemset memset(640, 480);
  bench::TakeTurns(state, rows, memset);
}
BENCHMARK(BM_Turns_RowsFill_Memset);

// The kit's vector stores over the whole page beside the page's memset: the floor of FillBox
// 600x480's goal, whose rows take those stores.
void BM_Turns_VectorFill_Memset(benchmark::State& state) {
  PageVectorFill fill;
  PageMemset memset(640, 480);
  bench::TakeTurns(state, fill, memset);
}
BENCHMARK(BM_Turns_VectorFill_Memset);

// FillBox 600x480 beside the same rows in one call with no window: what the window's moves and
// the rows split at block ends cost.
void BM_Turns_FillBox_RowsFill(benchmark::State& state) {
  BoxFills fill(640, 480, 20, 619);
  RowsFill rows;
  bench::TakeTurns(state, fill, rows);
}
BENCHMARK(BM_Turns_FillBox_RowsFill);

}  // namespace
}  // namespace vorn
