// Ctrl-C (SIGINT), SIGTERM and SIGHUP turned into a request to stop, for a batch that ends in
// order: it stops its workers, tells what was done and exits 128 + the signal. While a
// StopSignals lives, the first of these signals is only noted; a second one of the same kind
// ends the process as it would have without it.
#pragma once

#include <string>

namespace vorn::render {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();  // the earlier handlers back
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that asked to stop, or 0.
  static int Caught();
  // For a worker process: Ctrl-C and a hang-up, which reach the whole process group, are left
  // to the batch that started it.
  static void LeaveToTheBatch();
};

// "SIGINT", "SIGTERM", "SIGHUP".
std::string SignalName(int signal);

}  // namespace vorn::render
