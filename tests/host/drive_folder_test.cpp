// Where vorn finds drive C: drive_c beside the program (the build tree), else the installed
// tree's share/vorn/drive_c.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "host/drive_folder.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

class DriveFolderTest : public ::testing::Test {
 protected:
  // The six X characters are replaced in place by mkdtemp, so the pattern has to be a writable
  // string. Only bin is created and no program file is put in it: the tests pass the path bin/vorn
  // without such a file existing.
  DriveFolderTest() {
    std::string pattern = (fs::temp_directory_path() / "vorn-drive-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "bin");
  }
  ~DriveFolderTest() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(DriveFolderTest, BesideTheProgramComesFirst) {
  fs::create_directories(root_ / "bin" / "drive_c");
  fs::create_directories(root_ / "share" / "vorn" / "drive_c");
  EXPECT_EQ(host::DriveFolderFor(root_ / "bin" / "vorn"), root_ / "bin" / "drive_c");
}

TEST_F(DriveFolderTest, AnInstalledTreeUsesItsShareFolder) {
  fs::create_directories(root_ / "share" / "vorn" / "drive_c");
  // Both sides are made canonical so that only the folder counts, not how its path is spelled. The
  // call throws when the path does not exist.
  EXPECT_EQ(fs::canonical(host::DriveFolderFor(root_ / "bin" / "vorn")),
            fs::canonical(root_ / "share" / "vorn" / "drive_c"));
}

TEST_F(DriveFolderTest, WithNeitherTheFolderBesideIsNamed) {
  // Neither folder exists here, so the answer is a path and no promise that it can be opened.
  EXPECT_EQ(host::DriveFolderFor(root_ / "bin" / "vorn"), root_ / "bin" / "drive_c");
}

}  // namespace

}  // namespace vorn
