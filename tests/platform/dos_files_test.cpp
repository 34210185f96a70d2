// DOS file services and the mapping of DOS names to host paths.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_file_table.h"
#include "platform/dos_files.h"
#include "platform/frontend.h"
#include "platform/host_file.h"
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

// A host whose files arrive while the program runs (as the web page's pictures do): each
// open first asks for the file at its mapped path, and the file the host completes then (or
// removes, as one that cannot be fetched) is what the open finds.
class ArrivingFiles : public pc::Frontend {
 public:
  void Publish(pc::Frame) override {}
  void WaitForInput(uint64_t, uint64_t, pc::Clock::time_point) override {}
  void EchoText(std::string_view) override {}
  void AwaitFile(const fs::path& host_path) override {
    asked.push_back(host_path);
    if (host_path.filename() == "Title.Bmp") std::ofstream(host_path, std::ios::binary) << "BMarrived";
    if (host_path.filename() == "gone.bmp") fs::remove(host_path);
  }
  std::vector<fs::path> asked;
};

TEST_F(DosFilesTest, AnOpenWaitsForTheHostToCompleteTheFileItMapsTo) {
  Write(root_ / "Vorn" / "gone.bmp", "");  // a placeholder whose fetch fails
  ArrivingFiles host;
  machine().AttachFrontend(&host);
  auto r = DosOpen("c:\\vorn\\title.bmp");
  ASSERT_EQ(r.status, DosOpenStatus::kOpened);
  EXPECT_EQ(ReadAll(r.file), "BMarrived");
  EXPECT_EQ(DosOpen("C:\\VORN\\GONE.BMP").status, DosOpenStatus::kMissing);
  EXPECT_EQ(host.asked, (std::vector<fs::path>{root_ / "Vorn" / "Title.Bmp",
                                               root_ / "Vorn" / "gone.bmp"}));
  machine().AttachFrontend(nullptr);
}

// A memory file lends its bytes without a copy wherever it holds all of them; a host file,
// and bytes past the end, give no view, and the view leaves the file's position alone.
TEST_F(DosFilesTest, MemoryFilesLendViewsOfTheBytesTheyHold) {
  pc::AddMemoryFile("C:\\MEM.BIN", {'a', 'b', 'c', 'd', 'e'});
  const int16_t file = DosOpen("C:\\MEM.BIN").file;
  const int16_t host = DosOpen("C:\\TOP.TXT").file;
  ASSERT_NE(file, 0);
  ASSERT_NE(host, 0);
  pc::DosSeek(file, 1);
  auto text = [](std::span<const uint8_t> v) { return std::string(v.begin(), v.end()); };
  EXPECT_EQ(text(pc::DosView(file, 0, 5)), "abcde");
  EXPECT_EQ(text(pc::DosView(file, 2, 3)), "cde");
  EXPECT_EQ(text(pc::DosView(file, 5, 0)), "");
  EXPECT_EQ(pc::DosView(file, 3, 3).size(), 0u);
  EXPECT_EQ(pc::DosView(file, 6, 0).size(), 0u);
  EXPECT_EQ(pc::DosView(file, 1, 0xFFFFFFFFu).size(), 0u);
  EXPECT_EQ(pc::DosView(host, 0, 3).size(), 0u);
  EXPECT_EQ(pc::DosView(0, 0, 1).size(), 0u);
  EXPECT_EQ(pc::DosTell(file), 1u);
  uint8_t next[2] = {};
  EXPECT_EQ(pc::DosRead(file, next), 2u);
  EXPECT_EQ(std::string(next, next + 2), "bc");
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

// ---------------------------------------------------------------- host files on demand

// A host file several windows long (host_file.h), read the ways the readers read: forwards
// in small pieces, backwards row by row, half windows, whole windows and more at once, blocks
// of rows backwards, across window edges and into the end. Every read returns the file's own bytes.
TEST_F(DosFilesTest, HostFilesReadAsTheirBytesInEveryOrder) {
  std::string bytes(5 * pc::HostFile::kWindowBytes / 2 + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + (i >> 10));
  Write(root_ / "big.bin", bytes);
  const int16_t file = DosOpen("C:\\BIG.BIN").file;
  ASSERT_NE(file, 0);
  ASSERT_EQ(pc::DosLength(file), bytes.size());

  auto read_at = [&](uint32_t at, size_t count) {
    std::string out(count, '.');
    pc::DosSeek(file, at);
    const uint32_t n = pc::DosRead(file, {reinterpret_cast<uint8_t*>(out.data()), count});
    EXPECT_EQ(pc::DosTell(file), at + n);
    return out.substr(0, n);
  };
  const uint32_t size = uint32_t(bytes.size()), window = pc::HostFile::kWindowBytes;
  for (uint32_t at = 0; at < size; at += 1000) {
    ASSERT_EQ(read_at(at, 1000), bytes.substr(at, 1000)) << at;
  }
  for (uint32_t row = size / 1920; row-- > 0;) {
    ASSERT_EQ(read_at(row * 1920 + 54, 1920), bytes.substr(row * 1920 + 54, 1920)) << row;
  }
  for (uint32_t count : {window / 2 - 1, window / 2, window + 5}) {
    for (uint32_t at : {0u, 1u, window - 1, window, 99999u}) {
      ASSERT_EQ(read_at(at, count), bytes.substr(at, count)) << at << " " << count;
    }
  }
  // Blocks of 34 rows of 1920 bytes, just under a window, from the bottom of the file up.
  for (uint32_t at = size - 34 * 1920; at > 34 * 1920; at -= 34 * 1920) {
    ASSERT_EQ(read_at(at, 34 * 1920), bytes.substr(at, 34 * 1920)) << at;
  }
  for (uint32_t at : {size - 10, size - 1, size, size + 100}) {
    EXPECT_EQ(read_at(at, 64), at < size ? bytes.substr(at) : "") << at;
  }
}

// Opening reads nothing of the file yet: bytes changed on the disk after the open, outside
// what has been read, are read as they are now. A file that shrinks after the open reads
// short, and its length stays the one it had.
TEST_F(DosFilesTest, HostFilesAreReadWhenReadNotWhenOpened) {
  std::string bytes(3 * pc::HostFile::kWindowBytes, 'a');
  Write(root_ / "late.bin", bytes);
  const int16_t file = DosOpen("C:\\LATE.BIN").file;
  ASSERT_NE(file, 0);
  {
    std::fstream out(root_ / "late.bin", std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(2 * pc::HostFile::kWindowBytes + 10);
    out << "new";
  }
  uint8_t piece[3] = {};
  pc::DosSeek(file, 2 * pc::HostFile::kWindowBytes + 10);
  ASSERT_EQ(pc::DosRead(file, piece), 3u);
  EXPECT_EQ(std::string(piece, piece + 3), "new");

  fs::resize_file(root_ / "late.bin", 100);
  pc::DosSeek(file, 90);  // before the window read so far: read from the disk again
  uint8_t tail[40] = {};
  EXPECT_EQ(pc::DosRead(file, tail), 10u);
  pc::DosSeek(file, 150000);
  EXPECT_EQ(pc::DosRead(file, tail), 0u);
  EXPECT_EQ(pc::DosLength(file), bytes.size());
}

// A named pipe is no file: its open fails at once instead of waiting for a writer.
TEST_F(DosFilesTest, ANamedPipeFailsWithoutWaiting) {
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(DosOpen("C:\\PIPE").status, DosOpenStatus::kFailed);
  EXPECT_EQ(machine().files().open_count(), 0);
}

TEST_F(PlatformTest, DriveCDefaultsToTheFolderBesideTheExecutable) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(pc::HostPath("C:\\ZZNOTHERE\\A.B"), exe.parent_path() / "drive_c" / "ZZNOTHERE" / "A.B");
}

}  // namespace

}  // namespace vorn
