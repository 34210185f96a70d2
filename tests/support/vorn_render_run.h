// vorn-render run as a user runs it, for the tool's tests: in a fresh folder of its own, with
// /dev/null as its input and its stdout and stderr kept.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vorn {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line of a text.
inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct ToolRun {
  int status = -1;
  std::string out, err;
};

class VornRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshTempFolder("vorn_render_tool"); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  // vorn-render with `arguments` (already quoted for the shell), run in the test's folder,
  // after `runner` (e.g. a command that changes the user) when one is given.
  ToolRun Render(const std::string& arguments, const std::string& runner = "") {
    const std::filesystem::path tool = std::filesystem::path(VORN_BUILD_DIR) / "vorn-render";
    const std::string command = "cd '" + folder_.string() + "' && " + runner + "'" +
                                tool.string() + "' " + arguments +
                                " >stdout.txt 2>stderr.txt </dev/null";
    const int status = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(folder_ / "stdout.txt");
    run.err = ReadText(folder_ / "stderr.txt");
    return run;
  }

  std::filesystem::path folder_;
};

// Every path below `root` (links not followed), "name" for files and "name/" for folders,
// "name -> target" for links, with each file's size.
inline std::vector<std::string> Tree(const std::filesystem::path& root) {
  std::vector<std::string> entries;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      entries.push_back(name + " -> " + fs::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      entries.push_back(name + "/");
    } else {
      entries.push_back(name + " " + std::to_string(it->is_regular_file() ? it->file_size() : 0));
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace vorn
