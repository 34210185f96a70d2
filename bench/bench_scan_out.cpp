// The road of the visible page to the window: the program thread's copy of the page at a safe
// point (Machine::Snapshot), then the frontend's pixels for the texture (XrgbPixels: a
// 32-bit page is the texture's format already; other depths go through ScanOut), at every size of the scaling table, beside one memcpy of the page's bytes; and
// ScanOut of a 640x480 frame in each depth on its own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "platform/frame.h"
#include "host/viewport.h"
#include "video/pixels.h"

namespace vorn {
namespace {

using bench::CountPixels;

void BM_ScanOut(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  bench::Screen32 screen(w, h);
  ClearScreen(0x00336699);
  std::vector<uint32_t> scratch;
  for (auto _ : state) {
    const pc::Frame frame = screen.machine().Snapshot();
    int pitch = 0;
    const void* texture = host::XrgbPixels(frame, scratch, pitch);
    benchmark::DoNotOptimize(texture);
    benchmark::ClobberMemory();
  }
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_ScanOut)->Apply(bench::EachSize);

void BM_Peer_Memcpy_Page(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const size_t bytes = size_t(w) * h * 4;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_Peer_Memcpy_Page)->Apply(bench::EachSize);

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

// The conversion to 0x00RRGGBB alone, by depth.
void BM_ScanOut_Convert_640x480(benchmark::State& state) {
  const pc::Frame frame = Page(uint8_t(state.range(0)));
  std::vector<uint32_t> rgb(640 * 480);
  for (auto _ : state) {
    pc::ScanOut(frame, rgb);
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  CountPixels(state, 640 * 480);
}
BENCHMARK(BM_ScanOut_Convert_640x480)->Arg(8)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

// By turns, for their ratios (bench::TakeTurns): the scan-out and a memcpy of the page, at
// every size; the conversion of a page of the argument's depth and of a 32-bit page.
void BM_Turns_ScanOut_Memcpy(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  bench::Screen32 screen(w, h);
  ClearScreen(0x00336699);
  std::vector<uint32_t> scratch;
  auto scan_out = [&] {
    const pc::Frame frame = screen.machine().Snapshot();
    int pitch = 0;
    const void* texture = host::XrgbPixels(frame, scratch, pitch);
    benchmark::DoNotOptimize(texture);
    benchmark::ClobberMemory();
  };
  const size_t bytes = size_t(w) * h * 4;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  auto copy = [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  };
  bench::TakeTurns(state, scan_out, copy);
}
BENCHMARK(BM_Turns_ScanOut_Memcpy)->Apply(bench::EachSize);

void BM_Turns_ScanOut_Convert_640x480(benchmark::State& state) {
  const pc::Frame frame = Page(uint8_t(state.range(0))), frame32 = Page(32);
  std::vector<uint32_t> rgb(640 * 480), rgb32(640 * 480);
  auto convert = [&](const pc::Frame& f, std::vector<uint32_t>& out) {
    pc::ScanOut(f, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  };
  bench::TakeTurns(state, [&] { convert(frame, rgb); }, [&] { convert(frame32, rgb32); });
}
BENCHMARK(BM_Turns_ScanOut_Convert_640x480)->Arg(8)->Arg(16);

}  // namespace
}  // namespace vorn
