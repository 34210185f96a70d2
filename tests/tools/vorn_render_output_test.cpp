// vorn-render writes only its own files, in both forms: each PNG goes through an exclusive
// temporary file of its folder that is renamed into place; a file at the PNG's name is
// replaced only when it is an earlier PNG; what a killed run left is removed by the next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "support/reference_files.h"
#include "support/vorn_render_run.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Both forms draw PIC.BMP into out/PIC.BMP.png (and the batch form pics/*.BMP beside it).
struct Form {
  const char* name;
  std::string (*arguments)(const std::string& options);
};
const Form kForms[] = {
    {"single", [](const std::string& options) { return options + " pics/PIC.BMP out/PIC.BMP.png"; }},
    {"batch", [](const std::string& options) { return options + " --out out pics"; }},
};

class VornRenderOutputTest : public VornRenderTest {
 protected:
  void SetUp() override {
    VornRenderTest::SetUp();
    fs::create_directories(folder_ / "pics");
    fs::create_directories(folder_ / "out");
    fs::create_directories(folder_ / "elsewhere");
    Write("pics/PIC.BMP", bmp_test::RedBlueBitmap());
  }
  std::string Text(const std::string& name) { return ReadText(folder_ / name); }
};

// Links planted where a temporary file could go (the old ".part" name and one of the
// temporary files' own pattern) are neither written through nor followed.
TEST_F(VornRenderOutputTest, APlantedLinkIsNeverWrittenThrough) {
  for (const Form& form : kForms) {
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    Write("elsewhere/target", {'k', 'e', 'e', 'p'});
    fs::create_symlink("../elsewhere/target", folder_ / "out/PIC.BMP.png.part");
    fs::create_symlink("../elsewhere/target", folder_ / "out/.vorn-render-0123456789ab.part");
    const ToolRun run = Render(form.arguments(""));
    EXPECT_EQ(run.status, 0) << form.name << ": " << run.err;
    EXPECT_EQ(Text("elsewhere/target"), "keep") << form.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / "out/PIC.BMP.png"))) << form.name;
    EXPECT_TRUE(reference::ReadPng(folder_ / "out/PIC.BMP.png")) << form.name;
    EXPECT_TRUE(fs::is_symlink(folder_ / "out/.vorn-render-0123456789ab.part")) << form.name;
    EXPECT_TRUE(fs::is_symlink(folder_ / "out/PIC.BMP.png.part")) << form.name;
  }
}

// A text file or a link at the PNG's name is in the way: that file is refused (status 1) and
// what was there stays; the batch draws its other files all the same.
TEST_F(VornRenderOutputTest, OnlyAnEarlierPngIsReplaced) {
  Write("pics/OTHER.BMP", bmp_test::RedBlueBitmap());
  struct Case {
    const char* planted;
    const char* why;
  } cases[] = {{"text", "it is not a PNG"}, {"link", "it is a link"}, {"folder", "it is a folder"}};
  for (const Form& form : kForms) {
    for (const Case& c : cases) {
      fs::remove_all(folder_ / "out");
      fs::create_directories(folder_ / "out");
      const fs::path png = folder_ / "out/PIC.BMP.png";
      Write("elsewhere/notes.txt", {'m', 'i', 'n', 'e'});
      if (c.planted == std::string("text")) Write("out/PIC.BMP.png", {'m', 'i', 'n', 'e'});
      if (c.planted == std::string("link")) fs::create_symlink("../elsewhere/notes.txt", png);
      if (c.planted == std::string("folder")) fs::create_directory(png);
      const ToolRun run = Render(form.arguments(""));
      const std::string where = std::string(form.name) + ", " + c.planted;
      EXPECT_EQ(run.status, 1) << where;
      EXPECT_EQ(run.err, "vorn-render: pics/PIC.BMP: out/PIC.BMP.png is in the way: " +
                             std::string(c.why) + "\n") << where;
      EXPECT_EQ(Text("elsewhere/notes.txt"), "mine") << where;
      const bool kept = c.planted == std::string("text")   ? Text("out/PIC.BMP.png") == "mine"
                        : c.planted == std::string("link") ? fs::is_symlink(png)
                                                           : fs::is_directory(png);
      EXPECT_TRUE(kept) << where << ": what was at the PNG's name stays";
      if (form.name == std::string("batch")) {
        EXPECT_EQ(run.out, "2 files: 1 drawn, 0 nothing drawn, 1 refused\n") << where;
        EXPECT_TRUE(reference::ReadPng(folder_ / "out/OTHER.BMP.png")) << where;
      }
      std::vector<std::string> left;
      for (const std::string& entry : Tree(folder_ / "out")) {
        if (entry.find(".part") != std::string::npos) left.push_back(entry);
      }
      EXPECT_EQ(left, std::vector<std::string>{}) << where << ": no temporary file stays";
    }
  }
}

// A rerun over the same folder replaces the PNGs it made (here drawn at another place).
TEST_F(VornRenderOutputTest, ARerunReplacesItsOwnPngs) {
  for (const Form& form : kForms) {
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    ASSERT_EQ(Render(form.arguments("--at 0,0")).status, 0) << form.name;
    const auto first = reference::ReadPng(folder_ / "out/PIC.BMP.png");
    const ToolRun run = Render(form.arguments("--at 5,7"));
    EXPECT_EQ(run.status, 0) << form.name << ": " << run.err;
    const auto second = reference::ReadPng(folder_ / "out/PIC.BMP.png");
    ASSERT_TRUE(first && second) << form.name;
    EXPECT_EQ(first->argb[0], 0xFFFF0000u) << form.name;
    EXPECT_EQ(second->argb[0], 0xFF000000u) << form.name;
    EXPECT_EQ(second->argb[7 * 640 + 5], 0xFFFF0000u) << form.name;
  }
}

// The temporary files a killed run left in the PNGs' folders are removed by the next run;
// one that a running writer holds locked, a link and a file of another name stay.
TEST_F(VornRenderOutputTest, LeftoversOfAKilledRunAreRemoved) {
  for (const Form& form : kForms) {
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    Write("out/.vorn-render-00112233aabb.part", {0x89, 'P', 'N'});
    Write("out/.vorn-render-ffeeddccbbaa.part", {0x89, 'P', 'N'});
    Write("out/.vorn-render-notours.part", {'x'});
    Write("out/PIC.BMP.png.part", {'x'});
    Write("elsewhere/target", {'k', 'e', 'e', 'p'});
    fs::create_symlink("../elsewhere/target", folder_ / "out/.vorn-render-0123456789ab.part");
    const int held = open((folder_ / "out/.vorn-render-ffeeddccbbaa.part").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const ToolRun run = Render(form.arguments(""));
    close(held);
    EXPECT_EQ(run.status, 0) << form.name << ": " << run.err;
    EXPECT_EQ(Tree(folder_ / "out"),
              (std::vector<std::string>{".vorn-render-0123456789ab.part -> ../elsewhere/target",
                                        ".vorn-render-ffeeddccbbaa.part 3",
                                        ".vorn-render-notours.part 1",
                                        "PIC.BMP.png " +
                                            std::to_string(fs::file_size(folder_ / "out/PIC.BMP.png")),
                                        "PIC.BMP.png.part 1"}))
        << form.name;
    EXPECT_EQ(Text("elsewhere/target"), "keep") << form.name;
  }
}

}  // namespace
}  // namespace vorn
