// vorn-render's batch draws in confined workers: while a batch runs, the kernel shows each of
// its workers under a seccomp filter with no new privileges.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"
#include "support/temp_folder.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

// The lines of /proc/PID/status that start with `key`, e.g. "Seccomp:".
std::string StatusLine(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return line;
  }
  return "";
}

// A child of `parent` that is running now, or 0.
pid_t ChildOf(pid_t parent) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  std::string wanted = "PPid:\t";
  wanted += std::to_string(parent);
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = pid_t(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    if (StatusLine(pid, "PPid:") == wanted) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  return found;
}

TEST(VornRenderConfinementTest, TheBatchDrawsInConfinedWorkers) {
  const fs::path folder = FreshTempFolder("vorn_render_confinement");
  fs::create_directories(folder / "in");
  bmp_test::BitmapParts parts;  // 640x480 at 24 bits: a few milliseconds each, whole screen
  parts.width = 640, parts.height = 480, parts.bits = 24;
  parts.rows.assign(480, std::vector<uint8_t>(640 * 3, 0x5A));
  const std::vector<uint8_t> picture = bmp_test::Bitmap(parts);
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%03d.BMP", i);
    std::ofstream(folder / "in" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
  }
  const std::string tool = (fs::path(VORN_BUILD_DIR) / "vorn-render").string();
  const std::string out = (folder / "out").string(), in = (folder / "in").string();
  const pid_t batch = fork();
  ASSERT_GE(batch, 0);
  if (batch == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null_fd, fd);
    execl(tool.c_str(), tool.c_str(), "-j", "1", "--out", out.c_str(), in.c_str(), nullptr);
    _exit(127);
  }
  std::string seccomp, no_new_privileges;
  int status = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(batch, &status, WNOHANG) == 0) {
    // Looked at until the worker is seen confined: one just forked is confined a moment
    // later (and a sanitizer's leak check at the batch's end runs in a child of its own).
    const pid_t worker = seccomp == "Seccomp:\t2" ? 0 : ChildOf(batch);
    if (worker != 0) {
      const std::string filter = StatusLine(worker, "Seccomp:");
      const std::string privileges = StatusLine(worker, "NoNewPrivs:");
      if (!filter.empty() && !privileges.empty()) seccomp = filter, no_new_privileges = privileges;
    }
    if (std::chrono::steady_clock::now() > give_up) {
      kill(batch, SIGKILL);
      waitpid(batch, &status, 0);
      break;
    }
  }
  fs::remove_all(folder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the batch drew its files";
  EXPECT_EQ(seccomp, "Seccomp:\t2") << "a worker was seen while the batch ran";
  EXPECT_EQ(no_new_privileges, "NoNewPrivs:\t1");
}

}  // namespace

}  // namespace vorn
