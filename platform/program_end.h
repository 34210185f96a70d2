// Ending the program: unwinds to the program's entry, which restores the host and exits.
#pragma once

#include <functional>

namespace vorn::pc {

// Exit statuses of the kit.
enum ExitStatus : int {
  kExitOk = 0,
  kExitFailure = 1,     // a set-up, image or file failure
  kExitUsage = 2,       // a command line that does not parse, or a value refused
  kExitInterrupted = 130,
};

// The status of a program that a signal ended: 128 + the signal (SIGINT 130, SIGTERM 143,
// SIGHUP 129).
constexpr int ExitStatusForSignal(int signal_number) { return 128 + signal_number; }

// Marks a failure being reported for its lifetime: the message is shown and the program waits
// for its key before it ends with `status`. Meanwhile a request of the host to end the program
// normally (the window closed: status 0) ends it with `status` instead, so closing the window
// over "Unknown type." still ends with 1.
class FailureReport {
 public:
  explicit FailureReport(int status);
  ~FailureReport();
  FailureReport(const FailureReport&) = delete;
  FailureReport& operator=(const FailureReport&) = delete;

 private:
  int previous_;
};

// Thrown by EndProgram; caught only by RunProgram (and by tests).
struct ProgramEnd {
  int status;
};

[[noreturn]] void EndProgram(int status);

// Runs a program's main flow and returns its exit status: the status given to EndProgram,
// or kExitOk when the flow returns.
int RunProgram(const std::function<void()>& flow);

}  // namespace vorn::pc
