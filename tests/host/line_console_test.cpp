// The line console over pipes: the screens it writes at the waits, the bytes it reads as keys
// (and those it leaves unread), the end of the input, an output that is full for a while or
// cannot be written at all.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/line_console.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/safe_point.h"

namespace vorn {

namespace {

using namespace std::chrono_literals;

// A text frame of `columns` x `rows` whose rows start with the given texts (bytes as they are).
pc::Frame TextFrame(int columns, int rows, const std::vector<std::string>& texts) {
  pc::Frame frame;
  frame.kind = pc::Frame::Kind::kText;
  frame.columns = uint16_t(columns);
  frame.rows = uint16_t(rows);
  // A cell keeps its character in the low byte and its attribute in the high byte, so an untouched
  // cell is 0x0720.
  frame.cells.assign(size_t(columns) * size_t(rows), uint16_t(' ' | 0x07 << 8));
  for (size_t r = 0; r < texts.size(); ++r) {
    for (size_t c = 0; c < texts[r].size(); ++c) {
      // The uint8_t cast keeps a byte such as 0xDB from sign-extending into the attribute: the
      // cell becomes 0x1EDB. Nothing checks bounds here, so a text must fit its row and there may
      // be no more texts than rows.
      frame.cells[r * size_t(columns) + c] = uint16_t(uint8_t(texts[r][c]) | 0x1E << 8);
    }
  }
  return frame;
}

TEST(ScreenLines, RowsTrimmedDownToTheLastRowWithText) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::string lines;
  };
  // "a\x01" and "b\xDB" are separate literals because a hex escape would take the b as one more
  // digit.
  const Case cases[] = {
      {"one row", {"hello"}, "hello\n"},
      {"trailing blanks cut, an empty row inside kept", {"ab   ", "", "  c"}, "ab\n\n  c\n"},
      {"a blank screen", {}, ""},
      {"blank rows only", {"   ", "    "}, ""},
      {"characters outside printable ASCII read as blanks", {"a\x01" "b\xDB", "\x7F\x80"},
       "a b\n"},
      {"the last column", {std::string(79, '-') + "|"}, std::string(79, '-') + "|\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ScreenLines(TextFrame(80, 25, c.rows)), c.lines) << c.what;
  }
  // The 23 rows between the two texts are empty and yield just their line ends, which follow the
  // one that ends "top".
  std::vector<std::string> top_and_bottom(25);
  top_and_bottom.front() = "top";
  top_and_bottom.back() = "bottom";
  EXPECT_EQ(host::ScreenLines(TextFrame(80, 25, top_and_bottom)),
            "top\n" + std::string(23, '\n') + "bottom\n");
}

TEST(ScreenLines, OnlyTextFramesAndOnlyTheirCells) {
  // The cells do hold text, so the empty result has to come from the frame's kind.
  pc::Frame graphics = TextFrame(80, 25, {"hidden"});
  graphics.kind = pc::Frame::Kind::kGraphics;
  EXPECT_EQ(host::ScreenLines(graphics), "");
  // A frame claiming more cells than it holds reads the missing ones as blanks.
  pc::Frame short_frame = TextFrame(4, 1, {"abcd"});
  // Three rows of 4 need 12 cells and the frame holds 4; the two missing rows are blank and so are
  // cut from the end.
  short_frame.rows = 3;
  EXPECT_EQ(host::ScreenLines(short_frame), "abcd\n");
}

// Two pipes: what the program reads (`Type` writes into it) and what it writes (`Output`).
struct Pipes {
  // -1 marks an end that is not open, which the destructor skips.
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  Pipes() {
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(pipe(output), 0);
    // The write end stays open in this process, so a blocking read in Output would hang once the
    // pipe is empty.
    fcntl(output[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipes() {
    for (int fd : {input[0], input[1], output[0], output[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(input[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Closing the write end lets the reader take the bytes already typed and then meet the end of
  // the input. The -1 keeps the destructor from closing the descriptor a second time.
  void EndInput() {
    close(input[1]);
    input[1] = -1;
  }
  // Drains the pipe, so a call returns what was written since the previous one; the loop ends at
  // an empty pipe (-1) or a closed one (0).
  std::string Output() const {
    std::string bytes;
    char buffer[256];
    ssize_t n;
    while ((n = read(output[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
    return bytes;
  }
  // How many bytes the program's input holds unread.
  int Pending() const {
    int count = -1;
    ioctl(input[0], FIONREAD, &count);
    return count;
  }
  // What is still unread in the program's input (taking it out).
  std::string Unread() const {
    std::string bytes;
    // The input's read end blocks, so a poll that does not wait comes before the read of a byte.
    pollfd p{input[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN) && read(input[0], &c, 1) == 1) bytes += c;
    return bytes;
  }
};

class LineConsoleTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in the order written here: the pipes and the
  // machine must stay declared before the console that is given them.
  LineConsoleTest() : console_(machine_.machine(), "prog", [this] { return EndOfInput(); },
                               pipes_.input[0], pipes_.output[1]) {
    machine_.machine().AttachFrontend(&console_);
  }
  // Detaches while console_ still exists, since the machine is destroyed after it and would
  // otherwise hold a dangling pointer.
  ~LineConsoleTest() override { machine_.machine().AttachFrontend(nullptr); }

  // The 7 becomes the run's exit status, distinct from a normal end (0) and from a failure (1).
  int EndOfInput() {
    ++ends_;
    return 7;
  }

  Pipes pipes_;
  pc::MachineScope machine_;
  host::LineConsole console_;
  int ends_ = 0;
};

TEST_F(LineConsoleTest, AtEachWaitTheChangedScreenThenOneByte) {
  pipes_.Type("8xyrest");
  pipes_.EndInput();  // a fault below ends the program instead of waiting for ever
  std::vector<pc::Key> keys;
  const int status = pc::RunProgram([&] {
    pc::ConsoleClear();
    pc::ConsoleSelectTextScreen();
    pc::ConsoleWriteLine("first");
    pc::ConsoleWriteLine("screen   ");
    pc::WaitForInputEvent();
    EXPECT_EQ(pipes_.Output(), "first\nscreen\n\n") << "the screen, then the empty line";
    EXPECT_EQ(pipes_.Pending(), 6) << "one byte taken, the others wait in the pipe";
    while (auto key = pc::KeyboardPoll()) keys.push_back(*key);

    // Moving the cursor, or rewriting a row as it was, changes nothing shown.
    pc::ConsoleMoveCursor(1, 1);
    pc::ConsoleWriteLine("first");
    pc::WaitForInputEvent();
    EXPECT_EQ(pipes_.Output(), "") << "the same screen is not shown again";
    while (auto key = pc::KeyboardPoll()) keys.push_back(*key);

    // "second" is as long as "screen" and so replaces it entirely. One row has changed, yet the
    // whole screen is expected again.
    pc::ConsoleMoveCursor(2, 1);
    pc::ConsoleWriteLine("second");
    pc::KeyboardWaitPress();
    EXPECT_EQ(pipes_.Output(), "first\nsecond\n\n");
    pc::EndProgram(0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(keys, (std::vector<pc::Key>{pc::CharKey('8'), pc::CharKey('x')}));
  // KeyboardWaitPress leaves its key in the buffer, and no poll follows the third wait, so y is
  // still there after the run.
  EXPECT_EQ(machine_.machine().keyboard().Take(), pc::CharKey('y')) << "the key the wait got";
  EXPECT_EQ(pipes_.Unread(), "rest") << "three waits, three bytes: the rest is left unread";
}

TEST_F(LineConsoleTest, EveryByteIsAKeyAsItIs) {
  const std::string bytes = "\r\n\x1b[2~\x03\xff";
  pipes_.Type(bytes);
  pipes_.EndInput();
  std::string got;
  const int status = pc::RunProgram([&] {
    // The loop has no exit of its own: after the eight bytes, the next wait meets the end of the
    // input, and the callback's 7 ends the run.
    for (;;) {
      pc::WaitForInputEvent();
      while (auto key = pc::KeyboardPoll()) got += char(key->ch);
    }
  });
  EXPECT_EQ(got, bytes) << "no sequence parsed, no byte taken for an interrupt";
  EXPECT_EQ(status, 7) << "the end of the input ends the program as the program says";
  EXPECT_EQ(ends_, 1);
}

TEST_F(LineConsoleTest, TheEndOfTheInputShowsTheScreenFirst) {
  pipes_.EndInput();
  const int status = pc::RunProgram([&] {
    pc::ConsoleSelectTextScreen();
    pc::ConsoleWriteLine("question");
    pc::KeyboardWaitPress();
    ADD_FAILURE() << "the wait returned without a key";
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(pipes_.Output(), "question\n\n");
}

TEST_F(LineConsoleTest, ATimedWaitEndsAtItsDeadlineWhenTheInputIsSilent) {
  const auto begun = std::chrono::steady_clock::now();
  // Nothing is typed but the write end stays open, so the input is silent rather than ended and
  // EndOfInput must not run.
  const int status = pc::RunProgram([&] { pc::KeyboardWaitPressOrSeconds(1); });
  const auto waited = std::chrono::steady_clock::now() - begun;
  EXPECT_EQ(status, 0);
  EXPECT_GE(waited, 1s);
  EXPECT_EQ(ends_, 0);
  EXPECT_FALSE(machine_.machine().keyboard().Take());
}

TEST(LineConsole, AnOutputThatCannotBeWrittenEndsWithStatus1) {
  // /dev/full opens normally, but writes to it fail with ENOSPC, which gives the message its
  // reason.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  Pipes pipes;
  // The key is ready beforehand, so a console that read before writing would take it and fail the
  // last check.
  pipes.Type("k");
  pc::MachineScope machine;
  host::LineConsole console(machine.machine(), "prog", [] { return 7; }, pipes.input[0], full);
  machine.machine().AttachFrontend(&console);
  testing::internal::CaptureStderr();
  const int status = pc::RunProgram([] {
    pc::ConsoleSelectTextScreen();
    pc::ConsoleWriteLine("lost");
    pc::KeyboardWaitPress();
  });
  const std::string message = testing::internal::GetCapturedStderr();
  machine.machine().AttachFrontend(nullptr);
  close(full);
  EXPECT_EQ(status, pc::kExitFailure);
  EXPECT_EQ(message, "prog: cannot write its output: No space left on device.\n");
  EXPECT_EQ(pipes.Unread(), "k") << "no key is read for a screen that could not be shown";
}

// An output opened without blocking by whoever shares it (a pipe another program reads) that
// is full when a screen is due: the console waits until there is room, and loses nothing.
TEST(LineConsole, AFullOutputThatDoesNotBlockIsWaitedFor) {
  Pipes pipes;
  pipes.Type("k");
  // Must come before the loop below, whose last write would otherwise block for ever on the full
  // pipe.
  ASSERT_EQ(fcntl(pipes.output[1], F_SETFL, O_NONBLOCK), 0);
  std::string filler;
  for (;;) {
    // The letter changes with each kilobyte, so lost or reordered bytes show: at 2048 bytes, 2048
    // / 1024 % 26 is 2, a chunk of c.
    const std::string chunk(1024, char('a' + filler.size() / 1024 % 26));
    const ssize_t n = write(pipes.output[1], chunk.data(), chunk.size());
    if (n <= 0) break;
    filler.append(chunk, 0, size_t(n));
  }
  ASSERT_EQ(errno, EAGAIN) << "the pipe is full";
  // The reader begins only after the console has met the full pipe, then reads to the end.
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(300ms);
    const int flags = fcntl(pipes.output[0], F_GETFL);
    // Pipes made this end non-blocking; the reader needs blocking reads, or it would stop at the
    // first moment the pipe is empty.
    fcntl(pipes.output[0], F_SETFL, flags & ~O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipes.output[0], buffer, sizeof buffer)) > 0) got.append(buffer, size_t(n));
  });
  // Rows of 79 characters do not reach the last of 80 columns, and 24 of them leave the cursor a
  // row without scrolling.
  const std::vector<std::string> rows(24, std::string(79, '#'));
  pc::MachineScope machine;
  host::LineConsole console(machine.machine(), "prog", [] { return 7; }, pipes.input[0],
                            pipes.output[1]);
  machine.machine().AttachFrontend(&console);
  testing::internal::CaptureStderr();
  const int status = pc::RunProgram([&] {
    pc::ConsoleSelectTextScreen();
    for (const std::string& row : rows) pc::ConsoleWriteLine(row);
    pc::KeyboardWaitPress();
  });
  const std::string message = testing::internal::GetCapturedStderr();
  machine.machine().AttachFrontend(nullptr);
  // Has to precede the join: the reader's loop ends only when the write end is closed.
  close(pipes.output[1]);
  pipes.output[1] = -1;
  reader.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(message, "");
  std::string screen;
  for (const std::string& row : rows) screen += row + "\n";
  // The screen is 24 rows of 80 bytes with their line ends, 1920, plus 1 for the empty line.
  // Asserted first because substr throws when its start lies past the end.
  ASSERT_EQ(got.size(), filler.size() + screen.size() + 1);
  EXPECT_EQ(got.substr(0, filler.size()), filler);
  EXPECT_EQ(got.substr(filler.size()), screen + "\n") << "the screen whole, after the rest";
  EXPECT_EQ(machine.machine().keyboard().Take(), pc::CharKey('k')) << "then the key was read";
}

TEST(LineConsole, AnInputThatCannotBeReadEndsWithStatus1) {
  Pipes pipes;
  pc::MachineScope machine;
  int ends = 0;
  // Counts its calls, to show that a failed read is not treated as the end of the input.
  host::LineConsole console(machine.machine(), "prog", [&ends] { return ++ends, 7; },
                            /*input_fd=*/-1, pipes.output[1]);
  machine.machine().AttachFrontend(&console);
  testing::internal::CaptureStderr();
  const int status = pc::RunProgram([] { pc::KeyboardWaitPress(); });
  const std::string message = testing::internal::GetCapturedStderr();
  machine.machine().AttachFrontend(nullptr);
  EXPECT_EQ(status, pc::kExitFailure);
  EXPECT_EQ(message, "prog: cannot read its input: Bad file descriptor.\n");
  EXPECT_EQ(ends, 0);
}

}  // namespace

}  // namespace vorn
