// The readers' inner loop and the box fill against the plain memory moves they amount to:
// one 640-pixel 32-bit scan line beside memcpy of its 2560 bytes, and a full-screen FillBox
// beside memset of the 1228800 bytes of a 640 x 480 x 32 page (BM_Peer_Memset_1228800,
// bench_clear_screen.cpp). Rows cycle through the whole page, as a reader's do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "draw/scan_line.h"
#include "draw/shapes.h"
#include "platform/machine.h"
#include "platform/video_adapter.h"
#include "video/mode_switch.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr size_t kRowBytes = kWidth * 4;

// A fresh machine in 640 x 480 x 32 for one benchmark.
class Screen640x480x32 {
 public:
  Screen640x480x32() {
    for (const pc::ModeSpec& m : pc::StandardModeTable()) {
      if (m.width == kWidth && m.height == kHeight && m.bits_per_pixel == 32) {
        SetPixelFormat(3);
        SetVideoMode(int16_t(m.number));
        return;
      }
    }
  }

 private:
  pc::MachineScope scope_;
};

std::vector<uint8_t> TestRow() {
  std::vector<uint8_t> row(kRowBytes);
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + 3);
  return row;
}

void BM_PutScanLine_640x32(benchmark::State& state) {
  Screen640x480x32 screen;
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

void BM_FillBox_640x480x32(benchmark::State& state) {
  Screen640x480x32 screen;
  int32_t colour = 0x00112233;
  for (auto _ : state) {
    FillBox(0, 0, kWidth - 1, kHeight - 1, colour);
    colour ^= 0x00FFFFFF;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes * kHeight));
}
BENCHMARK(BM_FillBox_640x480x32);

// A box narrower than the screen: its rows are separate runs, one fill each.
void BM_FillBox_600x480x32(benchmark::State& state) {
  Screen640x480x32 screen;
  int32_t colour = 0x00112233;
  for (auto _ : state) {
    FillBox(20, 0, 619, kHeight - 1, colour);
    colour ^= 0x00FFFFFF;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 600 * 4 * kHeight);
}
BENCHMARK(BM_FillBox_600x480x32);

}  // namespace

}  // namespace vorn
