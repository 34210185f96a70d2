// The image file over the DOS file services (open, position, block read, length, close).
#include "import/image_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "import/loader.h"
#include "platform/dos_files.h"
#include "platform/host_file.h"
#include "platform/process_state.h"
#include "platform/safe_point.h"

namespace vorn {

namespace {

ImageFile* current_file = nullptr;  // the file of the load in progress

// A new machine has no file open: no load of an earlier one is in progress.
[[maybe_unused]] const bool registered = pc::RegisterStateReset([] { current_file = nullptr; });

}  // namespace

ImageFile::ImageFile(std::string_view name) {
  const pc::DosOpenResult opened = pc::DosOpen(name);
  if (opened.status == pc::DosOpenStatus::kFailed) {
    // The screen's message names no reason; the user's terminal learns it, and the host file
    // it is about (a folder in the picture's place, a file without read permission, ...).
    const std::filesystem::path path = pc::HostPath(name);
    const std::string why = path.empty() ? "" : pc::HostFile::WhyUnreadable(path);
    if (!why.empty()) pc::EchoLine(std::string(name) + ": " + why + " (" + path.string() + ")");
    AbortImageLoad("File error: " + std::string(name));
  }
  if (opened.status == pc::DosOpenStatus::kMissing) {
    // It reads as an empty file, and the screen shows what the reader makes of that
    // ("Unknown type." for a bitmap); the user's terminal learns which file it was and which
    // host folder it was looked for in.
    const std::filesystem::path folder = pc::HostPath(name).parent_path();
    pc::EchoLine(std::string(name) + ": no such file in " + folder.string());
  }
  file_ = opened.file;
  length_ = pc::DosLength(file_);
  previous_ = current_file;
  current_file = this;
}

ImageFile::~ImageFile() {
  Close();
  if (current_file == this) current_file = previous_;
}

void ImageFile::Close() {
  if (file_ == 0) return;
  pc::DosClose(file_);
  file_ = 0;
}

void ImageFile::CloseCurrent() {
  if (current_file != nullptr) current_file->Close();
}

uint32_t ImageFile::ReadAt(uint64_t offset, std::span<uint8_t> buffer) {
  position_ = offset;
  if (file_ == 0 || offset >= length_ || buffer.empty()) return 0;
  // Never ask for more than the file still holds: the rest of the buffer stays as it was.
  const size_t count = size_t(std::min<uint64_t>(buffer.size(), length_ - offset));
  if (dos_position_ != offset) pc::DosSeek(file_, uint32_t(offset));
  const uint32_t read = pc::DosRead(file_, buffer.first(count));
  dos_position_ = offset + read;
  position_ = dos_position_;
  return read;
}

std::span<const uint8_t> ImageFile::ViewAt(uint64_t offset, uint64_t count) const {
  if (file_ == 0 || offset > length_ || count > length_ - offset) return {};
  return pc::DosView(file_, uint32_t(offset), uint32_t(count));
}

uint8_t ImageFile::U8At(uint64_t offset) {
  std::array<uint8_t, 1> field{};
  ReadAt(offset, field);
  return field[0];
}

uint16_t ImageFile::U16At(uint64_t offset) {
  std::array<uint8_t, 2> field{};
  ReadAt(offset, field);
  return LittleU16(field, 0);
}

uint32_t ImageFile::U32At(uint64_t offset) {
  std::array<uint8_t, 4> field{};
  ReadAt(offset, field);
  return LittleU32(field, 0);
}

}  // namespace vorn
