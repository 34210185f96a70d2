// SIGINT, SIGTERM and SIGHUP for a program whose host must close its window before the
// process ends: the signal asks the program to end, the program unwinds, the host closes, and
// then the process ends by the same signal, so its status is 128 + the signal (130, 143, 129)
// as for a program the signal killed outright.
//
// While an EndingSignalWatch lives, each of those signals is caught (its handler only writes
// the signal's number into a pipe) and a thread of the watch calls `on_signal` with the
// status, outside the signal handler. A second signal of the same kind, while the first is
// being handled, ends the process at once, as the default action would.
#pragma once

#include <functional>
#include <thread>

namespace vorn::host {

class EndingSignalWatch {
 public:
  explicit EndingSignalWatch(std::function<void(int status)> on_signal);
  ~EndingSignalWatch();  // the previous handlers back
  EndingSignalWatch(const EndingSignalWatch&) = delete;
  EndingSignalWatch& operator=(const EndingSignalWatch&) = delete;

  // The first signal caught, or 0.
  int caught() const;

 private:
  std::function<void(int status)> on_signal_;
  std::thread watcher_;
};

// After the host has closed: ends the process by `signal_number` with its default action.
// Returns only when the signal does not end it (it is blocked or ignored).
void EndBySignal(int signal_number);

}  // namespace vorn::host
