// vorntst: the rating questionnaire, on the terminal it was started from.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/console_backend.h"
#include "host/command_line.h"
#include "host/terminal_console.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "ratingtest/questionnaire.h"

using namespace vorn;

namespace {

constexpr host::ProgramDescription kProgram{
    "vorntst",
    "The VORN rating test, in this terminal: five yes/no questions about a game, then its\n"
    "rating. 8 and 2 move the mark between Yes and No, Enter answers, any key ends the\n"
    "result; Ctrl-C ends at once.\n"
    "Exit status: 0 done; 1 the terminal went away while it ran; 2 no terminal or a\n"
    "bad option; 130 Ctrl-C or SIGINT; 129 SIGHUP; 143 SIGTERM.",
    {}};

}  // namespace

int main(int argc, char** argv) {
  host::CommandValues options;
  if (auto status = host::ReadCommandLine(argc, argv, kProgram, options)) return *status;

  // The machine only holds the keyboard buffer here: its video memory is never shown.
  pc::MachineConfig config;
  config.adapter.memory_bytes = 256u << 10;
  pc::MachineScope machine(config);

  std::string error;
  std::unique_ptr<host::TerminalConsole> terminal = host::TerminalConsole::Open(machine.machine(), error);
  if (!terminal) {
    std::fprintf(stderr, "vorntst: needs a terminal to run in: %s.\n", error.c_str());
    return pc::kExitNoTerminal;
  }
  machine.machine().AttachFrontend(terminal.get());
  int status;
  {
    pc::ConsoleBackendScope console(*terminal);
    ratingtest::RatingRecord record;
    status = pc::RunProgram([&record] { ratingtest::RunRatingTest(record); });
  }
  machine.machine().AttachFrontend(nullptr);
  terminal.reset();  // the terminal's modes back before the process ends
  return status;
}
