// Where a PNG lands: see output_file.h.
#include "tools/vorn_render/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace vorn::render {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryStart = ".vorn-render-";
constexpr std::string_view kTemporaryEnd = ".part";
constexpr size_t kRandomDigits = 12;
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string SystemText(int number) { return std::strerror(number); }

// The folder a path's file lies in, open for the *at calls.
int OpenFolder(const fs::path& path, int& error_number) {
  const fs::path folder = path.parent_path();
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  error_number = fd < 0 ? errno : 0;
  return fd;
}

// A fresh temporary name: the fixed start and end around random hex digits.
std::string TemporaryName() {
  std::array<uint8_t, kRandomDigits / 2> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) {
    // No entropy to be had: the clock and the process make a name that the exclusive
    // creation still guards.
    const auto seed = uint64_t(clock()) ^ (uint64_t(getpid()) << 20) ^ uint64_t(time(nullptr));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(seed >> (8 * i));
  }
  std::string name(kTemporaryStart);
  for (uint8_t byte : bytes) {
    name += "0123456789abcdef"[byte >> 4];
    name += "0123456789abcdef"[byte & 15];
  }
  return name += kTemporaryEnd;
}

// What lies at `name` in `folder`: "" for nothing or an earlier PNG, else why it is in the way.
std::string WhatIsInTheWay(int folder, const std::string& name, const std::string& shown) {
  struct stat status{};
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return "";
    return shown + " cannot be looked at: " + SystemText(errno);
  }
  if (S_ISLNK(status.st_mode)) return shown + " is in the way: it is a link";
  if (S_ISDIR(status.st_mode)) return shown + " is in the way: it is a folder";
  if (!S_ISREG(status.st_mode)) return shown + " is in the way: it is not a file";
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return shown + " is in the way: it cannot be read to tell whether it is a PNG (" +
           SystemText(errno) + ")";
  }
  std::array<uint8_t, kPngSignature.size()> start{};
  const ssize_t got = read(fd, start.data(), start.size());
  close(fd);
  if (got != ssize_t(start.size()) || start != kPngSignature) {
    return shown + " is in the way: it is not a PNG";
  }
  return "";
}

}  // namespace

std::string InTheWay(const fs::path& path) {
  int error_number = 0;
  const int folder = OpenFolder(path, error_number);
  if (folder < 0) return path.string() + " cannot be written: " + SystemText(error_number);
  std::string way = WhatIsInTheWay(folder, path.filename().string(), path.string());
  close(folder);
  return way;
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryStart.size() + kRandomDigits + kTemporaryEnd.size() ||
      !name.starts_with(kTemporaryStart) || !name.ends_with(kTemporaryEnd)) {
    return false;
  }
  for (char c : name.substr(kTemporaryStart.size(), kRandomDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

OutputFile::OutputFile(const fs::path& path) : path_(path) {
  int error_number = 0;
  folder_ = OpenFolder(path, error_number);
  if (folder_ < 0) {
    Fail(path.string() + " cannot be written: " + SystemText(error_number), error_number);
    return;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName();
    // O_EXCL never follows a link, nor opens a file that is there already.
    const int fd = openat(folder_, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      Fail(path.string() + " cannot be written: " + SystemText(errno), errno);
      return;
    }
    // Held until the file is placed or removed: RemoveLeftovers takes only unlocked ones. A
    // cleaner may have removed it before the lock was had; then it is made again.
    struct stat status{};
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &status) != 0 || status.st_nlink == 0) {
      close(fd);
      continue;
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
      Fail(path.string() + " cannot be written: " + SystemText(errno), errno);
      unlinkat(folder_, name.c_str(), 0);
      close(fd);
      return;
    }
    temporary_ = std::move(name);
    return;
  }
  Fail(path.string() + " cannot be written: no temporary name is free", 0);
}

OutputFile::~OutputFile() {
  if (file_) {
    if (!placed_) unlinkat(folder_, temporary_.c_str(), 0);
    std::fclose(file_);  // the lock goes with it
  }
  if (folder_ >= 0) close(folder_);
}

void OutputFile::Fail(std::string text, int number) {
  error_ = std::move(text);
  error_number_ = number;
}

bool OutputFile::Place() {
  if (!file_) return false;
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    Fail(path_.string() + " cannot be written: " + SystemText(errno), errno);
    return false;
  }
  const std::string name = path_.filename().string();
  // A new name is taken only while it is free (a file planted meanwhile is looked at
  // again); an earlier PNG is replaced.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string way = WhatIsInTheWay(folder_, name, path_.string());
    if (!way.empty()) {
      Fail(std::move(way), 0);
      return false;
    }
    struct stat status{};
    const bool free = fstatat(folder_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0;
    int result = free ? renameat2(folder_, temporary_.c_str(), folder_, name.c_str(),
                                  RENAME_NOREPLACE)
                      : renameat(folder_, temporary_.c_str(), folder_, name.c_str());
    if (result != 0 && free && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: the look just taken has to do.
      result = renameat(folder_, temporary_.c_str(), folder_, name.c_str());
    }
    if (result == 0) {
      placed_ = true;
      error_.clear();
      error_number_ = 0;
      return true;
    }
    if (errno != EEXIST) {
      Fail(path_.string() + " cannot be written: " + SystemText(errno), errno);
      return false;
    }
  }
  Fail(path_.string() + " is in the way: a file keeps appearing there", 0);
  return false;
}

size_t RemoveLeftovers(const fs::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* entries = fdopendir(dup(fd));
  size_t removed = 0;
  while (entries) {
    const dirent* entry = readdir(entries);
    if (!entry) break;
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat named{}, opened{};
    if (fstatat(fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
      continue;
    const int file = openat(fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    // Removed only while locked here, and only if the name still is this file.
    if (fstat(file, &opened) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev && flock(file, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
        unlinkat(fd, entry->d_name, 0) == 0) {
      ++removed;
    }
    close(file);
  }
  if (entries) closedir(entries);
  close(fd);
  return removed;
}

}  // namespace vorn::render
