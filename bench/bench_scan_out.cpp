// The road of the visible page to the window: the program thread's copy of the page at a safe
// point (Machine::Snapshot), then the frontend's pixels for the texture (XrgbPixels: a 32-bit
// page is the texture's format already; other depths go through ScanOut), at every size of the
// scaling table, beside one memcpy of the page's bytes; and ScanOut of a 640x480 frame in each
// depth on its own. Each is timed alone and, against its peer, by turns (bench::TakeTurns).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "host/viewport.h"
#include "platform/frame.h"
#include "video/pixels.h"

namespace vorn {
namespace {

using bench::CountPixels;

// The scan-out of a cleared 32-bit screen of width x height.
class ScanOuts {
 public:
  ScanOuts(int w, int h) : screen_(w, h) { ClearScreen(0x00336699); }
  void operator()() {
    const pc::Frame frame = screen_.machine().Snapshot();
    int pitch = 0;
    const void* texture = host::XrgbPixels(frame, scratch_, pitch);
    benchmark::DoNotOptimize(texture);
    benchmark::ClobberMemory();
  }

 private:
  bench::Screen32 screen_;
  std::vector<uint32_t> scratch_;
};

// memcpy of a page of width x height 32-bit pixels.
class PageCopies {
 public:
  PageCopies(int w, int h) : from_(size_t(w) * h * 4, 0x5A), to_(from_.size()) {}
  void operator()() {
    std::memcpy(to_.data(), from_.data(), from_.size());
    benchmark::DoNotOptimize(to_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<uint8_t> from_, to_;
};

pc::Frame Page(uint8_t bits) {
  pc::Frame f;
  f.kind = pc::Frame::Kind::kGraphics;
  f.width = 640;
  f.height = 480;
  f.bits_per_pixel = bits;
  f.pitch = uint16_t(640 * ((bits + 7) / 8));
  f.pixels.resize(size_t(f.pitch) * f.height);
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = uint8_t(i * 13 + (i >> 9));
  for (size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = uint8_t(i % 64);
  return f;
}

// The conversion to 0x00RRGGBB alone of a 640x480 page of `bits` bits per pixel.
class Conversions {
 public:
  explicit Conversions(uint8_t bits) : frame_(Page(bits)) {}
  void operator()() {
    pc::ScanOut(frame_, rgb_);
    benchmark::DoNotOptimize(rgb_.data());
    benchmark::ClobberMemory();
  }

 private:
  pc::Frame frame_;
  std::vector<uint32_t> rgb_ = std::vector<uint32_t>(640 * 480);
};

void BM_ScanOut(benchmark::State& state) { bench::EachPage<ScanOuts>(state); }
BENCHMARK(BM_ScanOut)->Apply(bench::EachSize);

void BM_Peer_Memcpy_Page(benchmark::State& state) { bench::EachPage<PageCopies>(state); }
BENCHMARK(BM_Peer_Memcpy_Page)->Apply(bench::EachSize);

void BM_ScanOut_Convert_640x480(benchmark::State& state) {
  Conversions convert(uint8_t(state.range(0)));
  for (auto _ : state) convert();
  CountPixels(state, 640 * 480);
}
BENCHMARK(BM_ScanOut_Convert_640x480)->Arg(8)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

void BM_Turns_ScanOut_Memcpy(benchmark::State& state) {
  bench::PageTurns<ScanOuts, PageCopies>(state);
}
BENCHMARK(BM_Turns_ScanOut_Memcpy)->Apply(bench::EachSize);

// A page of the argument's depth against a 32-bit one.
void BM_Turns_ScanOut_Convert_640x480(benchmark::State& state) {
  Conversions convert(uint8_t(state.range(0))), convert32(32);
  bench::TakeTurns(state, convert, convert32);
}
BENCHMARK(BM_Turns_ScanOut_Convert_640x480)->Arg(8)->Arg(16);

}  // namespace
}  // namespace vorn
