// The road of the visible page to the window: the program thread's copy of the page at a safe
// point (Machine::Snapshot), then the frontend's pixels for the texture (XrgbPixels:
// a 32-bit page is the texture's format already; other depths go through
// ScanOut), for the kit's 640x480 32-bit mode, beside one memcpy of the page's 1,228,800 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/frame.h"
#include "platform/host/viewport.h"
#include "platform/machine.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

constexpr size_t kPageBytes = 640 * 480 * 4;

void BM_ScanOut_640x480x32(benchmark::State& state) {
  pc::MachineScope machine;
  int16_t depth = 32;
  SetMode640x480(depth);
  ClearScreen(0x00336699);
  std::vector<uint32_t> scratch;
  for (auto _ : state) {
    const pc::Frame frame = machine.machine().Snapshot();
    int pitch = 0;
    const void* texture = pc::XrgbPixels(frame, scratch, pitch);
    benchmark::DoNotOptimize(texture);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}
BENCHMARK(BM_ScanOut_640x480x32);

// The parts on their own: the copy on the program thread, and the conversion to 0x00RRGGBB
// that the frontend would need if it did not take 32-bit pages as they are.
void BM_ScanOut_Snapshot_640x480x32(benchmark::State& state) {
  pc::MachineScope machine;
  int16_t depth = 32;
  SetMode640x480(depth);
  for (auto _ : state) {
    pc::Frame frame = machine.machine().Snapshot();
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}
BENCHMARK(BM_ScanOut_Snapshot_640x480x32);

void BM_ScanOut_Convert_640x480x32(benchmark::State& state) {
  pc::MachineScope machine;
  int16_t depth = 32;
  SetMode640x480(depth);
  const pc::Frame frame = machine.machine().Snapshot();
  std::vector<uint32_t> window(640 * 480);
  for (auto _ : state) {
    pc::ScanOut(frame, window);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}
BENCHMARK(BM_ScanOut_Convert_640x480x32);

void BM_Peer_Memcpy_1228800(benchmark::State& state) {
  std::vector<uint8_t> from(kPageBytes, 0x5A), to(kPageBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kPageBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}
BENCHMARK(BM_Peer_Memcpy_1228800);

}  // namespace

}  // namespace vorn
