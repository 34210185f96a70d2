// The progress line's text: files done of the total, the rate, and the time left at that
// rate, which is 0:00 once every file is done.
#include <gtest/gtest.h>

#include <chrono>

#include "tools/vorn_render/batch_progress.h"

namespace vorn::render {
namespace {

using std::chrono::duration;

TEST(BatchProgressTest, TimeLeftIsTheRestAtTheRateSoFar) {
  struct Case {
    size_t done, total;
    double seconds;
    const char* text;
  } cases[] = {
      {0, 2000, 3.0, "0 of 2000 files"},
      {10, 10, 5.0, "10 of 10 files, 2.0 files/s, 0:00 left"},
      {5, 10, 5.0, "5 of 10 files, 1.0 files/s, 0:05 left"},
      {1, 3601, 1.0, "1 of 3601 files, 1.0 files/s, 1:00:00 left"},
      {120, 2000, 1.41, "120 of 2000 files, 85.1 files/s, 0:22 left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText(c.done, c.total, duration<double>(c.seconds)), c.text) << c.text;
  }
}

}  // namespace
}  // namespace vorn::render
