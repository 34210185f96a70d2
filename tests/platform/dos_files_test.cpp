// DOS file services and the mapping of DOS names to host paths.
#include <filesystem>
#include <fstream>

#include "platform/dos_file_table.h"
#include "platform/dos_files.h"
#include "platform_fixture.h"
#include "support/temp_folder.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;
using pc::DosOpen;
using pc::DosOpenStatus;

class DosFilesTest : public PlatformTest {
 protected:
  DosFilesTest() {
    root_ = FreshTempFolder("vorn_dos");
    fs::create_directories(root_ / "Vorn");
    fs::create_directories(root_ / "empty");
    Write(root_ / "Vorn" / "Title.Bmp", "BMtitle");
    Write(root_ / "top.txt", "top");
    pc::SetDriveFolder('c', root_);
  }
  ~DosFilesTest() override { fs::remove_all(root_); }

  static void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string ReadAll(int16_t file) {
    std::string s(pc::DosLength(file), '\0');
    pc::DosSeek(file, 0);
    pc::DosRead(file, {reinterpret_cast<uint8_t*>(s.data()), s.size()});
    return s;
  }
  fs::path root_;
};

TEST_F(DosFilesTest, NamesMapCaseInsensitivelyWithBothSeparatorsAndDotDotAtTheRoot) {
  const char* names[] = {
      "C:\\VORN\\TITLE.BMP",  "c:/vorn/title.bmp",        "C:\\Vorn/Title.Bmp",
      "C:VORN\\TITLE.BMP",    "C:\\..\\..\\VORN\\TITLE.BMP", "C:\\EMPTY\\..\\VORN\\.\\TITLE.BMP",
      "\\VORN\\TITLE.BMP",    "C:\\\\VORN\\\\TITLE.BMP",
  };
  for (const char* name : names) {
    auto r = DosOpen(name);
    ASSERT_EQ(r.status, DosOpenStatus::kOpened) << name;
    EXPECT_EQ(r.file, 1) << name;
    EXPECT_EQ(ReadAll(r.file), "BMtitle") << name;
    EXPECT_EQ(pc::HostPath(name), root_ / "Vorn" / "Title.Bmp") << name;
    pc::DosClose(r.file);
  }
}

TEST_F(DosFilesTest, MissingFileInAnExistingFolderReadsEmptyAndIsNotCreated) {
  auto r = DosOpen("C:\\VORN\\G.BMP");
  ASSERT_EQ(r.status, DosOpenStatus::kMissing);
  EXPECT_EQ(r.file, 1);
  EXPECT_EQ(pc::DosLength(r.file), 0u);
  uint8_t buffer[4] = {1, 2, 3, 4};
  EXPECT_EQ(pc::DosRead(r.file, buffer), 0u);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[3], 4);
  pc::DosClose(r.file);
  EXPECT_FALSE(fs::exists(root_ / "Vorn" / "G.BMP"));
  EXPECT_FALSE(fs::exists(root_ / "Vorn" / "g.bmp"));
}

TEST_F(DosFilesTest, WhatCannotBeOpenedFails) {
  const char* names[] = {
      "C:\\NOFOLDER\\X.BMP",  // no such folder
      "C:\\VORN",             // a folder
      "C:\\VORN\\",           // the same folder
      "C:",                   // the drive's root
      "Q:\\X.BMP",            // a drive that maps nowhere
      "C:\\TOP.TXT\\X",       // a file used as a folder
  };
  for (const char* name : names) {
    auto r = DosOpen(name);
    EXPECT_EQ(r.status, DosOpenStatus::kFailed) << name;
    EXPECT_EQ(r.file, 0) << name;
  }
  EXPECT_EQ(machine().files().open_count(), 0);
}

TEST_F(DosFilesTest, LowestFreeNumberAndNoneLeft) {
  EXPECT_EQ(DosOpen("C:\\TOP.TXT").file, 1);
  EXPECT_EQ(DosOpen("C:\\TOP.TXT").file, 2);
  EXPECT_EQ(DosOpen("C:\\MISSING.TXT").file, 3);
  pc::DosClose(2);
  EXPECT_EQ(DosOpen("C:\\VORN\\TITLE.BMP").file, 2);
  while (machine().files().open_count() < pc::DosFileTable::kMaxOpenFiles) {
    ASSERT_NE(DosOpen("C:\\TOP.TXT").status, DosOpenStatus::kFailed);
  }
  EXPECT_EQ(DosOpen("C:\\TOP.TXT").status, DosOpenStatus::kFailed);
  pc::DosClose(7);
  EXPECT_EQ(DosOpen("C:\\TOP.TXT").file, 7);
}

TEST_F(DosFilesTest, ReadsFromThePositionAndLeaveBytesPastTheEndAlone) {
  auto r = DosOpen("C:\\VORN\\TITLE.BMP");  // "BMtitle", 7 bytes
  uint8_t buffer[5] = {'.', '.', '.', '.', '.'};
  pc::DosSeek(r.file, 4);
  EXPECT_EQ(pc::DosTell(r.file), 4u);
  EXPECT_EQ(pc::DosRead(r.file, buffer), 3u);
  EXPECT_EQ(std::string(buffer, buffer + 5), "tle..");
  EXPECT_EQ(pc::DosTell(r.file), 7u);
  pc::DosSeek(r.file, 100);
  EXPECT_EQ(pc::DosRead(r.file, buffer), 0u);
  EXPECT_EQ(std::string(buffer, buffer + 5), "tle..");
  EXPECT_EQ(pc::DosLength(r.file), 7u);
}

TEST_F(DosFilesTest, MemoryFileReplacesTheHostFileUnderEveryEquivalentName) {
  pc::AddMemoryFile("c:/vorn/title.bmp", {'M', 'E', 'M'});
  pc::AddMemoryFile("C:\\NOFOLDER\\FUZZ.GIF", {'G'});
  auto r = DosOpen("C:\\VORN\\..\\VORN\\TITLE.BMP");
  ASSERT_EQ(r.status, DosOpenStatus::kOpened);
  EXPECT_EQ(ReadAll(r.file), "MEM");
  auto g = DosOpen("\\nofolder\\fuzz.gif");
  ASSERT_EQ(g.status, DosOpenStatus::kOpened);
  EXPECT_EQ(pc::DosLength(g.file), 1u);
}

TEST_F(DosFilesTest, NameWithoutADriveIsRelativeToTheCurrentDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(root_ / "Vorn");
  auto r = DosOpen("title.bmp");
  auto up = DosOpen("..\\TOP.TXT");  // ".." does not climb above the current directory
  fs::current_path(before);
  ASSERT_EQ(r.status, DosOpenStatus::kOpened);
  EXPECT_EQ(ReadAll(r.file), "BMtitle");
  EXPECT_EQ(up.status, DosOpenStatus::kMissing);
}

TEST_F(PlatformTest, DriveCDefaultsToTheFolderBesideTheExecutable) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(pc::HostPath("C:\\ZZNOTHERE\\A.B"), exe.parent_path() / "drive_c" / "ZZNOTHERE" / "A.B");
}

}  // namespace

}  // namespace vorn
