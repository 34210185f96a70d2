// The readers' inner loop against the plain memory move it amounts to: one 640-pixel 32-bit
// scan line beside memcpy of its 2560 bytes. Rows cycle through the whole page, as a
// reader's do, so 18 of the 480 cross a window end. Each is timed alone, and the two by turns
// (bench::TakeTurns).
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

// PutScanLine of the row on a 32-bit screen, the next line of the screen each time.
class ScanLinePuts {
 public:
  void operator()() {
    PutScanLine(int16_t(y_), 0, kWidth - 1, row_);
    if (++y_ == kHeight) y_ = 0;
  }

 private:
  bench::Screen32 screen_{kWidth, kHeight};
  std::vector<uint8_t> row_ = TestRow();
  int y_ = 0;
};

// memcpy of the row into a page of that size, the next line of the page each time.
class RowCopies {
 public:
  void operator()() {
    std::memcpy(page_.data() + size_t(y_) * kRowBytes, row_.data(), kRowBytes);
    benchmark::ClobberMemory();
    if (++y_ == kHeight) y_ = 0;
  }

 private:
  std::vector<uint8_t> page_ = std::vector<uint8_t>(kRowBytes * kHeight);
  std::vector<uint8_t> row_ = TestRow();
  int y_ = 0;
};

void BM_PutScanLine_640x32(benchmark::State& state) {
  ScanLinePuts put;
  for (auto _ : state) put();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes));
}
BENCHMARK(BM_PutScanLine_640x32);

void BM_Peer_Memcpy_2560(benchmark::State& state) {
  RowCopies copy;
  for (auto _ : state) copy();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes));
}
BENCHMARK(BM_Peer_Memcpy_2560);

void BM_Turns_PutScanLine_Memcpy(benchmark::State& state) {
  ScanLinePuts put;
  RowCopies copy;
  bench::TakeTurns(state, put, copy);
}
BENCHMARK(BM_Turns_PutScanLine_Memcpy);

}  // namespace
}  // namespace vorn
