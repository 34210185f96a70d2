// Opening the picture file: see input_file.h.
#include "tools/vorn_render/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_file.h"

namespace vorn::render {

int OpenInputFile(const std::filesystem::path& path, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = pc::OpenFailureReason(errno);
    return -1;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    why = pc::NotAFileReason(status.st_mode);
    close(fd);
    return -1;
  }
  // A file the system cannot read is told here rather than as the reader's "File error".
  char byte = 0;
  if (pread(fd, &byte, 1, 0) < 0) {
    why = pc::OpenFailureReason(errno);
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace vorn::render
