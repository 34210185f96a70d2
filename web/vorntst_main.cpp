// VORNTST in the web page: the rating questionnaire on the emulated 80x25 text screen, drawn
// into the page's canvas with the BIOS font, keys from the page.
#include "host/web_program.h"
#include "ratingtest/questionnaire.h"

using namespace vorn;

int main() {
  // Only the text screen is shown: a small video memory will do.
  pc::MachineConfig config;
  config.adapter.memory_bytes = 256u << 10;
  return host::RunPageProgram(config, [] {
    ratingtest::RatingRecord record;
    ratingtest::RunRatingTest(record);
  });
}
