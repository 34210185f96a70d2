// What the benchmarks share: pictures made by ImageMagick once per run, a machine in a mode
// of the kit, and the counter of time per pixel.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn::bench {

using Bytes = std::vector<uint8_t>;

// The sizes of the scaling benchmarks.
inline void EachSize(benchmark::internal::Benchmark* b) {
  b->Args({320, 200})->Args({640, 480})->Args({1024, 768})->Args({2048, 1536});
}

// The folder of this run's pictures; removed when the run ends.
inline const std::filesystem::path& PictureFolder() {
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vorn_bench_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

// A plasma of width x height written by ImageMagick's convert with `options` into a file
// named `name`, whose extension chooses the format unless `format` gives it (e.g. "BMP3"
// for bitmaps with the 40-byte header). The plasma is seeded, so every run draws the same
// picture. Empty when convert failed.
inline const std::filesystem::path& MadeFile(const std::string& name, int width, int height,
                                             const std::string& options,
                                             const std::string& format = "") {
  static std::map<std::tuple<std::string, int, int>, std::filesystem::path> made;
  const auto key = std::make_tuple(name, width, height);
  if (auto found = made.find(key); found != made.end()) return found->second;
  const std::filesystem::path path =
      PictureFolder() / (std::to_string(width) + "x" + std::to_string(height) + "_" + name);
  const std::string command = "convert -seed 7 -size " + std::to_string(width) + "x" +
                              std::to_string(height) + " plasma:fractal " + options + " " +
                              (format.empty() ? "" : format + ":") + "'" + path.string() +
                              "' >/dev/null 2>&1";
  std::filesystem::path result;
  if (std::system(command.c_str()) == 0 && std::filesystem::exists(path)) result = path;
  return made.emplace(key, result).first->second;
}

inline Bytes FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh machine in the mode of that size at 32 bits per pixel.
class Screen32 {
 public:
  Screen32(int width, int height) {
    int16_t w = int16_t(width), h = int16_t(height), depth = 32;
    SetModeBySize(w, h, depth);
  }
  pc::Machine& machine() { return scope_.machine(); }

 private:
  pc::MachineScope scope_;
};

// Reports the time per pixel of `pixels` pixels per iteration (as pixels per second).
inline void CountPixels(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(int64_t(state.iterations()) * pixels);
}

// This thread's CPU time in nanoseconds.
inline double ThreadNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Our work and its peer, timed by turns so that both sides of a ratio see the same machine.
// On a machine shared with other work, the same work's cost drifts by a third or more over
// seconds; repetitions of one side and of the other, seconds apart, carry that drift into
// their ratio. Here a turn runs one side for about 20 ms (at least 8 calls, so that the
// caches the other side took cost a few percent of one call at most), and every benchmark
// iteration is a turn of each, in alternating order. Reported per repetition: each side's
// CPU time per call ("ours_ns", "peer_ns") and their ratio ("ratio"), whose median over the
// repetitions bench/ratios.sh judges.
template <class Ours, class Peer>
void TakeTurns(benchmark::State& state, Ours&& ours, Peer&& peer) {
  // A call of each first, untimed: pages touched and caches filled as in the turns.
  ours();
  peer();
  const double start = ThreadNanoseconds();
  ours();
  const double one_call = std::max(1.0, ThreadNanoseconds() - start);
  const int64_t calls = std::max<int64_t>(8, int64_t(20e6 / one_call));
  auto turn = [calls](auto& work) {
    const double t0 = ThreadNanoseconds();
    for (int64_t i = 0; i < calls; ++i) work();
    return ThreadNanoseconds() - t0;
  };
  double ours_ns = 0, peer_ns = 0;
  int64_t turns = 0;
  for (auto _ : state) {
    if (turns % 2 == 0) {
      ours_ns += turn(ours);
      peer_ns += turn(peer);
    } else {
      peer_ns += turn(peer);
      ours_ns += turn(ours);
    }
    ++turns;
  }
  const double per_call = double(std::max<int64_t>(1, turns) * calls);
  state.counters["ours_ns"] = ours_ns / per_call;
  state.counters["peer_ns"] = peer_ns / per_call;
  state.counters["ratio"] = peer_ns > 0 ? ours_ns / peer_ns : 0;
}

// A work made from the benchmark's arguments (width, height), timed alone: its time per pixel.
template <class Work>
void EachPage(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Work work(w, h);
  for (auto _ : state) work();
  CountPixels(state, int64_t(w) * h);
}

// Two works made from the benchmark's arguments (width, height), by turns.
template <class Ours, class Peer>
void PageTurns(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Ours ours(w, h);
  Peer peer(w, h);
  TakeTurns(state, ours, peer);
}

}  // namespace vorn::bench
