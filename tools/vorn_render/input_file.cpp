// Opening the picture file: see input_file.h.
#include "tools/vorn_render/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn::render {
namespace {

// What a file that is not a regular one is, for the reason.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a fifo";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

}  // namespace

int OpenInputFile(const std::filesystem::path& path, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ENOENT || errno == ENOTDIR ? "no such file or folder"
                                              : std::string("cannot be read: ") + std::strerror(errno);
    return -1;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = std::string("is ") + KindOf(status.st_mode) + ", not a file";
    close(fd);
    return -1;
  }
  // A file the system cannot read is told here rather than as the reader's "File error".
  char byte = 0;
  if (pread(fd, &byte, 1, 0) < 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace vorn::render
