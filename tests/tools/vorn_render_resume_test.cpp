// Which inputs a batch draws: --resume skips those whose PNG is newer than the input and was
// drawn with the same options (the PNG's "vorn-render options" text chunk); --shard K/N
// draws one of N disjoint parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "support/vorn_render_run.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

using VornRenderResumeTest = VornRenderTest;

// Each step's run, in turn, after a first batch drew pics/A.BMP and pics/B.BMP.
TEST_F(VornRenderResumeTest, ResumeRedrawsWhatIsOlderOrDrawnOtherwise) {
  fs::create_directories(folder_ / "pics");
  Write("pics/A.BMP", bmp_test::RedBlueBitmap());
  Write("pics/B.BMP", bmp_test::RedBlueBitmap());
  ASSERT_EQ(Render("--out out pics").status, 0);
  const auto stamp = [this](const char* png) {
    return fs::last_write_time(folder_ / "out" / png);
  };
  struct Step {
    const char* arguments;
    const char* summary;
    bool a_redrawn;
    void (*before)(const fs::path& folder);
  } steps[] = {
      {"", "2 files: 0 drawn, 0 nothing drawn, 0 refused, 2 skipped", false, nullptr},
      // An input changed after its PNG was made.
      {"", "2 files: 1 drawn, 0 nothing drawn, 0 refused, 1 skipped", true,
       [](const fs::path& folder) {
         fs::last_write_time(folder / "out/A.BMP.png",
                             fs::last_write_time(folder / "pics/A.BMP") - std::chrono::seconds(5));
       }},
      // Each drawing option that changes redraws both, and the same once more skips both.
      {"--mode 640x480x16", "2 files: 2 drawn, 0 nothing drawn, 0 refused", true, nullptr},
      {"--mode 640x480x16", "2 files: 0 drawn, 0 nothing drawn, 0 refused, 2 skipped", false,
       nullptr},
      {"--mode 640x480x16 --at 1,0", "2 files: 2 drawn, 0 nothing drawn, 0 refused", true,
       nullptr},
      {"--mode 640x480x16 --fit", "2 files: 2 drawn, 0 nothing drawn, 0 refused", true, nullptr},
      {"--mode 640x480x16 --fit", "2 files: 0 drawn, 0 nothing drawn, 0 refused, 2 skipped",
       false, nullptr},
      // A link to an up-to-date PNG is no PNG of this input's.
      {"--mode 640x480x16 --fit", "2 files: 0 drawn, 0 nothing drawn, 1 refused, 1 skipped",
       false, [](const fs::path& folder) {
         fs::remove(folder / "out/B.BMP.png");
         fs::create_symlink("A.BMP.png", folder / "out/B.BMP.png");
       }},
  };
  for (const Step& step : steps) {
    if (step.before) step.before(folder_);
    const auto a = stamp("A.BMP.png");
    const ToolRun run = Render(std::string("--resume ") + step.arguments + " --out out pics");
    EXPECT_EQ(run.out, std::string(step.summary) + "\n") << step.arguments << ": " << run.err;
    EXPECT_EQ(stamp("A.BMP.png") != a, step.a_redrawn) << step.arguments;
  }
}

// The rows of a report after its header, each row's input only.
std::vector<std::string> ReportInputs(const std::string& report) {
  std::vector<std::string> inputs;
  size_t start = report.find('\n') + 1;
  while (start < report.size()) {
    const size_t end = report.find('\n', start);
    const std::string row = report.substr(start, end - start);
    inputs.push_back(row.substr(0, row.find(',')));
    start = end + 1;
  }
  return inputs;
}

// For each N, the K-th parts for K = 1..N hold every input exactly once, and each part's
// PNGs are those the whole batch makes; a part is the same whatever path leads to the folder.
TEST_F(VornRenderResumeTest, ShardsCoverEveryInputExactlyOnce) {
  for (const char* sub : {"pics/a", "pics/b/c"}) fs::create_directories(folder_ / sub);
  std::vector<std::string> all;
  for (int i = 0; i < 24; ++i) {
    const std::string name = std::string(i % 3 == 0 ? "pics/" : i % 3 == 1 ? "pics/a/" : "pics/b/c/") +
                             "P" + std::to_string(i) + ".BMP";
    Write(name, bmp_test::RedBlueBitmap());
  }
  Write("LONE.BMP", bmp_test::RedBlueBitmap());
  ASSERT_EQ(Render("--report all.csv --out all pics LONE.BMP").status, 0);
  all = ReportInputs(ReadText(folder_ / "all.csv"));
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), 25u);
  const std::vector<std::string> all_pngs = Tree(folder_ / "all");

  for (int parts : {1, 2, 5}) {
    std::vector<std::string> seen;
    const std::string out = "shards" + std::to_string(parts);
    for (int part = 1; part <= parts; ++part) {
      const std::string report = out + "_" + std::to_string(part) + ".csv";
      const ToolRun run = Render("--shard " + std::to_string(part) + "/" + std::to_string(parts) +
                                 " --report " + report + " --out " + out + " pics LONE.BMP");
      EXPECT_EQ(run.status, 0) << part << "/" << parts << ": " << run.err;
      const std::vector<std::string> inputs = ReportInputs(ReadText(folder_ / report));
      EXPECT_TRUE(parts == 1 || inputs.size() < all.size()) << part << "/" << parts;
      seen.insert(seen.end(), inputs.begin(), inputs.end());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, all) << parts << " parts";
    EXPECT_EQ(Tree(folder_ / out), all_pngs) << parts << " parts";
  }
  // The same part through an absolute path, from another folder.
  const ToolRun run = Render("--shard 2/5 --report abs.csv --out abs '" + (folder_ / "pics").string() +
                             "' '" + (folder_ / "LONE.BMP").string() + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  fs::remove_all(folder_ / "shards5");
  ASSERT_EQ(Render("--shard 2/5 --out shards5 pics LONE.BMP").status, 0);
  EXPECT_EQ(Tree(folder_ / "abs"), Tree(folder_ / "shards5"));
}

}  // namespace
}  // namespace vorn
