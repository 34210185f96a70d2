#include "platform/host/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/program_end.h"
#include "platform/safe_point.h"

namespace vorn::pc {
namespace {

using std::chrono::steady_clock;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kReadChunk = 256;

// What the signal handler needs to put the terminal back; set before the handlers go in.
volatile sig_atomic_t g_taken = 0;
int g_restore_fd = -1;
termios g_restore_modes;
struct sigaction g_previous_actions[std::size(kHandledSignals)];

extern "C" void RestoreTerminalAndResignal(int signal_number) {
  if (g_taken) tcsetattr(g_restore_fd, TCSANOW, &g_restore_modes);
  // SA_RESETHAND has put the default action back: the signal, raised again, ends the
  // process as soon as this handler returns.
  raise(signal_number);
}

// Milliseconds until `until` for poll(2), rounded up so a wait never ends early; -1 when the
// deadline is beyond what poll can wait (a wait without limit).
int TimeoutMs(steady_clock::time_point now, steady_clock::time_point until) {
  if (until <= now) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return ms > INT_MAX ? -1 : int(ms);
}

[[noreturn]] void TerminalLost() {
  // Nothing can be shown or read any more.
  EndProgram(kExitFailure);
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::Open(Machine& machine, std::string& error,
                                                       int input_fd, int output_fd) {
  if (!isatty(input_fd) || !isatty(output_fd)) {
    error = "its input and output must be a terminal";
    return nullptr;
  }
  if (g_taken) {
    error = "the terminal is already taken";
    return nullptr;
  }
  termios saved;
  if (tcgetattr(input_fd, &saved) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  termios raw = saved;
  cfmakeraw(&raw);  // bytes as typed (Enter is CR, Ctrl-C is byte 3), output unprocessed
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  g_restore_fd = input_fd;
  g_restore_modes = saved;
  g_taken = 1;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndResignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(kHandledSignals[i], &action, &g_previous_actions[i]);
  }
  if (tcsetattr(input_fd, TCSANOW, &raw) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      sigaction(kHandledSignals[i], &g_previous_actions[i], nullptr);
    }
    g_taken = 0;
    return nullptr;
  }
  return std::unique_ptr<TerminalConsole>(
      new TerminalConsole(machine, input_fd, output_fd, saved));
}

TerminalConsole::TerminalConsole(Machine& machine, int input_fd, int output_fd,
                                 const termios& saved)
    : machine_(machine), input_fd_(input_fd), output_fd_(output_fd), saved_modes_(saved) {}

TerminalConsole::~TerminalConsole() {
  // Output already written reaches the terminal before its modes change back.
  tcsetattr(input_fd_, TCSADRAIN, &saved_modes_);
  g_taken = 0;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], &g_previous_actions[i], nullptr);
  }
}

void TerminalConsole::Clear() {
  TakeInput(0);
  Write("\x1b[H\x1b[2J");  // cursor to row 1, column 1; erase the whole screen
}

// The terminal has only its text screen, in the size the user gave it.
void TerminalConsole::SelectTextScreen() { TakeInput(0); }
void TerminalConsole::SelectCgaScreen() { TakeInput(0); }
void TerminalConsole::SetTextSize(int, int) { TakeInput(0); }

void TerminalConsole::MoveCursor(int row, int column) {
  TakeInput(0);
  Write("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void TerminalConsole::WriteLine(std::string_view text) {
  TakeInput(0);
  std::string line(text);
  line += "\r\n";
  Write(line);
}

// A terminal shows no frames; nothing asks it for one.
void TerminalConsole::Publish(Frame) {}

// The console's lines are written on the terminal itself; there is nowhere else to echo.
void TerminalConsole::EchoText(std::string_view) {}

void TerminalConsole::WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                                   Clock::time_point deadline) {
  for (;;) {
    TakeInput(0);
    if (machine_.keyboard().arrivals() > keys_seen) return;
    if (machine_.mouse().events() > mouse_events_seen) return;
    if (detail::attention.load(std::memory_order_relaxed) != 0) return;
    steady_clock::time_point now = steady_clock::now();
    if (now >= deadline) return;
    steady_clock::time_point until = deadline;
    if (parser_.LoneEscapePending()) until = std::min(until, escape_since_ + kLoneEscapeDelay);
    TakeInput(TimeoutMs(now, until));
  }
}

void TerminalConsole::TakeInput(int timeout_ms) {
  int wait_ms = timeout_ms;
  for (;;) {
    pollfd input{input_fd_, POLLIN, 0};
    int ready = poll(&input, 1, wait_ms);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) break;
      TerminalLost();
    }
    if (ready == 0) break;
    if ((input.revents & POLLIN) == 0) TerminalLost();  // hung up or closed
    uint8_t bytes[kReadChunk];
    ssize_t count = read(input_fd_, bytes, sizeof bytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (count <= 0) TerminalLost();
    for (ssize_t i = 0; i < count; ++i) {
      parsed_.clear();
      bool was_pending = parser_.LoneEscapePending();
      parser_.Feed(bytes[i], parsed_);
      if (parser_.LoneEscapePending() && (!was_pending || !parsed_.empty())) {
        escape_since_ = steady_clock::now();
      }
      Deliver(parsed_);
    }
    wait_ms = 0;  // take the rest of what is there, without waiting for more
  }
  if (parser_.LoneEscapePending() && steady_clock::now() >= escape_since_ + kLoneEscapeDelay) {
    parsed_.clear();
    parser_.Flush(parsed_);
    Deliver(parsed_);
  }
}

void TerminalConsole::Deliver(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    if (key == CharKey(char(kInterruptByte))) EndProgram(kExitInterrupted);
    machine_.keyboard().Deliver(key);
  }
}

void TerminalConsole::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(output_fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      TerminalLost();
    }
    bytes.remove_prefix(size_t(written));
  }
}

}  // namespace vorn::pc
