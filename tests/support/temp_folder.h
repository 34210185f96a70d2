// A fresh folder for one test under the system's temporary folder. Its name holds the
// process id and the test's name, so that test runs side by side (ctest -j, several build
// folders at once) never share one. Every folder made here is removed, with what the test
// left in it, when the test program ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vorn {

// The folders FreshTempFolder has made, removed at the end of the program.
class TempFolders {
 public:
  static TempFolders& Made() {
    static TempFolders folders;
    return folders;
  }
  void Add(const std::filesystem::path& folder) { folders_.push_back(folder); }
  ~TempFolders() {
    std::error_code ignored;
    for (const std::filesystem::path& folder : folders_) std::filesystem::remove_all(folder, ignored);
  }

 private:
  std::vector<std::filesystem::path> folders_;
};

inline std::filesystem::path FreshTempFolder(std::string_view stem) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(stem) + "_" + std::to_string(::getpid());
  if (test) name += std::string("_") + test->test_suite_name() + "_" + test->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  TempFolders::Made().Add(folder);
  return folder;
}

}  // namespace vorn
