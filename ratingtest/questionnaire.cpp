#include "ratingtest/questionnaire.h"

#include <optional>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/safe_point.h"

namespace vorn {

namespace ratingtest {
namespace {

// The marked option: 1 for Yes (row 3), 2 for No (row 4).
constexpr int kYes = 1;
constexpr int kNo = 2;
constexpr int kYesRow = 3;
constexpr int kNoRow = 4;
constexpr int kMarkColumn = 2;  // between the parentheses of the option line

bool IsEnter(const pc::Key& key) { return key == pc::CharKey('\r') || key == pc::CharKey('\n'); }
bool IsSelectionKey(const pc::Key& key) {
  return key == pc::CharKey('8') || key == pc::CharKey('2');
}

// Rewrites both marks, row 3 first: "X" on the selected row, a blank on the other.
void RedrawMarks(int selection) {
  pc::ConsoleMoveCursor(kYesRow, kMarkColumn);
  pc::ConsoleWriteLine(selection == kYes ? "X" : " ");
  pc::ConsoleMoveCursor(kNoRow, kMarkColumn);
  pc::ConsoleWriteLine(selection == kNo ? "X" : " ");
}

// One question on rows 2 to 4; returns its answer, 1 for Yes and 0 for No, and leaves the
// screen with only the title on row 1 and the cursor on row 2.
int AskQuestion(std::string_view question) {
  pc::ConsoleWriteLine(question);
  pc::ConsoleWriteLine(kYesOption);
  pc::ConsoleWriteLine(kNoOption);
  int selection = kYes;

  std::optional<int> answer;
  while (!answer) {
    // One key per pass, at most one action per key. When no key is waiting, nothing the
    // pass reads can change before the next input arrives, so the pass blocks until then
    // instead of polling again at once.
    std::optional<pc::Key> key = pc::KeyboardPoll();
    if (!key) {
      pc::WaitForInputEvent();
      continue;
    }
    if (IsSelectionKey(*key)) {
      // "8" and "2" alike move the mark to the other option.
      selection = selection == kYes ? kNo : kYes;
      RedrawMarks(selection);
    } else if (IsEnter(*key)) {
      answer = selection == kYes ? 1 : 0;
    }
  }

  pc::ConsoleClear();
  pc::ConsoleWriteLine(kTitleLine);
  return *answer;
}

}  // namespace

void RunRatingTest(RatingRecord& record) {
  pc::ConsoleClear();
  pc::ConsoleSelectTextScreen();
  pc::ConsoleWriteLine(kTitleLine);
  for (size_t i = 0; i < kQuestions.size(); ++i) record.answers[i] = AskQuestion(kQuestions[i]);

  record.total = 0;
  for (int answer : record.answers) record.total += answer;
  pc::ConsoleWriteLine(kRatingLines[size_t(record.total)]);
  pc::ConsoleWriteLine(kClosingPrompt);
  pc::KeyboardWaitPress();
  pc::EndProgram(pc::kExitOk);
}

}  // namespace ratingtest

}  // namespace vorn
