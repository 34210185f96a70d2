// ClearScreen on a whole 640x480 page at 32 bits (1,228,800 bytes through the 64 KB
// window, 18 window moves), beside a memset of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

constexpr size_t kPageBytes = 640 * 480 * 4;

void BM_ClearScreen_640x480x32(benchmark::State& state) {
  pc::MachineScope machine;
  int16_t depth = 32;
  SetMode640x480(depth);
  int32_t colour = 0x00102030;
  for (auto _ : state) {
    ClearScreen(colour);
    benchmark::DoNotOptimize(machine.machine().video().memory().data());
    benchmark::ClobberMemory();
    colour ^= 0x00010101;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}
BENCHMARK(BM_ClearScreen_640x480x32);

void BM_Peer_Memset_1228800(benchmark::State& state) {
  std::vector<uint8_t> page(kPageBytes);
  int value = 0x20;
  for (auto _ : state) {
    std::memset(page.data(), value, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
    value ^= 1;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}
BENCHMARK(BM_Peer_Memset_1228800);

}  // namespace

}  // namespace vorn
