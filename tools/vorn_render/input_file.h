// The picture file a drawing reads, opened by the process that draws it or hands it to a
// worker (which may open nothing itself): without blocking, so that a fifo cannot hold the
// open up, and taken only when it is a regular file that can be read.
#pragma once

#include <filesystem>
#include <string>

namespace vorn::render {

// The open descriptor (close-on-exec), or -1 with why in words: "no such file or folder", "is a folder,
// not a file", "is a fifo, not a file", "cannot be read: Permission denied", ...
int OpenInputFile(const std::filesystem::path& path, std::string& why);

}  // namespace vorn::render
