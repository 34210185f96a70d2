#include "host/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/program_end.h"
#include "platform/safe_point.h"

namespace vorn::host {
namespace {

using std::chrono::steady_clock;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kReadChunk = 256;

constexpr char kAutowrapOff[] = "\x1b[?7l";
constexpr char kAutowrapOn[] = "\x1b[?7h";
constexpr char kEraseScreen[] = "\x1b[H\x1b[2J";  // cursor to row 1, column 1; erase all
constexpr char kEraseToEndOfRow[] = "\x1b[K";

// What the signal handlers need; set before the handlers go in.
volatile sig_atomic_t g_taken = 0;
int g_restore_fd = -1;
int g_restore_output_fd = -1;
termios g_restore_modes;
struct sigaction g_previous_actions[std::size(kHandledSignals)];
struct sigaction g_previous_resize_action;
// A resize is told to the waiting console through this pipe, so that a signal arriving just
// before poll(2) still wakes it.
int g_resize_pipe[2] = {-1, -1};

extern "C" void RestoreTerminalAndResignal(int signal_number) {
  if (g_taken) {
    tcsetattr(g_restore_fd, TCSANOW, &g_restore_modes);
    [[maybe_unused]] ssize_t n = write(g_restore_output_fd, kAutowrapOn, sizeof kAutowrapOn - 1);
  }
  // SA_RESETHAND has put the default action back: the signal, raised again, ends the
  // process as soon as this handler returns.
  raise(signal_number);
}

extern "C" void NoteResize(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_resize_pipe[1], &byte, 1);  // full: one is enough
  errno = saved_errno;
}

void CloseResizePipe() {
  for (int& fd : g_resize_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

// The screen's characters as the terminal shows them, one column each: printable ASCII as
// it is, anything else as "?".
char Printable(char c) { return c >= 0x20 && c < 0x7F ? c : '?'; }

std::string CursorTo(int row, int column) {  // 1-based
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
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
  EndProgram(pc::kExitFailure);
}

}  // namespace

bool TerminalConsole::BothTerminals(int input_fd, int output_fd) {
  return isatty(input_fd) && isatty(output_fd);
}

std::unique_ptr<TerminalConsole> TerminalConsole::Open(pc::Machine& machine, std::string& error,
                                                       int input_fd, int output_fd) {
  if (!BothTerminals(input_fd, output_fd)) {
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

  if (pipe2(g_resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  g_restore_fd = input_fd;
  g_restore_output_fd = output_fd;
  g_restore_modes = saved;
  g_taken = 1;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndResignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(kHandledSignals[i], &action, &g_previous_actions[i]);
  }
  struct sigaction resize {};
  resize.sa_handler = NoteResize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, &g_previous_resize_action);
  if (tcsetattr(input_fd, TCSANOW, &raw) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      sigaction(kHandledSignals[i], &g_previous_actions[i], nullptr);
    }
    sigaction(SIGWINCH, &g_previous_resize_action, nullptr);
    CloseResizePipe();
    g_taken = 0;
    return nullptr;
  }
  std::unique_ptr<TerminalConsole> console(
      new TerminalConsole(machine, input_fd, output_fd, saved));
  console->Write(kAutowrapOff);
  return console;
}

TerminalConsole::TerminalConsole(pc::Machine& machine, int input_fd, int output_fd,
                                 const termios& saved)
    : machine_(machine), input_fd_(input_fd), output_fd_(output_fd), saved_modes_(saved) {
  ReadSize();
}

TerminalConsole::~TerminalConsole() {
  for (ssize_t left = sizeof kAutowrapOn - 1; left > 0;) {
    const ssize_t n = write(output_fd_, kAutowrapOn, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  // Output already written reaches the terminal before its modes change back.
  tcsetattr(input_fd_, TCSADRAIN, &saved_modes_);
  g_taken = 0;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], &g_previous_actions[i], nullptr);
  }
  sigaction(SIGWINCH, &g_previous_resize_action, nullptr);
  CloseResizePipe();
}

void TerminalConsole::Clear() {
  TakeInput(0);
  screen_.Clear();
  Write(kEraseScreen);
  shown_.assign(size_t(terminal_rows_), std::string());
  Draw();
}

// The terminal has only its text screen, in the size the user gave it.
void TerminalConsole::SelectTextScreen() { TakeInput(0); }
void TerminalConsole::SelectCgaScreen() { TakeInput(0); }
void TerminalConsole::SetTextSize(int, int) { TakeInput(0); }

void TerminalConsole::MoveCursor(int row, int column) {
  TakeInput(0);
  screen_.MoveCursor(row - 1, column - 1);
  Draw();
}

void TerminalConsole::WriteLine(std::string_view text) {
  TakeInput(0);
  screen_.WriteLine(text);
  Draw();
}

void TerminalConsole::ReadSize() {
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    terminal_rows_ = size.ws_row;
    terminal_columns_ = size.ws_col;
  } else {
    terminal_rows_ = screen_.rows();
    terminal_columns_ = screen_.columns();
  }
  shown_.resize(size_t(terminal_rows_));
}

void TerminalConsole::Draw() {
  std::string out;
  const int rows = std::min(screen_.rows(), terminal_rows_);
  for (int row = 0; row < rows; ++row) {
    std::string want = screen_.RowText(row);
    if (int(want.size()) > terminal_columns_) {
      want.resize(size_t(terminal_columns_));
      want.erase(want.find_last_not_of(' ') + 1);
    }
    for (char& c : want) c = Printable(c);
    std::string& shown = shown_[size_t(row)];
    if (want == shown) continue;
    // Only the columns from the first to the last that differ (blank beyond a row's end).
    auto at = [](const std::string& text, size_t i) { return i < text.size() ? text[i] : ' '; };
    size_t first = 0;
    size_t end = std::max(want.size(), shown.size());
    while (first < end && at(want, first) == at(shown, first)) ++first;
    while (end > first && at(want, end - 1) == at(shown, end - 1)) --end;
    out += CursorTo(row + 1, int(first) + 1);
    out.append(want, first, end - first);
    if (end > want.size()) out += kEraseToEndOfRow;  // the rest of the row is blank now
    shown = std::move(want);
  }
  out += CursorTo(screen_.cursor_row() + 1, screen_.cursor_column() + 1);
  Write(out);
}

void TerminalConsole::Redraw() {
  ReadSize();
  Write(kEraseScreen);
  shown_.assign(size_t(terminal_rows_), std::string());
  Draw();
}

// A terminal shows no frames; nothing asks it for one.
void TerminalConsole::Publish(pc::Frame) {}

// The console's lines are written on the terminal itself; there is nowhere else to echo.
void TerminalConsole::EchoText(std::string_view) {}

void TerminalConsole::WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                                   pc::Clock::time_point deadline) {
  for (;;) {
    TakeInput(0);
    if (machine_.keyboard().arrivals() > keys_seen) return;
    if (machine_.mouse().events() > mouse_events_seen) return;
    if (pc::detail::attention.load(std::memory_order_relaxed) != 0) return;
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
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {g_resize_pipe[0], POLLIN, 0}};
    int ready = poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) break;
      TerminalLost();
    }
    if (ready == 0) break;
    wait_ms = 0;  // take the rest of what is there, without waiting for more
    const pollfd& input = fds[0];
    if (fds[1].revents & POLLIN) {
      char drained[64];
      while (read(g_resize_pipe[0], drained, sizeof drained) > 0) {
      }
      Redraw();
    }
    if (input.revents == 0) continue;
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
  }
  if (parser_.LoneEscapePending() && steady_clock::now() >= escape_since_ + kLoneEscapeDelay) {
    parsed_.clear();
    parser_.Flush(parsed_);
    Deliver(parsed_);
  }
}

void TerminalConsole::Deliver(const std::vector<pc::Key>& keys) {
  for (const pc::Key& key : keys) {
    if (key == pc::CharKey(char(kInterruptByte))) EndProgram(pc::kExitInterrupted);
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

}  // namespace vorn::host
