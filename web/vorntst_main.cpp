// VORNTST in the web page: the rating questionnaire on the emulated 80x25 text screen, drawn
// into the page's canvas with the BIOS font, keys from the page. Once the rating is on
// screen, a `result` event gives the page the letter, the count of Yes answers and the five
// answers. The page shows from the start the part of the screen its texts take: the longest
// line's columns and the four rows of a question screen.
#include <algorithm>
#include <array>
#include <string_view>

#include "host/web_program.h"
#include "ratingtest/questionnaire.h"

using namespace vorn;

namespace {

void ReportResult(const ratingtest::RatingRecord& record) {
  const std::string_view line = ratingtest::kRatingLines[size_t(record.total)];
  std::array<std::string_view, 5> answers;
  for (size_t i = 0; i < answers.size(); ++i) answers[i] = record.answers[i] == 1 ? "Yes" : "No";
  host::SendPageEvent("result", host::EventDetail()
                                    .Add("letter", line.substr(line.find(':') + 2, 1))
                                    .Add("yes", record.total)
                                    .Add("answers", answers)
                                    .Add("rating", line));
}

// The cells of every screen the questionnaire writes: from column 1, as wide as its longest
// text; rows 1 to 4 (the title, the question or rating, and the two answers or the prompt).
host::CellBox QuestionnaireCells() {
  size_t longest = std::max({ratingtest::kTitleLine.size(), ratingtest::kYesOption.size(),
                             ratingtest::kNoOption.size(), ratingtest::kClosingPrompt.size()});
  for (std::string_view q : ratingtest::kQuestions) longest = std::max(longest, q.size());
  for (std::string_view r : ratingtest::kRatingLines) longest = std::max(longest, r.size());
  return {0, 0, int(longest), 4};
}

}  // namespace

int main() {
  // Only the text screen is shown: a small video memory will do.
  pc::MachineConfig config;
  config.adapter.memory_bytes = 256u << 10;
  ratingtest::RatingRecord record;
  bool reported = false;
  return host::RunPageProgram(config, [&] { ratingtest::RunRatingTest(record); }, [&] {
    if (reported || record.total < 0) return;
    reported = true;
    ReportResult(record);
  }, QuestionnaireCells());
}
