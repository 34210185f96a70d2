// Work items run in long-lived worker processes, a few at a time, each item bounded in time.
//
// The library keeps one machine per process, so items run in worker processes forked from
// the caller (which must not have a machine of its own running). Each worker is forked once
// and takes item after item over a socket, with the descriptors the caller opened for it; a
// worker that crashes on an item, or that is stopped when the item's time is up, ends only
// that item, and a fresh worker takes the next. A confined worker may open nothing itself
// (worker_confinement.h): what it reads and writes comes over the socket.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vorn::render {

// How one item ended.
struct WorkerEnd {
  enum class Kind { kExited, kSignalled, kStopped };
  Kind kind = Kind::kExited;
  int value = 0;       // the item's exit status (kExited) or the worker's signal (kSignalled)
  std::string output;  // what the worker wrote on stdout and stderr for the item, at most
                       // kWorkerOutputBytes
};

constexpr size_t kWorkerOutputBytes = 16 * 1024;

// The descriptors the caller opens for an item and hands to its worker with it (-1: none).
// The worker's copies are closed after the item; the caller closes its own.
struct ItemFiles {
  int input = -1;
  int output = -1;
};

struct WorkerPlan {
  size_t items = 0;                       // items 0 .. items-1, started in order
  int workers = 1;                        // at most this many items at once
  std::chrono::milliseconds time_limit;   // an item still running after it is stopped
  std::chrono::milliseconds tick_every;   // how often `tick` is called while workers run
  bool confined = false;                  // each worker confined once it is forked
};

// Opens what an item's worker needs, in the caller, just before the item is handed over.
// Returns nothing when the item may go on, or the item's end, which it then meets at once
// without a worker.
using OpenItem = std::function<std::optional<WorkerEnd>(size_t item, ItemFiles& files)>;

// Runs `work(item, files)` in a worker for every item; its return value is the item's exit
// status. `open` (may be empty) gives each item its files first. `ended(item, end)` is called
// in the caller as each item ends, in the order they end; when it returns false no more
// items are started and the running ones are stopped without being reported. `tick()` is
// called about every `tick_every`, and at once when a signal interrupts the wait; its false
// stops the workers as `ended`'s does.
void RunWorkers(const WorkerPlan& plan, const OpenItem& open,
                const std::function<int(size_t item, const ItemFiles& files)>& work,
                const std::function<bool(size_t item, const WorkerEnd& end)>& ended,
                const std::function<bool()>& tick);

}  // namespace vorn::render
