// The questionnaire over a recording console and a scripted keyboard.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_backend.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "ratingtest/questionnaire.h"
#include "ratingtest/scripted_console.h"

namespace vorn {

namespace {

using ratingtest::RatingRecord;
using ratingtest_testing::RecordingConsole;
using ratingtest_testing::ScriptedKeyboard;
using ratingtest_testing::ScriptEnded;
using Batch = std::vector<pc::Key>;

const std::string kTitle(ratingtest::kTitleLine);
const std::string kPrompt = "PRESS ANY KEY TO CONTINUE...";

// Keys typed at once.
Batch Typed(std::string_view chars) {
  Batch keys;
  for (char c : chars) keys.push_back(pc::CharKey(c));
  return keys;
}
Batch operator+(Batch a, const Batch& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Extended keys as the terminal reports them: Up, Down, Insert, F2. Their scan codes are
// also chosen to match the characters the questionnaire acts on ("2" = 0x32, "8" = 0x38,
// Enter = 0x0D) and the Enter key's own scan code (0x1C): only the character counts.
const Batch kUp = {pc::ExtendedKey(0x48)};
const Batch kDown = {pc::ExtendedKey(0x50)};
const Batch kInsert = {pc::ExtendedKey(0x52)};
const Batch kF2 = {pc::ExtendedKey(0x3C)};
const Batch kLookAlikes = {pc::ExtendedKey(0x32), pc::ExtendedKey(0x38), pc::ExtendedKey(0x0D),
                           pc::ExtendedKey(0x1C)};
// The same characters as a PC keyboard sends them, each with its key's scan code ("8" 0x09,
// "2" 0x03, Enter 0x1C): a character key counts by its character.
Batch WithScanCodes(std::string_view chars) {
  Batch keys;
  for (char c : chars) {
    const uint8_t scan = c == '8' ? 0x09 : c == '2' ? 0x03 : c == '\r' ? 0x1C : 0x10;
    keys.push_back(pc::Key{uint8_t(c), scan});
  }
  return keys;
}

struct Outcome {
  RatingRecord record;
  std::optional<int> status;  // the program ended with this status
  bool still_waiting = false;  // the program waited for a key after the script's last one
  RecordingConsole console;
  size_t batches_left = 0;
  size_t keys_left = 0;  // keys still in the keyboard buffer afterwards
  std::vector<std::vector<std::string>> screens_at_waits;
};

Outcome RunScript(const std::vector<Batch>& batches) {
  pc::MachineScope machine;
  Outcome out;
  ScriptedKeyboard keyboard(machine.machine(), out.console, batches);
  machine.machine().AttachFrontend(&keyboard);
  {
    pc::ConsoleBackendScope scope(out.console);
    try {
      ratingtest::RunRatingTest(out.record);
    } catch (const pc::ProgramEnd& end) {
      out.status = end.status;
    } catch (const ScriptEnded&) {
      out.still_waiting = true;
    }
  }
  machine.machine().AttachFrontend(nullptr);
  out.batches_left = keyboard.batches_left();
  out.screens_at_waits = keyboard.screens_at_waits();
  out.keys_left = machine.machine().keyboard().waiting();
  return out;
}

std::vector<std::string> ResultScreen(const char* rating) {
  return {kTitle, rating, kPrompt, ""};
}
std::vector<std::string> QuestionScreen(int question, bool yes_marked) {
  return {kTitle, std::string(ratingtest::kQuestions[size_t(question - 1)]),
          yes_marked ? "(X) Yes" : "( ) Yes", yes_marked ? "( ) No" : "(X) No"};
}

struct KeysCase {
  const char* name;
  std::vector<Batch> batches;
  std::array<int, 5> answers;       // -1: not answered
  std::vector<std::string> screen;  // rows 1 to 4 at the end
  bool ends;                        // the closing wait ended (else: still waiting)
};

const KeysCase kKeysCases[] = {
    {"Enter at once on every question",
     {Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("x")},
     {1, 1, 1, 1, 1}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), true},
    {"No to every question",
     {Typed("8\r"), Typed("2\r"), Typed("8\r"), Typed("2\r"), Typed("8\r"), Typed(" ")},
     {0, 0, 0, 0, 0}, ResultScreen("GAME IS RATED: G FOR GAY"), true},
    {"one Yes",
     {Typed("8\r"), Typed("8\r"), Typed("\r"), Typed("8\r"), Typed("8\r"), Typed("q")},
     {0, 0, 1, 0, 0}, ResultScreen("GAME IS RATED: G FOR GAY"), true},
    {"two Yes",
     {Typed("\r"), Typed("8\r"), Typed("\r"), Typed("2\r"), Typed("2\r"), Typed("q")},
     {1, 0, 1, 0, 0}, ResultScreen("GAME IS RATED: B FOR BLAND"), true},
    {"three Yes",
     {Typed("2\r"), Typed("\r"), Typed("\r"), Typed("8\r"), Typed("\r"), Typed("q")},
     {0, 1, 1, 0, 1}, ResultScreen("GAME IS RATED: A FOR AWESOME"), true},
    {"four Yes",
     {Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("8\r"), Typed("q")},
     {1, 1, 1, 1, 0}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), true},
    {"even presses of 8 and 2 in any mix leave Yes, odd leave No",
     {Typed("82\r"), Typed("2882\r"), Typed("828\r"), Typed("22\r"), Typed("88888\r"),
      Typed("q")},
     {1, 1, 0, 1, 0}, ResultScreen("GAME IS RATED: A FOR AWESOME"), true},
    {"line feed counts as Enter",
     {Typed("\n"), Typed("8\n"), Typed("\n"), Typed("\n"), Typed("\n"), Typed("q")},
     {1, 0, 1, 1, 1}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), true},
    {"all answers typed ahead at once",
     {Typed("8\r\r2\r88\r8\r"), Typed("q")},
     {0, 1, 0, 1, 0}, ResultScreen("GAME IS RATED: B FOR BLAND"), true},
    {"two Enters at once answer two questions with Yes",
     {Typed("8\r"), Typed("\r\r"), Typed("8\r"), Typed("8\r"), Typed("q")},
     {0, 1, 1, 0, 0}, ResultScreen("GAME IS RATED: B FOR BLAND"), true},
    {"a selection key between two Enters marks the second No",
     {Typed("\r8\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("q")},
     {1, 0, 1, 1, 1}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), true},
    {"typeahead carries over into the next question",
     {Typed("\r8"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("q")},
     {1, 0, 1, 1, 1}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), true},
    {"arrows, Insert and F2 change nothing",
     {kUp + kDown + kInsert + kF2 + Typed("\r"), kF2 + kInsert + Typed("8") + kDown + Typed("\r"),
      kLookAlikes + Typed("\r"), Typed("\r"), Typed("\r"), Typed("q")},
     {1, 0, 1, 1, 1}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), true},
    {"keys with their scan codes count by their characters",
     {WithScanCodes("8\r"), WithScanCodes("2\r"), WithScanCodes("88\r"), WithScanCodes("\r"),
      WithScanCodes("82\r"), WithScanCodes("q")},
     {0, 0, 1, 1, 1}, ResultScreen("GAME IS RATED: A FOR AWESOME"), true},
    {"other characters change nothing",
     {Typed("x9 3\x1b\x7f\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("q")},
     {1, 1, 1, 1, 1}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), true},
    {"a key typed before the closing prompt does not end the wait",
     {Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("\rx")},
     {1, 1, 1, 1, 1}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), false},
    {"a key during the closing wait ends it, after one typed before",
     {Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("\rx"), Typed("y")},
     {1, 1, 1, 1, 1}, ResultScreen("GAME IS RATED: F FOR FRICKEN AWESOME"), true},
    {"a question is not left without Enter",
     {Typed("\r"), Typed("8"), kInsert + Typed("x")},
     {1, -1, -1, -1, -1}, QuestionScreen(2, false), false},
    {"the first screen before any key", {}, {-1, -1, -1, -1, -1}, QuestionScreen(1, true), false},
};

class QuestionnaireKeysTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(QuestionnaireKeysTest, AnswersRatingAndScreen) {
  const KeysCase& c = GetParam();
  Outcome out = RunScript(c.batches);

  EXPECT_EQ(out.record.answers, c.answers);
  EXPECT_EQ(out.console.Rows(4), c.screen);
  EXPECT_TRUE(out.console.BlankBelow(4));
  if (c.ends) {
    ASSERT_EQ(out.status, std::optional<int>(pc::kExitOk));
    EXPECT_EQ(out.batches_left, 0u) << "the program ended before it took every key";
    int total = 0;
    for (int a : c.answers) total += a;
    EXPECT_EQ(out.record.total, total);
    EXPECT_EQ(out.console.cursor_row(), 4);  // the result screen's last write is row 3
  } else {
    EXPECT_TRUE(out.still_waiting);
    EXPECT_FALSE(out.status.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, QuestionnaireKeysTest, ::testing::ValuesIn(kKeysCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             name += std::isalnum(uint8_t(*p)) ? *p : '_';
                           }
                           return name;
                         });

// The keys typed before the closing wait, and the key that ended it, stay in the buffer.
TEST(QuestionnaireTest, ClosingWaitLeavesKeysInTheBuffer) {
  Outcome out = RunScript({Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("\rx"),
                     Typed("y")});
  ASSERT_EQ(out.status, std::optional<int>(pc::kExitOk));
  EXPECT_EQ(out.keys_left, 2u);
}

// Every sequence of up to six presses of "8" and "2": after each key the "X" stands on the
// row of the selection, and Enter stores exactly what the mark shows.
TEST(QuestionnaireTest, MarkFollowsTheSelectionAndEnterStoresIt) {
  for (int length = 0; length <= 6; ++length) {
    for (int bits = 0; bits < (1 << length); ++bits) {
      std::vector<Batch> batches;
      std::string presses;
      for (int i = 0; i < length; ++i) {
        presses += (bits >> i) & 1 ? '8' : '2';
        batches.push_back(Typed(presses.substr(presses.size() - 1)));
      }
      batches.push_back(Typed("\r"));
      Outcome out = RunScript(batches);
      SCOPED_TRACE("presses \"" + presses + "\"");

      // The waits came before each key: wait k shows the screen after k presses.
      ASSERT_EQ(out.screens_at_waits.size(), size_t(length) + 2);
      for (int k = 0; k <= length; ++k) {
        EXPECT_EQ(out.screens_at_waits[size_t(k)], QuestionScreen(1, k % 2 == 0));
      }
      EXPECT_EQ(out.record.answers[0], length % 2 == 0 ? 1 : 0);
      EXPECT_EQ(out.console.Rows(4), QuestionScreen(2, true));
    }
  }
}

// The order of the console operations of a whole run: the title after every clear, the
// marks rewritten row 3 then row 4 at column 2.
TEST(QuestionnaireTest, ConsoleOperationsOfARun) {
  Outcome out = RunScript({Typed("8"), Typed("\r"), Typed("\r"), Typed("\r"), Typed("\r"),
                     Typed("2\r"), Typed("k")});
  ASSERT_EQ(out.status, std::optional<int>(pc::kExitOk));
  const std::string title = "line \"" + kTitle + "\"";
  std::vector<std::string> expected = {"clear", "text screen", title};
  auto question = [&](int k) {
    expected.push_back("line \"" + std::string(ratingtest::kQuestions[size_t(k - 1)]) + "\"");
    expected.push_back("line \"(X) Yes\"");
    expected.push_back("line \"( ) No\"");
  };
  auto marks = [&](bool yes) {
    for (auto m : {"move 3,2", yes ? "line \"X\"" : "line \" \"", "move 4,2",
                   yes ? "line \" \"" : "line \"X\""}) {
      expected.push_back(m);
    }
  };
  auto answered = [&] {
    expected.push_back("clear");
    expected.push_back(title);
  };
  question(1), marks(false), answered();
  question(2), answered();
  question(3), answered();
  question(4), answered();
  question(5), marks(false), answered();
  expected.push_back("line \"GAME IS RATED: A FOR AWESOME\"");
  expected.push_back("line \"" + kPrompt + "\"");
  EXPECT_EQ(out.console.log(), expected);
  EXPECT_EQ(out.record.answers, (std::array<int, 5>{0, 1, 1, 1, 0}));
}

}  // namespace

}  // namespace vorn
