// A host file open for reading, read on demand through a window of its bytes: what a DOS file
// number stands for when it names a file on the host's disk.
//
// Small reads are served from the window, which is refilled with one positioned read of up to
// kWindowBytes around the place asked for (ending there when reads walk backwards through the
// file, as the bitmap reader's bottom-up rows do); reads of half a window or more go
// straight to the caller's buffer. Nothing of the file is held beyond the window, and nothing
// is ever written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace vorn::pc {

// Why a host file cannot be read, in words for the user's messages: from the errno of its open
// or read ("no such file or folder", "cannot be read: Permission denied"), and for the mode of
// one that is not a regular file ("is a folder, not a file", "is a fifo, not a file", ...).
std::string OpenFailureReason(int error);
std::string NotAFileReason(uint32_t mode);

class HostFile {
 public:
  static constexpr uint32_t kWindowBytes = 64u << 10;

  enum class OpenResult { kOpened, kMissing, kFailed };
  // Opens `path` read-only; kMissing when no such file exists (nothing is created), kFailed
  // when it cannot be read as a file (a folder, a device, no permission, 4 GiB or more).
  static OpenResult Open(const std::filesystem::path& path, std::unique_ptr<HostFile>& file);
  // The same over a descriptor opened elsewhere (e.g. handed over by another process), which
  // stays the caller's: the file reads through a copy of it.
  static OpenResult Adopt(int descriptor, std::unique_ptr<HostFile>& file);
  // Why Open fails on `path`, in the words below; empty when it can be opened.
  static std::string WhyUnreadable(const std::filesystem::path& path);

  ~HostFile();
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // The file's length when it was opened.
  uint32_t length() const { return length_; }
  // Reads up to buffer.size() bytes from `position`; returns the count read (fewer at the end
  // of the file, or when the host file has shrunk since it was opened).
  uint32_t Read(uint32_t position, std::span<uint8_t> buffer);

 private:
  HostFile(int descriptor, uint32_t length) : descriptor_(descriptor), length_(length) {}
  // Takes `descriptor` over: a regular file under 4 GiB is kept, anything else closed.
  static OpenResult OpenDescriptor(int descriptor, std::unique_ptr<HostFile>& file);
  // Up to buffer.size() bytes from `position` from the disk.
  uint32_t ReadFromDisk(uint32_t position, std::span<uint8_t> buffer);

  int descriptor_;
  uint32_t length_;
  std::unique_ptr<uint8_t[]> window_;  // made at the first small read
  uint32_t window_start_ = 0;
  uint32_t window_bytes_ = 0;  // bytes the window holds from window_start_ on
};

}  // namespace vorn::pc
