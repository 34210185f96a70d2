// The text console on the terminal the program was started from (vorntst).
//
// Screen: the console keeps its own 80x25 text screen, the one the program writes on (clear,
// cursor moves and lines change it as they change the PC's text screen), and draws it on the
// terminal with absolute positions only: each row that changed is rewritten from the first
// changed column (CSI row ; column H, the text, CSI K where the row got shorter), then the
// cursor is put where the screen's cursor stands. Automatic wrap is off while the program
// runs (CSI ? 7 l), so a terminal narrower than 80 columns or lower than 25 rows shows what
// fits, cut and never wrapped, and every character stays at its row and column. When the
// terminal is resized (SIGWINCH) the whole screen is drawn again. The normal screen is used,
// not the alternate one, so the last screen stays on the terminal after the program ends.
// Selecting a screen or a text size changes nothing: the terminal has only its text screen.
//
// Keyboard: the terminal is in raw mode, and its byte stream is parsed into keys
// (terminal_keys.h) and delivered to the machine's keyboard buffer. Bytes are taken at once
// whenever the terminal has some, at every console operation and in every wait, the way the
// keyboard interrupt filled the PC's buffer while the program was busy; so a key typed ahead
// of a wait is in the buffer before the wait begins and does not end it. Waits block in
// poll(2) until the terminal has input or is resized: a waiting program uses no processor time.
//
// Ctrl-C (byte 3 in raw mode) ends the program with status 130. The terminal's modes and its
// automatic wrap are restored on every way out: the normal end and Ctrl-C (by the destructor,
// as the program unwinds), and SIGINT, SIGTERM, SIGHUP and SIGQUIT (by a signal handler,
// which then lets the signal end the process as it would have: status 128 + the signal).
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/console_backend.h"
#include "../platform/frontend.h"
#include "terminal_keys.h"
#include "../platform/machine.h"
#include "../platform/text_screen.h"

namespace vorn::host {

class TerminalConsole final : public pc::ConsoleBackend, public pc::Frontend {
 public:
  // Takes over the terminal behind `input_fd` and `output_fd` (standard input and output for
  // vorntst): raw mode and the signal handlers. Returns null, with the reason in `error`,
  // when either is not a terminal or its modes cannot be set. One at a time per process.
  static std::unique_ptr<TerminalConsole> Open(pc::Machine& machine, std::string& error,
                                               int input_fd = 0, int output_fd = 1);
  // True when both are terminals, which Open needs. Otherwise vorntst runs in line mode
  // (line_console.h).
  static bool BothTerminals(int input_fd = 0, int output_fd = 1);
  ~TerminalConsole() override;  // restores the terminal's modes and the signal handlers
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // ConsoleBackend
  void Clear() override;
  void SelectTextScreen() override;
  void SelectCgaScreen() override;
  void SetTextSize(int columns, int rows) override;
  void MoveCursor(int row, int column) override;
  void WriteLine(std::string_view text) override;

  // Frontend
  void Publish(pc::Frame frame) override;
  void WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                    pc::Clock::time_point deadline) override;
  void EchoText(std::string_view line) override;

 private:
  TerminalConsole(pc::Machine& machine, int input_fd, int output_fd, const termios& saved);

  // Takes what the terminal has into the keyboard buffer, waiting up to `timeout_ms` for
  // the first byte (0: only what is there now; -1: without limit). A resize seen meanwhile
  // redraws the screen and ends the wait.
  void TakeInput(int timeout_ms);
  void Deliver(const std::vector<pc::Key>& keys);
  void Write(std::string_view bytes);

  // Reads the terminal's size (80x25 when it cannot tell).
  void ReadSize();
  // Brings the terminal up to the screen: the rows that differ from what it shows, then the
  // cursor.
  void Draw();
  // Erases the terminal and draws the whole screen (after a resize).
  void Redraw();

  pc::Machine& machine_;
  int input_fd_;
  int output_fd_;
  termios saved_modes_;
  TerminalKeyParser parser_;
  std::chrono::steady_clock::time_point escape_since_{};
  std::vector<pc::Key> parsed_;

  pc::TextScreen screen_;               // what the program wrote, 80x25
  std::vector<std::string> shown_;  // each terminal row as drawn, cut to the terminal's width
  int terminal_rows_ = 25;
  int terminal_columns_ = 80;
};

}  // namespace vorn::host
