// vorn-render's messages say what happened: a missing input is "no such file or folder"; an
// output folder that takes no file, or a full disk, is one message with the system's reason
// and stops the batch; a folder too deep to walk or without search permission is told; a bad
// command line gives one usage line; a mode that does not exist lists those that do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "support/vorn_render_run.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A small tmpfs mounted on a folder for one test, unmounted however the test ends.
class Mount {
 public:
  Mount(const fs::path& folder, const char* options) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
  }
  ~Mount() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// Each line of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class VornRenderMessagesTest : public VornRenderTest {
 protected:
  void WritePictures(int count) {
    fs::create_directories(folder_ / "pics");
    for (int i = 0; i < count; ++i) {
      Write("pics/P" + std::to_string(10 + i) + ".BMP", bmp_test::RedBlueBitmap());
    }
  }
};

TEST_F(VornRenderMessagesTest, AMissingInputIsNoSuchFileOrFolder) {
  Write("GOOD.BMP", bmp_test::RedBlueBitmap());
  const ToolRun batch = Render("--report r.csv --out out missing_folder GOOD.BMP");
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.err, "vorn-render: missing_folder: no such file or folder\n");
  EXPECT_EQ(batch.out, "2 files: 1 drawn, 0 nothing drawn, 1 refused\n");
  for (const char* missing : {"MISSING", "MISSING.BMP", "no/such/folder/X.GIF"}) {
    const ToolRun single = Render(std::string(missing) + " out.png");
    EXPECT_EQ(single.status, 1) << missing;
    EXPECT_EQ(single.err, "vorn-render: " + std::string(missing) + ": no such file or folder\n");
  }
}

// As root a read-only tmpfs and a full one; as anyone else a folder without write permission
// (and no full disk, which needs a mount).
TEST_F(VornRenderMessagesTest, AnOutputFolderThatTakesNoFileStopsTheBatchOnce) {
  WritePictures(20);
  const bool root = geteuid() == 0;
  const Mount read_only(folder_ / "ro", "ro,size=64k");
  if (root) {
    ASSERT_TRUE(read_only.mounted()) << "cannot mount a tmpfs as root";
  } else {
    ASSERT_EQ(chmod((folder_ / "ro").c_str(), 0555), 0);
  }
  const ToolRun run = Render("-j 2 --report ro.csv --out ro pics");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("vorn-render: ro: the PNGs cannot be written there: ") +
                         (root ? "Read-only file system" : "Permission denied") + "\n");
  EXPECT_EQ(run.out, "");

  if (!root) GTEST_SKIP() << "a full disk needs a tmpfs, which only root can mount";
  // Four pages of tmpfs: a few PNGs fit, then the disk is full.
  const Mount full(folder_ / "full", "size=16k");
  ASSERT_TRUE(full.mounted());
  const ToolRun filled = Render("-j 1 --report full.csv --out full pics");
  EXPECT_EQ(filled.status, 1);
  const std::vector<std::string> lines = Lines(filled.err);
  ASSERT_EQ(lines.size(), 1u) << filled.err;
  EXPECT_TRUE(lines[0].starts_with("vorn-render: full/P")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(".BMP.png cannot be written: No space left on device; the batch "
                                 "stops")) << lines[0];
  size_t drawn = 0;
  for (const auto& entry : fs::directory_iterator(folder_ / "full")) {
    EXPECT_TRUE(entry.path().filename().string().ends_with(".BMP.png")) << entry.path();
    ++drawn;
  }
  EXPECT_GT(drawn, 0u);
  EXPECT_EQ(filled.out, "20 files: " + std::to_string(drawn) + " drawn, 0 nothing drawn, 0 refused, " +
                            std::to_string(20 - drawn) + " not done\n");
  const std::string report = ReadText(folder_ / "full.csv");
  EXPECT_NE(report.find(",not done,the batch stopped: full/P"), std::string::npos) << report;
  // The single-file form says the same of the full disk.
  const ToolRun single = Render("pics/P10.BMP full/one.png");
  EXPECT_EQ(single.status, 1);
  EXPECT_EQ(single.err,
            "vorn-render: pics/P10.BMP: full/one.png cannot be written: No space left on device\n");
  EXPECT_FALSE(fs::exists(folder_ / "full/one.png"));
  for (const auto& entry : fs::directory_iterator(folder_ / "full")) {
    EXPECT_TRUE(entry.path().filename().string().ends_with(".BMP.png")) << entry.path();
  }
}

// A folder below PATH_MAX's reach, and one without search permission, are told as such.
TEST_F(VornRenderMessagesTest, FoldersThatCannotBeWalkedAreTold) {
  WritePictures(1);
  // 21 folders of 200 letters: past 4096 bytes, made one below the other through descriptors.
  const std::string long_name(200, 'd');
  int at = open((folder_ / "pics").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  for (int depth = 0; depth < 21; ++depth) {
    ASSERT_EQ(mkdirat(at, long_name.c_str(), 0755), 0);
    const int below = openat(at, long_name.c_str(), O_RDONLY | O_DIRECTORY);
    close(at);
    ASSERT_GE(below, 0);
    at = below;
  }
  close(at);
  const ToolRun run = Render("--out out pics");
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_TRUE(lines[0].starts_with("vorn-render: pics/" + long_name + "/")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": is too deep to walk: its path is longer than the system takes "
                                 "(4096 bytes)")) << lines[0];
  EXPECT_EQ(run.out, "2 files: 1 drawn, 0 nothing drawn, 1 refused\n");

  // No search permission: as root the tool runs as nobody, for whom the folder is closed.
  fs::remove_all(folder_ / "pics" / long_name);
  fs::create_directories(folder_ / "pics/closed");
  Write("pics/closed/IN.BMP", bmp_test::RedBlueBitmap());
  ASSERT_EQ(chmod((folder_ / "pics/closed").c_str(), 0600), 0);
  fs::create_directories(folder_ / "out");
  fs::permissions(folder_ / "out", fs::perms::all);
  fs::permissions(folder_, fs::perms::all);
  const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (!as.empty() && std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "as root, no setpriv to run the tool as another user";
  }
  const ToolRun closed = Render("--out out pics pics/closed/IN.BMP", as);
  chmod((folder_ / "pics/closed").c_str(), 0700);  // for the folder's removal
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err,
            "vorn-render: pics/closed: cannot be read: Permission denied\n"
            "vorn-render: pics/closed/IN.BMP: cannot be read: Permission denied\n");

  // The same through a DOS name, in a closed folder of the machine's drive C:.
  const std::string name = "CLOSED" + std::to_string(getpid());
  const fs::path drive = fs::path(VORN_BUILD_DIR) / "drive_c";
  const bool made = fs::create_directories(drive);
  fs::create_directories(drive / name);
  std::ofstream(drive / name / "X.BMP") << "BM";
  ASSERT_EQ(chmod((drive / name).c_str(), 0600), 0);
  const ToolRun dos = Render("'C:\\" + name + "\\X.BMP' out.png", as);
  chmod((drive / name).c_str(), 0700);
  fs::remove_all(made ? drive : drive / name);
  EXPECT_EQ(dos.status, 1);
  EXPECT_EQ(dos.err, "vorn-render: C:\\" + name + "\\X.BMP: cannot be read: Permission denied\n");
}

// The single-file form is bounded in time too: a DOS name that leads to a fifo (the machine's
// drive C:, beside the tool) holds its open until --timeout ends it; a host path to a fifo is
// refused at once.
TEST_F(VornRenderMessagesTest, TheSingleFileFormEndsOnItsTimeout) {
  const std::string name = "WAIT" + std::to_string(getpid()) + ".GIF";
  const fs::path drive = fs::path(VORN_BUILD_DIR) / "drive_c", fifo = drive / name;
  const bool made = fs::create_directories(drive);  // a build of the tool alone has none
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  const ToolRun run = Render("--timeout 1 'C:\\" + name + "' out.png");
  const auto took = std::chrono::steady_clock::now() - started;
  fs::remove(fifo);
  if (made) fs::remove(drive);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vorn-render: C:\\" + name + ": did not end within 1 s and was stopped\n");
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_FALSE(fs::exists(folder_ / "out.png"));

  ASSERT_EQ(mkfifo((folder_ / "HERE.GIF").c_str(), 0600), 0);
  const ToolRun here = Render("--timeout 60 HERE.GIF out.png");
  EXPECT_EQ(here.status, 1);
  EXPECT_EQ(here.err, "vorn-render: HERE.GIF: is a fifo, not a file\n");
}

// A bad command line: what is wrong, one usage line and where to read more; a mode that does
// not exist lists those that do.
TEST_F(VornRenderMessagesTest, ABadCommandLineGivesOneUsageLine) {
  for (const char* arguments : {"--bogus", "--out out", "-j x --out out pics", "a.bmp"}) {
    const std::vector<std::string> lines = Lines(Render(arguments).err);
    ASSERT_EQ(lines.size(), 3u) << arguments;
    EXPECT_EQ(lines[1], "usage: vorn-render [OPTION]... INPUT OUTPUT.png | [OPTION]... --out DIR "
                        "INPUT...") << arguments;
    EXPECT_EQ(lines[2], "Try 'vorn-render --help' for more.") << arguments;
  }
  Write("PIC.BMP", bmp_test::RedBlueBitmap());
  for (const char* arguments : {"--mode 123x45x32 PIC.BMP out.png", "--mode 641x480x8 --out out PIC.BMP"}) {
    const ToolRun run = Render(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_NE(FirstLine(run.err).find(" mode; the modes are 320x200, 320x240, "), std::string::npos)
        << run.err;
    EXPECT_TRUE(FirstLine(run.err).ends_with(", 1920x1440 and 2048x1536, each at depth 8, 15, 16, 24 "
                                             "or 32")) << run.err;
  }
}

}  // namespace
}  // namespace vorn
