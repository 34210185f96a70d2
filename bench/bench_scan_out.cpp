// ScanOut of a 640x480 frame in each depth (what the window does for every shown frame),
// beside a memcpy of the 1,228,800 bytes of a 32-bit page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/frame.h"

namespace vorn {

namespace {

constexpr size_t kPageBytes = 640 * 480 * 4;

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

void BM_ScanOut_EachDepth_640x480(benchmark::State& state) {
  const pc::Frame frame = Page(uint8_t(state.range(0)));
  std::vector<uint32_t> rgb(640 * 480);
  for (auto _ : state) {
    pc::ScanOut(frame, rgb);
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}
BENCHMARK(BM_ScanOut_EachDepth_640x480)->Arg(8)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

void BM_Peer_Memcpy_Page_1228800(benchmark::State& state) {
  std::vector<uint8_t> from(kPageBytes, 0x5A), to(kPageBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}
BENCHMARK(BM_Peer_Memcpy_Page_1228800);

}  // namespace

}  // namespace vorn
