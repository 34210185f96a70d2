// The terminal console over a pseudo-terminal: the bytes it writes, the keys it reads, the
// terminal's modes while it runs and after.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/terminal_console.h"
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
};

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

  std::unique_ptr<pc::TerminalConsole> Open() {
    std::string error;
    auto console = pc::TerminalConsole::Open(scope_.machine(), error, pty_.program, pty_.program);
    EXPECT_TRUE(console) << error;
    return console;
  }
  // Waits until `count` keys have arrived, at most two seconds.
  void WaitForKeys(pc::TerminalConsole& console, uint64_t count) {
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
    EXPECT_EQ(pc::TerminalConsole::Open(scope_.machine(), error, ends.input, ends.output),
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
  std::function<void(pc::TerminalConsole&)> operation;
  std::string bytes;
};

TEST_F(TerminalConsoleTest, OperationsBecomeControlSequences) {
  const OutputCase cases[] = {
      {"clear: home, erase screen", [](auto& c) { c.Clear(); }, "\x1b[H\x1b[2J"},
      {"move to row 3, column 2", [](auto& c) { c.MoveCursor(3, 2); }, "\x1b[3;2H"},
      {"move to row 25, column 80", [](auto& c) { c.MoveCursor(25, 80); }, "\x1b[25;80H"},
      {"write a line", [](auto& c) { c.WriteLine("(X) Yes"); }, "(X) Yes\r\n"},
      {"write a mark", [](auto& c) { c.WriteLine(" "); }, " \r\n"},
      {"write an empty line", [](auto& c) { c.WriteLine(""); }, "\r\n"},
      {"select the text screen: nothing to do", [](auto& c) { c.SelectTextScreen(); }, ""},
      {"select the CGA screen: nothing to do", [](auto& c) { c.SelectCgaScreen(); }, ""},
      {"set the text size: nothing to do", [](auto& c) { c.SetTextSize(40, 25); }, ""},
  };
  auto console = Open();
  ASSERT_TRUE(console);
  for (const OutputCase& c : cases) {
    c.operation(*console);
    EXPECT_EQ(pty_.Screen(), c.bytes) << c.name;
  }
}

TEST_F(TerminalConsoleTest, TypedBytesArriveAsKeysInOrder) {
  auto console = Open();
  ASSERT_TRUE(console);
  pty_.Type("8\x1b[2~2\x1bOQ\x1b[12~\x1b[A\r\n");
  WaitForKeys(*console, 8);
  EXPECT_EQ(TakeAll(scope_.machine()),
            (std::vector<pc::Key>{pc::CharKey('8'), pc::ExtendedKey(pc::kScanInsert),
                                  pc::CharKey('2'), pc::ExtendedKey(pc::kScanF2),
                                  pc::ExtendedKey(pc::kScanF2), pc::ExtendedKey(pc::kScanUp),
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

// A signal that ends the process puts the terminal's modes back first.
TEST_F(TerminalConsoleTest, EndingSignalsRestoreTheModes) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this pseudo-terminal
  const termios before = pty_.Modes();
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          std::string error;
          auto console =
              pc::TerminalConsole::Open(scope_.machine(), error, pty_.program, pty_.program);
          if (!console) std::_Exit(3);
          const termios raw = pty_.Modes();
          if (raw.c_lflag & ICANON) std::_Exit(4);
          raise(signal_number);
          std::_Exit(5);
        },
        ::testing::KilledBySignal(signal_number), "")
        << "signal " << signal_number;
    EXPECT_TRUE(SameModes(pty_.Modes(), before)) << "signal " << signal_number;
  }
}

}  // namespace

}  // namespace vorn
