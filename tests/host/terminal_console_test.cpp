// The terminal console over a pseudo-terminal: the bytes it writes, the keys it reads, the
// terminal's modes while it runs and after.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/terminal_console.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace vorn {

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal: the program's side (`program`, what vorntst gets as its terminal) and
// the user's side (`user`, where typing goes in and the screen's bytes come out).
struct PseudoTerminal {
  int user = -1;
  int program = -1;

  PseudoTerminal() {
    user = posix_openpt(O_RDWR | O_NOCTTY);
    if (user < 0 || grantpt(user) != 0 || unlockpt(user) != 0) return;
    program = open(ptsname(user), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (program >= 0) close(program);
    if (user >= 0) close(user);
  }
  bool ok() const { return user >= 0 && program >= 0; }

  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(user, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Waits until typed bytes can be read on the program's side (the kernel passes them on
  // a moment later).
  bool InputReady() const {
    pollfd p{program, POLLIN, 0};
    return poll(&p, 1, 2000) == 1;
  }
  // Everything the program wrote so far.
  std::string Screen() const {
    std::string bytes;
    pollfd p{user, POLLIN, 0};
    while (poll(&p, 1, 50) == 1) {
      char buffer[256];
      ssize_t n = read(user, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, size_t(n));
    }
    return bytes;
  }
  termios Modes() const {
    termios t{};
    tcgetattr(program, &t);
    return t;
  }
  void SetSize(int rows, int columns) const {
    winsize size{};
    size.ws_row = uint16_t(rows);
    size.ws_col = uint16_t(columns);
    ASSERT_EQ(ioctl(user, TIOCSWINSZ, &size), 0);
  }
};

// Just enough of a terminal to show what the console's bytes draw: printable characters,
// CR, LF (scrolling at the bottom), CSI row;column H, CSI 2 J, CSI K and automatic wrap (on
// until CSI ? 7 l, as on a real terminal; a character written in the last column leaves the
// cursor there, and the next one wraps to the next row).
class ScreenModel {
 public:
  ScreenModel(int rows, int columns) { Resize(rows, columns); }

  // What a terminal does itself when it is resized: rows and columns that no longer fit go.
  void Resize(int rows, int columns) {
    rows_.resize(size_t(rows));
    for (std::string& row : rows_) row.resize(size_t(columns), ' ');
    height_ = rows;
    width_ = columns;
    row_ = std::min(row_, height_ - 1);
    column_ = std::min(column_, width_ - 1);
  }

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end == bytes.size()) break;
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (c == '\r') {
        column_ = 0;
        pending_wrap_ = false;
      } else if (c == '\n') {
        LineFeed();
      } else {
        Put(c);
      }
    }
  }

  // Row n (from 1), trailing blanks cut.
  std::string Row(int n) const {
    std::string row = rows_[size_t(n - 1)];
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }
  int cursor_row() const { return row_ + 1; }
  int cursor_column() const { return column_ + 1; }
  bool autowrap() const { return autowrap_; }

 private:
  void LineFeed() {
    pending_wrap_ = false;
    if (++row_ < height_) return;
    rows_.erase(rows_.begin());
    rows_.push_back(std::string(size_t(width_), ' '));
    row_ = height_ - 1;
  }
  void Put(char c) {
    if (pending_wrap_) {
      column_ = 0;
      LineFeed();
    }
    rows_[size_t(row_)][size_t(column_)] = c;
    if (column_ + 1 < width_) {
      ++column_;
    } else if (autowrap_) {
      pending_wrap_ = true;
    }
  }
  void Control(const std::string& parameters, char final_byte) {
    pending_wrap_ = false;
    if (parameters == "?7" && (final_byte == 'l' || final_byte == 'h')) {
      autowrap_ = final_byte == 'h';
    } else if (final_byte == 'H') {
      int row = 1, column = 1;
      std::sscanf(parameters.c_str(), "%d;%d", &row, &column);
      row_ = std::clamp(row, 1, height_) - 1;
      column_ = std::clamp(column, 1, width_) - 1;
    } else if (final_byte == 'J' && parameters == "2") {
      for (std::string& row : rows_) row.assign(size_t(width_), ' ');
    } else if (final_byte == 'K' && parameters.empty()) {
      std::fill(rows_[size_t(row_)].begin() + column_, rows_[size_t(row_)].end(), ' ');
    } else {
      ADD_FAILURE() << "a control sequence the console does not use: CSI " << parameters
                    << final_byte;
    }
  }

  std::vector<std::string> rows_;
  int height_ = 0, width_ = 0;
  int row_ = 0, column_ = 0;
  bool autowrap_ = true;
  bool pending_wrap_ = false;
};

const std::string kTitle = "                               VORN RATING TEST";
const std::string kQuestion3 = "Is there an odd, strange or whimsical storyline in your game?";

// What the questionnaire does for question 3, then its move of the mark to No.
void ShowQuestionThenMarkNo(host::TerminalConsole& console) {
  console.Clear();
  console.WriteLine(kTitle);
  console.WriteLine(kQuestion3);
  console.WriteLine("(X) Yes");
  console.WriteLine("( ) No");
  console.MoveCursor(3, 2);
  console.WriteLine(" ");
  console.MoveCursor(4, 2);
  console.WriteLine("X");
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

std::vector<pc::Key> TakeAll(pc::Machine& machine) {
  std::vector<pc::Key> keys;
  while (auto key = machine.keyboard().Take()) keys.push_back(*key);
  return keys;
}

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.ok()) << "no pseudo-terminal"; }

  std::unique_ptr<host::TerminalConsole> Open() {
    std::string error;
    auto console = host::TerminalConsole::Open(scope_.machine(), error, pty_.program, pty_.program);
    EXPECT_TRUE(console) << error;
    return console;
  }
  // Waits until `count` keys have arrived, at most two seconds.
  void WaitForKeys(host::TerminalConsole& console, uint64_t count) {
    auto give_up = pc::Clock::now() + 2s;
    while (scope_.machine().keyboard().arrivals() < count && pc::Clock::now() < give_up) {
      console.WaitForInput(0, scope_.machine().keyboard().arrivals(), give_up);
    }
  }

  PseudoTerminal pty_;
  pc::MachineScope scope_;
};

TEST_F(TerminalConsoleTest, RefusesWhatIsNotATerminal) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  struct Ends {
    int input, output;
  };
  for (Ends ends : {Ends{pipe_fds[0], pty_.program}, Ends{pty_.program, pipe_fds[1]}}) {
    std::string error;
    EXPECT_EQ(host::TerminalConsole::Open(scope_.machine(), error, ends.input, ends.output),
              nullptr);
    EXPECT_NE(error.find("terminal"), std::string::npos) << error;
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_TRUE(SameModes(pty_.Modes(), PseudoTerminal().Modes()));
}

TEST_F(TerminalConsoleTest, RawWhileOpenRestoredAfter) {
  const termios before = pty_.Modes();
  {
    auto console = Open();
    ASSERT_TRUE(console);
    const termios raw = pty_.Modes();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);  // byte by byte, unechoed, Ctrl-C a byte
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);          // Enter stays 13
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);                    // line ends written as they are
    EXPECT_FALSE(SameModes(raw, before));
  }
  EXPECT_TRUE(SameModes(pty_.Modes(), before));
}

struct OutputCase {
  const char* name;
  std::function<void(host::TerminalConsole&)> operation;
  std::string bytes;
};

// Every write goes to its absolute place, from the first column that changed; the cursor is
// then put where the screen's cursor stands. Automatic wrap is off while the console is open.
TEST_F(TerminalConsoleTest, OperationsDrawAtAbsolutePositions) {
  const OutputCase cases[] = {
      {"clear: home, erase screen", [](auto& c) { c.Clear(); }, "\x1b[H\x1b[2J\x1b[1;1H"},
      {"write a line", [](auto& c) { c.WriteLine("(X) Yes"); }, "\x1b[1;1H(X) Yes\x1b[2;1H"},
      {"move to row 1, column 2", [](auto& c) { c.MoveCursor(1, 2); }, "\x1b[1;2H"},
      {"overwrite one character", [](auto& c) { c.WriteLine(" "); }, "\x1b[1;2H \x1b[2;1H"},
      {"same character again: nothing to draw", [](auto& c) { c.MoveCursor(1, 2); c.WriteLine(" "); },
       "\x1b[1;2H\x1b[2;1H"},
      {"write an empty line", [](auto& c) { c.WriteLine(""); }, "\x1b[3;1H"},
      {"move to row 25, column 80", [](auto& c) { c.MoveCursor(25, 80); }, "\x1b[25;80H"},
      {"select the text screen: nothing to do", [](auto& c) { c.SelectTextScreen(); }, ""},
      {"select the CGA screen: nothing to do", [](auto& c) { c.SelectCgaScreen(); }, ""},
      {"set the text size: nothing to do", [](auto& c) { c.SetTextSize(40, 25); }, ""},
  };
  pty_.SetSize(25, 80);
  {
    auto console = Open();
    ASSERT_TRUE(console);
    EXPECT_EQ(pty_.Screen(), "\x1b[?7l") << "automatic wrap off as it opens";
    for (const OutputCase& c : cases) {
      c.operation(*console);
      EXPECT_EQ(pty_.Screen(), c.bytes) << c.name;
    }
  }
  EXPECT_EQ(pty_.Screen(), "\x1b[?7h") << "automatic wrap back on as it closes";
}

// A terminal smaller than 80x25 shows what fits: rows cut at its width, never wrapped onto
// the next row, rows below its height left out (nothing scrolls), the mark where it belongs.
TEST_F(TerminalConsoleTest, SmallTerminalShowsTheScreenCutNotWrapped) {
  struct SizeCase {
    int rows, columns;
  };
  for (SizeCase size : {SizeCase{20, 60}, SizeCase{3, 40}, SizeCase{25, 80}, SizeCase{30, 100}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    pty_.SetSize(size.rows, size.columns);
    ScreenModel terminal(size.rows, size.columns);
    {
      auto console = Open();
      ASSERT_TRUE(console);
      ShowQuestionThenMarkNo(*console);
      terminal.Feed(pty_.Screen());
    }
    terminal.Feed(pty_.Screen());
    const std::string rows[] = {kTitle, kQuestion3, "( ) Yes", "(X) No", ""};
    for (int n = 1; n <= std::min(size.rows, 5); ++n) {
      EXPECT_EQ(terminal.Row(n), rows[n - 1].substr(0, size_t(size.columns))) << "row " << n;
    }
    EXPECT_EQ(terminal.cursor_row(), std::min(5, size.rows));
    EXPECT_EQ(terminal.cursor_column(), 1);
    EXPECT_TRUE(terminal.autowrap());
  }
}

// A resize draws the whole screen again at the new size: smaller, and back.
TEST_F(TerminalConsoleTest, ResizeRedrawsTheWholeScreen) {
  pty_.SetSize(25, 80);
  ScreenModel terminal(25, 80);
  auto console = Open();
  ASSERT_TRUE(console);
  ShowQuestionThenMarkNo(*console);
  terminal.Feed(pty_.Screen());

  struct SizeCase {
    int rows, columns;
  };
  for (SizeCase size : {SizeCase{20, 60}, SizeCase{25, 80}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    pty_.SetSize(size.rows, size.columns);
    terminal.Resize(size.rows, size.columns);
    terminal.Feed("\x1b[2J");  // whatever the terminal made of its old rows is gone
    raise(SIGWINCH);            // what the terminal sends its foreground programs
    console->WaitForInput(0, 0, pc::Clock::now() + 100ms);
    terminal.Feed(pty_.Screen());
    EXPECT_EQ(terminal.Row(1), kTitle);
    EXPECT_EQ(terminal.Row(2), kQuestion3.substr(0, size_t(size.columns)));
    EXPECT_EQ(terminal.Row(3), "( ) Yes");
    EXPECT_EQ(terminal.Row(4), "(X) No");
    EXPECT_EQ(terminal.cursor_row(), 5);
    EXPECT_EQ(terminal.cursor_column(), 1);
  }
}

// A resize ends a wait as soon as it has drawn, never later than it: the wait for a key
// still blocks until its deadline.
TEST_F(TerminalConsoleTest, ResizeDuringAWaitIsDrawnAtOnce) {
  pty_.SetSize(25, 80);
  auto console = Open();
  ASSERT_TRUE(console);
  console->Clear();
  console->WriteLine("VORN");
  pty_.Screen();
  pty_.SetSize(20, 60);
  std::thread resize([] {
    std::this_thread::sleep_for(100ms);
    raise(SIGWINCH);
  });
  const auto start = pc::Clock::now();
  console->WaitForInput(0, 0, start + 600ms);
  resize.join();
  EXPECT_GE(pc::Clock::now() - start, 600ms) << "no key arrived: the wait goes on";
  const std::string drawn = pty_.Screen();
  EXPECT_NE(drawn.find("\x1b[2J"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("VORN"), std::string::npos) << drawn;
}

TEST_F(TerminalConsoleTest, TypedBytesArriveAsKeysInOrder) {
  auto console = Open();
  ASSERT_TRUE(console);
  pty_.Type("8\x1b[2~2\x1bOQ\x1b[12~\x1b[A\r\n");
  WaitForKeys(*console, 8);
  EXPECT_EQ(TakeAll(scope_.machine()),
            (std::vector<pc::Key>{pc::CharKey('8'), pc::ExtendedKey(host::kScanInsert),
                                  pc::CharKey('2'), pc::ExtendedKey(host::kScanF2),
                                  pc::ExtendedKey(host::kScanF2), pc::ExtendedKey(host::kScanUp),
                                  pc::CharKey('\r'), pc::CharKey('\n')}));
}

// An ESC that nothing follows becomes the Escape key once its short delay has passed; the
// wait for it blocks meanwhile instead of returning with nothing.
TEST_F(TerminalConsoleTest, LoneEscapeIsTheEscapeKey) {
  auto console = Open();
  ASSERT_TRUE(console);
  pty_.Type("\x1b");
  console->WaitForInput(0, 0, pc::Clock::now() + 5s);
  EXPECT_EQ(TakeAll(scope_.machine()), (std::vector<pc::Key>{pc::CharKey('\x1b')}));
}

// Keys are in the buffer as soon as the program writes anything: a key typed before a
// prompt is written arrived before the wait that follows the prompt.
TEST_F(TerminalConsoleTest, TypeaheadIsTakenAtEveryWrite) {
  auto console = Open();
  ASSERT_TRUE(console);
  pty_.Type("x");
  ASSERT_TRUE(pty_.InputReady());
  EXPECT_EQ(scope_.machine().keyboard().arrivals(), 0u);
  console->WriteLine("PRESS ANY KEY TO CONTINUE...");
  EXPECT_EQ(scope_.machine().keyboard().arrivals(), 1u);
  EXPECT_EQ(TakeAll(scope_.machine()), (std::vector<pc::Key>{pc::CharKey('x')}));
}

TEST_F(TerminalConsoleTest, CtrlCEndsTheProgramWith130) {
  const termios before = pty_.Modes();
  int status = pc::RunProgram([&] {
    auto console = Open();
    ASSERT_TRUE(console);
    pty_.Type("8\x03" "2");
    WaitForKeys(*console, 3);
  });
  EXPECT_EQ(status, pc::kExitInterrupted);
  // The key before Ctrl-C was delivered, the one after it not; the modes are back.
  EXPECT_EQ(TakeAll(scope_.machine()), (std::vector<pc::Key>{pc::CharKey('8')}));
  EXPECT_TRUE(SameModes(pty_.Modes(), before));
}

// A signal that ends the process puts the terminal's modes and its automatic wrap back first.
TEST_F(TerminalConsoleTest, EndingSignalsRestoreTheModes) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this pseudo-terminal
  const termios before = pty_.Modes();
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          std::string error;
          auto console =
              host::TerminalConsole::Open(scope_.machine(), error, pty_.program, pty_.program);
          if (!console) std::_Exit(3);
          const termios raw = pty_.Modes();
          if (raw.c_lflag & ICANON) std::_Exit(4);
          raise(signal_number);
          std::_Exit(5);
        },
        ::testing::KilledBySignal(signal_number), "")
        << "signal " << signal_number;
    EXPECT_TRUE(SameModes(pty_.Modes(), before)) << "signal " << signal_number;
    const std::string drawn = pty_.Screen();
    EXPECT_NE(drawn.rfind("\x1b[?7h"), std::string::npos) << "signal " << signal_number;
    EXPECT_GT(drawn.rfind("\x1b[?7h"), drawn.rfind("\x1b[?7l")) << "automatic wrap back on";
  }
}

}  // namespace

}  // namespace vorn
