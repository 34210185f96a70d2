// The text console without a terminal: line mode, for vorntst with its input or its output a
// pipe or a file (a script, a test harness, a screen reader that reads line by line).
//
// Screens: the program writes on the emulated PC's text screen, as it does in a window. The
// line console shows that screen when the program waits for a key, as it stands then, and
// only when it differs from the screen it showed last. So each screen appears once, however
// many writes and cursor moves made it, and a key that changes nothing shows nothing again.
// A screen is written as its rows with their trailing blanks cut, down to its last row that
// holds text, then one empty line: an empty line ends every screen, and tells a reader that
// the program now waits for a key. Characters outside printable ASCII are written as blanks,
// so the output holds printable ASCII and line feeds only: no escape codes, no cursor moves.
// A blank screen or a graphics screen is not shown.
//
// Keys: every byte of the input is one key, its character; nothing is parsed (an escape
// sequence is the bytes it is made of). A byte is read only when the program waits for a key
// and has taken every key before it, one byte per wait. So each byte counts as typed while the
// program waits, the screen is shown before each key, and the input is never read beyond the
// byte the program takes last: what follows stays there for the next reader. An input that is
// a terminal is left in its own modes: it sends a line at a time, when Enter is pressed.
//
// When the input ends while the program waits, the program ends with the status
// `at_end_of_input` returns (it writes its own message). An input that cannot be read or an
// output that cannot be written ends the program with a message on stderr and status 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "../platform/frontend.h"
#include "../platform/machine.h"

namespace vorn::host {

class LineConsole final : public pc::Frontend {
 public:
  // `program` names the program in messages. Standard input and output for vorntst.
  LineConsole(pc::Machine& machine, std::string_view program,
              std::function<int()> at_end_of_input, int input_fd = 0, int output_fd = 1);
  LineConsole(const LineConsole&) = delete;
  LineConsole& operator=(const LineConsole&) = delete;

  // Frontend
  void Publish(pc::Frame frame) override;
  void WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                    pc::Clock::time_point deadline) override;
  void EchoText(std::string_view line) override;

 private:
  // Writes the latest screen when it is not the one shown last.
  void ShowScreen();
  void Write(std::string_view bytes);
  [[noreturn]] void Fail(std::string_view what, int error_number);

  pc::Machine& machine_;
  std::string program_;
  std::function<int()> at_end_of_input_;
  int input_fd_;
  int output_fd_;
  std::string latest_;  // the screen as lines, as the program left it at its last frame
  std::string shown_;   // the screen as lines, as it was shown last
};

// The rows of a text frame as lines, each ended by "\n": trailing blanks cut, down to the last
// row that holds text (empty for a blank screen); characters outside printable ASCII read as
// blanks. Empty for a graphics frame.
std::string ScreenLines(const pc::Frame& frame);

}  // namespace vorn::host
