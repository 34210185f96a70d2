// The console on the emulated text screen, program end, and the headless frontend's script.
#include "platform/console.h"
#include "host/headless_frontend.h"
#include "platform/program_end.h"
#include "platform/safe_point.h"
#include "platform_fixture.h"

namespace vorn {

namespace {

using pc::Registers;

// Runs console calls against the emulated machine and reads the result back from its text screen,
// its video mode and its snapshots. Where a HeadlessFrontend is attached, it collects echoed lines
// and published frames, and its script steps supply input while the program waits. RunProgram
// turns the ways a program can end into a status the tests compare. Cursor positions passed to the
// console count from 1, whereas rows and columns read back count from 0.
class ConsoleTest : public PlatformTest {
 protected:
  const pc::TextScreen& text() { return machine().text(); }
};

TEST_F(ConsoleTest, WriteLineFromTheCursorThenColumnOneOfTheNextRow) {
  pc::ConsoleClear();
  // Row 3, column 10 is row index 2 with nine blanks before the text.
  pc::ConsoleMoveCursor(3, 10);
  pc::ConsoleWriteLine("Yes");
  EXPECT_EQ(text().RowText(2), "         Yes");
  EXPECT_EQ(text().cursor_row(), 3);
  EXPECT_EQ(text().cursor_column(), 0);
  pc::ConsoleWriteLine("No");
  EXPECT_EQ(text().RowText(3), "No");
  pc::ConsoleClear();
  EXPECT_EQ(text().RowText(2), "");
  EXPECT_EQ(text().cursor_row(), 0);
  EXPECT_EQ(text().cursor_column(), 0);
}

TEST_F(ConsoleTest, BottomRowScrollsAndLongLinesWrap) {
  // Row 25 is the last one, so moving on after the line scrolls the screen: "last" ends up at
  // index 23 and the cursor stays on index 24.
  pc::ConsoleMoveCursor(25, 1);
  pc::ConsoleWriteLine("last");
  EXPECT_EQ(text().RowText(23), "last");
  EXPECT_EQ(text().cursor_row(), 24);
  // Column 79 leaves two cells in an 80-column row, so "ab" fits after 78 blanks and "cd"
  // continues on the next row.
  pc::ConsoleMoveCursor(1, 79);
  pc::ConsoleWriteLine("abcd");
  EXPECT_EQ(text().RowText(0), std::string(78, ' ') + "ab");
  EXPECT_EQ(text().RowText(1), "cd");
}

TEST_F(ConsoleTest, ReturnToTextGoesThroughCgaAnd40Columns) {
  Registers r;
  // Start from a VESA graphics mode, so that the way back to text begins outside the text modes.
  r.ax = 0x4F02;
  r.bx = 0x101;
  pc::Int10(r);
  pc::ConsoleSelectCgaScreen();
  EXPECT_EQ(video().current_mode(), 0x04);
  // The CGA mode is only a step on the way: its snapshot carries no picture.
  EXPECT_EQ(machine().Snapshot().kind, pc::Frame::Kind::kBlank);
  pc::ConsoleSelectTextScreen();
  EXPECT_EQ(video().current_mode(), 0x03);
  pc::ConsoleSetTextSize(40, 25);
  EXPECT_EQ(text().columns(), 40);
  EXPECT_EQ(video().current_mode(), 0x01);
  pc::ConsoleSetTextSize(80, 25);
  EXPECT_EQ(text().columns(), 80);
  EXPECT_EQ(text().rows(), 25);
  pc::ConsoleWriteLine("VESA not supported");
  pc::Frame f = machine().Snapshot();
  ASSERT_EQ(f.kind, pc::Frame::Kind::kText);
  EXPECT_EQ(f.columns, 80);
  // A cell holds the character in its low byte and the attribute in its high byte: 'V' is 0x56, so
  // with attribute 0x07 the cell is 0x0756.
  EXPECT_EQ(f.cells[0], uint16_t('V' | 0x07 << 8));
  EXPECT_EQ(f.cursor_row, 1);
}

TEST_F(ConsoleTest, SelectingTheShownTextScreenChangesNothing) {
  pc::ConsoleWriteLine("kept");
  // Text mode is already showing, so the call must not clear the row or send the cursor home.
  pc::ConsoleSelectTextScreen();
  EXPECT_EQ(text().RowText(0), "kept");
  EXPECT_EQ(text().cursor_row(), 1);
}

TEST_F(ConsoleTest, LinesAreEchoedThroughTheFrontend) {
  host::HeadlessFrontend host(machine());
  pc::ConsoleWriteLine("VESA: Mode not found");
  pc::ConsoleWriteLine("");
  // An empty line is echoed as an entry of its own, not dropped.
  EXPECT_EQ(host.echoed(), (std::vector<std::string>{"VESA: Mode not found", ""}));
}

TEST_F(ConsoleTest, WaitsPublishTheTextScreenTheProgramWaitsOn) {
  host::HeadlessFrontend host(machine());
  pc::ConsoleWriteLine("Press a key");
  // The step runs inside the wait below, once the text frame has been published, and delivers the
  // key that lets the wait return.
  host.Script([&] {
    EXPECT_EQ(host.frame().kind, pc::Frame::Kind::kText);
    EXPECT_EQ(host.frame().cells[0] & 0xFF, 'P');
    machine().keyboard().Deliver(pc::CharKey('q'));
  });
  pc::KeyboardWaitPress();
  EXPECT_EQ(host.script_left(), 0u);
}

TEST(ProgramEnd, RunProgramReturnsTheStatusGivenToEndProgram) {
  EXPECT_EQ(pc::RunProgram([] {}), pc::kExitOk);
  EXPECT_EQ(pc::RunProgram([] { pc::EndProgram(pc::kExitFailure); }), pc::kExitFailure);
  int after = 0;
  // EndProgram does not return to its caller, so the assignment after it is never reached and the
  // counter stays 0.
  EXPECT_EQ(pc::RunProgram([&] {
              pc::EndProgram(0);
              after = 1;
            }),
            0);
  EXPECT_EQ(after, 0);
}

TEST_F(ConsoleTest, QuitRequestEndsTheProgramAtTheNextSafePoint) {
  // RequestQuit itself returns; the program ends in the port read, which is a safe point, with the
  // status given to the request.
  EXPECT_EQ(pc::RunProgram([] {
              pc::RequestQuit(0);
              pc::PortIn(0x3DA);
              FAIL() << "the safe point did not end the program";
            }),
            0);
  // A quit raised as a bare attention flag carries no status, so the program ends with
  // kExitInterrupted.
  EXPECT_EQ(pc::RunProgram([] {
              pc::RequestAttention(pc::kQuitRequested);
              pc::SafePoint();
            }),
            pc::kExitInterrupted);
}

TEST_F(ConsoleTest, FrameDueIsPublishedAtTheNextSafePoint) {
  host::HeadlessFrontend host(machine());
  Registers r;
  r.ax = 0x13;
  pc::Int10(r);
  video().memory()[0] = 15;
  // Setting the mode and writing the pixel publish nothing by themselves, so the frontend still
  // has a blank frame.
  EXPECT_EQ(host.frame().kind, pc::Frame::Kind::kBlank);
  pc::RequestAttention(pc::kFrameDue);
  // Asking for the video window is a safe point too, and it publishes the frame that is due,
  // including the pixel written before.
  pc::VideoWindow();
  ASSERT_EQ(host.frame().kind, pc::Frame::Kind::kGraphics);
  EXPECT_EQ(host.frame().width, 320);
  EXPECT_EQ(host.frame().pixels[0], 15);
  EXPECT_EQ(host.Rgb()[0], 0xFFFFFFu);
}

TEST_F(ConsoleTest, ScriptedPresenterLoopEndsWhenTheScriptIsDone) {
  host::HeadlessFrontend host(machine());
  int passes = 0;
  host.Script({[&] { host.Click(5, 5); }, [&] { host.Click(6, 6); }});
  const int status = pc::RunProgram([&] {
    // The loop has no exit of its own. Passes 1 and 2 each run one click step in their wait; pass
    // 3 finds the script empty, and that wait ends the program with kExitScriptDone.
    for (;;) {
      ++passes;
      pc::WaitForInputEvent();
    }
  });
  EXPECT_EQ(status, host::kExitScriptDone);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(machine().mouse().x(), 6);
}

}  // namespace

}  // namespace vorn
