// VORNTST in the web page: the rating questionnaire on the emulated 80x25 text screen, drawn
// into the page's canvas with the BIOS font, keys from the page. Once the rating is on
// screen, a `result` event gives the page the letter, the count of Yes answers and the five
// answers.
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
  });
}
