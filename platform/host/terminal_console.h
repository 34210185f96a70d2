// The text console on the terminal the program was started from (vorntst).
//
// Screen: the console operations become ECMA-48 control sequences on the terminal's output
// (clear: CSI H, CSI 2 J; move the cursor: CSI row ; column H; write a line: the text, then
// CR LF). The normal screen is used, not the alternate one, so the last screen stays on the
// terminal after the program ends. Selecting a screen or a text size changes nothing: the
// terminal has only its text screen.
//
// Keyboard: the terminal is in raw mode, and its byte stream is parsed into keys
// (terminal_keys.h) and delivered to the machine's keyboard buffer. Bytes are taken at once
// whenever the terminal has some, at every console operation and in every wait, the way the
// keyboard interrupt filled the PC's buffer while the program was busy; so a key typed ahead
// of a wait is in the buffer before the wait begins and does not end it. Waits block in
// poll(2) until the terminal has input: a waiting program uses no processor time.
//
// Ctrl-C (byte 3 in raw mode) ends the program with status 130. The terminal's modes are
// restored on every way out: the normal end and Ctrl-C (by the destructor, as the program
// unwinds), and SIGINT, SIGTERM, SIGHUP and SIGQUIT (by a signal handler, which then lets the
// signal end the process as it would have).
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../console_backend.h"
#include "../frontend.h"
#include "terminal_keys.h"
#include "../machine.h"

namespace vorn::pc {

class TerminalConsole final : public ConsoleBackend, public Frontend {
 public:
  // Takes over the terminal behind `input_fd` and `output_fd` (standard input and output for
  // vorntst): raw mode and the signal handlers. Returns null, with the reason in `error`,
  // when either is not a terminal or its modes cannot be set. One at a time per process.
  static std::unique_ptr<TerminalConsole> Open(Machine& machine, std::string& error,
                                               int input_fd = 0, int output_fd = 1);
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
  void Publish(Frame frame) override;
  void WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                    Clock::time_point deadline) override;
  void EchoText(std::string_view line) override;

 private:
  TerminalConsole(Machine& machine, int input_fd, int output_fd, const termios& saved);

  // Takes what the terminal has into the keyboard buffer, waiting up to `timeout_ms` for
  // the first byte (0: only what is there now; -1: without limit).
  void TakeInput(int timeout_ms);
  void Deliver(const std::vector<Key>& keys);
  void Write(std::string_view bytes);

  Machine& machine_;
  int input_fd_;
  int output_fd_;
  termios saved_modes_;
  TerminalKeyParser parser_;
  std::chrono::steady_clock::time_point escape_since_{};
  std::vector<Key> parsed_;
};

}  // namespace vorn::pc
