// A DOS name that stands for a host file opened elsewhere (what a confined worker is handed):
// each open reads through a copy of the descriptor, which stays the caller's, and once the
// name is forgotten it maps to the host's files again.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos_files.h"
#include "platform_fixture.h"
#include "support/temp_folder.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

using DescriptorFileTest = PlatformTest;

std::string ReadAll(int16_t file) {
  std::string s(pc::DosLength(file), '\0');
  pc::DosSeek(file, 0);
  pc::DosRead(file, {reinterpret_cast<uint8_t*>(s.data()), s.size()});
  return s;
}

TEST_F(DescriptorFileTest, ANameReadsTheHandedFileUntilItIsForgotten) {
  const fs::path root = FreshTempFolder("vorn_descriptor_file");
  std::ofstream(root / "HANDED.BMP", std::ios::binary) << "handed";
  std::ofstream(root / "PIC.BMP", std::ios::binary) << "on the drive";
  pc::SetDriveFolder('d', root);
  const int descriptor = open((root / "HANDED.BMP").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);

  pc::AddDescriptorFile("D:\\PIC.BMP", descriptor);
  const pc::DosOpenResult first = pc::DosOpen("d:/pic.bmp");  // any equivalent name
  const pc::DosOpenResult second = pc::DosOpen("D:\\PIC.BMP");
  ASSERT_EQ(first.status, pc::DosOpenStatus::kOpened);
  ASSERT_EQ(second.status, pc::DosOpenStatus::kOpened);
  EXPECT_EQ(ReadAll(first.file), "handed");
  pc::DosClose(first.file);
  EXPECT_EQ(ReadAll(second.file), "handed") << "each open has a copy of its own";
  pc::DosClose(second.file);
  EXPECT_EQ(fcntl(descriptor, F_GETFD), FD_CLOEXEC) << "the caller's descriptor stays open";

  pc::ForgetDescriptorFile("D:\\PIC.BMP");
  const pc::DosOpenResult after = pc::DosOpen("D:\\PIC.BMP");
  ASSERT_EQ(after.status, pc::DosOpenStatus::kOpened);
  EXPECT_EQ(ReadAll(after.file), "on the drive");
  pc::DosClose(after.file);

  // A descriptor of no regular file is no file to read.
  const int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  pc::AddDescriptorFile("D:\\DIR.BMP", folder);
  EXPECT_EQ(pc::DosOpen("D:\\DIR.BMP").status, pc::DosOpenStatus::kFailed);
  close(folder);
  close(descriptor);
  fs::remove_all(root);
}

}  // namespace

}  // namespace vorn
