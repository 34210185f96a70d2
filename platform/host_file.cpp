// Host files read through a window, with the POSIX calls open, fstat, pread and close.
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace vorn::pc {

HostFile::OpenResult HostFile::Open(const std::filesystem::path& path,
                                    std::unique_ptr<HostFile>& file) {
  // Without blocking: a named pipe must not hold the open up; it fails as no file below.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
  return OpenDescriptor(descriptor, file);
}

std::string OpenFailureReason(int error) {
  return error == ENOENT || error == ENOTDIR ? "no such file or folder"
                                             : std::string("cannot be read: ") + std::strerror(error);
}

std::string NotAFileReason(uint32_t mode) {
  const char* kind = S_ISDIR(mode) ? "a folder" : S_ISFIFO(mode) ? "a fifo"
                     : S_ISSOCK(mode) ? "a socket" : "a device";
  return std::string("is ") + kind + ", not a file";
}

std::string HostFile::WhyUnreadable(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return OpenFailureReason(errno);
  struct stat about {};
  std::string why;
  if (::fstat(descriptor, &about) != 0) {
    why = OpenFailureReason(errno);
  } else if (!S_ISREG(about.st_mode)) {
    why = NotAFileReason(about.st_mode);
  } else if (uint64_t(about.st_size) > UINT32_MAX) {
    why = "is 4 GiB or more, past what a DOS file can hold";
  }
  ::close(descriptor);
  return why;
}

HostFile::OpenResult HostFile::Adopt(int descriptor, std::unique_ptr<HostFile>& file) {
  const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return OpenResult::kFailed;
  return OpenDescriptor(copy, file);
}

HostFile::OpenResult HostFile::OpenDescriptor(int descriptor, std::unique_ptr<HostFile>& file) {
  struct stat about {};
  if (::fstat(descriptor, &about) != 0 || !S_ISREG(about.st_mode) ||
      uint64_t(about.st_size) > UINT32_MAX) {
    ::close(descriptor);
    return OpenResult::kFailed;
  }
  file.reset(new HostFile(descriptor, uint32_t(about.st_size)));
  return OpenResult::kOpened;
}

HostFile::~HostFile() { ::close(descriptor_); }

uint32_t HostFile::ReadFromDisk(uint32_t position, std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(descriptor_, buffer.data() + done, buffer.size() - done,
                              off_t(position) + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end of the file, or a read error: what was read counts
    done += size_t(n);
  }
  return uint32_t(done);
}

uint32_t HostFile::Read(uint32_t position, std::span<uint8_t> buffer) {
  if (position >= length_ || buffer.empty()) return 0;
  const uint32_t count = uint32_t(std::min<uint64_t>(buffer.size(), length_ - position));
  buffer = buffer.first(count);
  // A read of half a window or more is one positioned read of its own: through the window it
  // would cost the same read and a copy besides (a bitmap's block of rows is just under a
  // window). Smaller reads share the window's one read.
  if (count >= kWindowBytes / 2) return ReadFromDisk(position, buffer);

  const uint64_t end = uint64_t(position) + count;
  if (!window_ || position < window_start_ || end > uint64_t(window_start_) + window_bytes_) {
    if (!window_) window_.reset(new uint8_t[kWindowBytes]);
    // Reading backwards (before the window): the new window ends where this read ends, so the
    // reads before it are served too. Otherwise it starts here.
    const bool backwards = window_bytes_ > 0 && position < window_start_;
    window_start_ = backwards && end > kWindowBytes ? uint32_t(end - kWindowBytes)
                    : backwards                     ? 0
                                                    : position;
    window_bytes_ = ReadFromDisk(window_start_, std::span(window_.get(), kWindowBytes));
  }
  const uint32_t from = position - window_start_;
  const uint32_t available = window_bytes_ > from ? std::min(count, window_bytes_ - from) : 0;
  std::memcpy(buffer.data(), window_.get() + from, available);
  return available;
}

}  // namespace vorn::pc
