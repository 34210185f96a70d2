// Ending the program: unwinds to the program's entry, which restores the host and exits.
#pragma once

#include <functional>

namespace vorn::pc {

// Exit statuses of the kit.
enum ExitStatus : int {
  kExitOk = 0,
  kExitFailure = 1,     // a set-up, image or file failure
  kExitNoTerminal = 2,  // vorntst started without a terminal
  kExitUsage = 2,       // a command line that does not parse, or a value refused
  kExitInterrupted = 130,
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
