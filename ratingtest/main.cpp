// vorntst: the rating questionnaire, on the terminal it was started from, or in line mode when
// its input or its output is not a terminal.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/console_backend.h"
#include "host/command_line.h"
#include "host/line_console.h"
#include "host/terminal_console.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "ratingtest/questionnaire.h"

using namespace vorn;

namespace {

constexpr host::ProgramDescription kProgram{
    "vorntst",
    "The VORN rating test: five yes/no questions about a game, then its rating. 8 and 2 move\n"
    "the mark between Yes and No, Enter answers, any key ends the result.\n"
    "When its input and output are both a terminal, it draws its screen there (Ctrl-C ends\n"
    "at once). Otherwise it runs in line mode: each screen is written once as plain lines,\n"
    "followed by an empty line, and each byte of the input is a key (CR or LF is Enter), e.g.\n"
    "  printf '8\\r\\r\\r2\\r\\r\\r' | vorntst\n"
    "Exit status: 0 done (in line mode also when the input ends after the last answer);\n"
    "1 the input ended before the last answer, the output cannot be written, or the terminal\n"
    "went away; 2 a bad option; 130 Ctrl-C or SIGINT; 129 SIGHUP; 143 SIGTERM.",
    {}};

// Line mode: the screens on standard output, the keys from standard input.
int RunInLines(pc::Machine& machine) {
  ratingtest::RatingRecord record;
  host::LineConsole lines(machine, kProgram.name, [&record] {
    // After the last answer the rating is out: the end of the input ends the closing wait as
    // its key would. Before it the answers are incomplete.
    if (record.total >= 0) return int(pc::kExitOk);
    size_t question = 0;
    while (question < record.answers.size() && record.answers[question] >= 0) ++question;
    std::fprintf(stderr, "vorntst: the input ended before the last answer, at question %zu of %zu.\n",
                 question + 1, record.answers.size());
    return int(pc::kExitFailure);
  });
  machine.AttachFrontend(&lines);
  const int status = pc::RunProgram([&record] { ratingtest::RunRatingTest(record); });
  machine.AttachFrontend(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  host::CommandValues options;
  if (auto status = host::ReadCommandLine(argc, argv, kProgram, options)) return *status;

  // The machine holds the keyboard buffer, and in line mode the text screen too; its video
  // memory is never shown.
  pc::MachineConfig config;
  config.adapter.memory_bytes = 256u << 10;
  pc::MachineScope machine(config);
  if (!host::TerminalConsole::BothTerminals()) return RunInLines(machine.machine());

  std::string error;
  std::unique_ptr<host::TerminalConsole> terminal = host::TerminalConsole::Open(machine.machine(), error);
  if (!terminal) {
    std::fprintf(stderr, "vorntst: cannot take over the terminal: %s.\n", error.c_str());
    return pc::kExitFailure;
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
