// The readers' inner loop against the plain memory move it amounts to: one 640-pixel 32-bit
// scan line beside memcpy of its 2560 bytes. Rows cycle through the whole page, as a
// reader's do, so 18 of the 480 cross a window end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "draw/scan_line.h"

namespace vorn {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr size_t kRowBytes = kWidth * 4;

std::vector<uint8_t> TestRow() {
  std::vector<uint8_t> row(kRowBytes);
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + 3);
  return row;
}

void BM_PutScanLine_640x32(benchmark::State& state) {
  bench::Screen32 screen(kWidth, kHeight);
  const std::vector<uint8_t> row = TestRow();
  int y = 0;
  for (auto _ : state) {
    PutScanLine(int16_t(y), 0, kWidth - 1, row);
    if (++y == kHeight) y = 0;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes));
}
BENCHMARK(BM_PutScanLine_640x32);

void BM_Peer_Memcpy_2560(benchmark::State& state) {
  std::vector<uint8_t> page(kRowBytes * kHeight);
  const std::vector<uint8_t> row = TestRow();
  int y = 0;
  for (auto _ : state) {
    std::memcpy(page.data() + size_t(y) * kRowBytes, row.data(), kRowBytes);
    benchmark::ClobberMemory();
    if (++y == kHeight) y = 0;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes));
}
BENCHMARK(BM_Peer_Memcpy_2560);

// The two by turns, for their ratio (bench::TakeTurns).
void BM_Turns_PutScanLine_Memcpy(benchmark::State& state) {
  bench::Screen32 screen(kWidth, kHeight);
  std::vector<uint8_t> page(kRowBytes * kHeight);
  const std::vector<uint8_t> row = TestRow();
  int line = 0, copied = 0;
  auto put = [&] {
    PutScanLine(int16_t(line), 0, kWidth - 1, row);
    if (++line == kHeight) line = 0;
  };
  auto copy = [&] {
    std::memcpy(page.data() + size_t(copied) * kRowBytes, row.data(), kRowBytes);
    benchmark::ClobberMemory();
    if (++copied == kHeight) copied = 0;
  };
  bench::TakeTurns(state, put, copy);
}
BENCHMARK(BM_Turns_PutScanLine_Memcpy);

}  // namespace
}  // namespace vorn
