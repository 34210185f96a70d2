// Work items run in worker processes, a few at a time, each bounded in time.
//
// The library keeps one machine per process, so each item runs in a process of its own,
// forked from the caller (which must not have a machine of its own running). A worker that
// crashes, or that is stopped when its time is up, ends only itself; the others go on.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace vorn::render {

// How one item's worker ended.
struct WorkerEnd {
  enum class Kind { kExited, kSignalled, kStopped };
  Kind kind = Kind::kExited;
  int value = 0;       // the exit status (kExited) or the signal (kSignalled)
  std::string output;  // what the worker wrote on stdout and stderr, at most kWorkerOutputBytes
};

constexpr size_t kWorkerOutputBytes = 16 * 1024;

struct WorkerPlan {
  size_t items = 0;                       // items 0 .. items-1, started in order
  int workers = 1;                        // at most this many at once
  std::chrono::milliseconds time_limit;   // a worker still running after it is stopped
  std::chrono::milliseconds tick_every;   // how often `tick` is called while workers run
};

// Runs `work(item)` in a worker for every item; its return value is the worker's exit
// status. `ended(item, end)` is called in the caller as each worker ends, in the order they
// end; when it returns false no more items are started and the running workers are stopped
// without being reported. `tick()` is called about every `tick_every`, and at once when a
// signal interrupts the wait; its false stops the workers as `ended`'s does.
void RunWorkers(const WorkerPlan& plan, const std::function<int(size_t item)>& work,
                const std::function<bool(size_t item, const WorkerEnd& end)>& ended,
                const std::function<bool()>& tick);

}  // namespace vorn::render
