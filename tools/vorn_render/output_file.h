// Where a PNG lands: in its folder, under its name, without ever writing through a link or
// over a file that is not an earlier PNG.
//
// The bytes go to a temporary file of the PNG's folder, ".vorn-render-XXXXXXXXXXXX.part" (12
// random hex digits), created exclusively (never through a link) and locked while it is
// written; when it is complete it is renamed to the PNG's name. A file already at that name
// is replaced only when it is a regular file that starts with the PNG signature (a rerun);
// anything else there, a link included, is in the way and the PNG is not placed. A killed
// run leaves its temporary behind: RemoveLeftovers clears those of a folder, and only those
// that no running writer holds locked, so runs that share a folder leave each other alone.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace vorn::render {

// Why no PNG may be placed at `path`: "" when nothing is there or an earlier PNG is, else
// e.g. "out/a.png is in the way: it is a link".
std::string InTheWay(const std::filesystem::path& path);

class OutputFile {
 public:
  // Creates the temporary file in the folder of `path`; when it cannot, file() is null and
  // error() says why.
  explicit OutputFile(const std::filesystem::path& path);
  // Removes the temporary file unless it was placed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the bytes go, or null.
  std::FILE* file() const { return file_; }
  // Renames the complete temporary file to the PNG's name, unless something not a PNG is in
  // the way. False, with error() set, when it is not placed.
  bool Place();

  // Why the last step failed ("" when none did), and its errno (0 when the cause was no
  // system error, e.g. a file in the way).
  const std::string& error() const { return error_; }
  int error_number() const { return error_number_; }

 private:
  void Fail(std::string text, int number);

  std::filesystem::path path_;
  int folder_ = -1;  // the PNG's folder, open
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool placed_ = false;
  std::string error_;
  int error_number_ = 0;
};

// Whether `name` is one of the temporary files OutputFile makes.
bool IsTemporaryName(std::string_view name);

// Removes the temporary files killed runs left in `folder` (regular files of that name, not
// links, and none a writer holds); returns how many went.
size_t RemoveLeftovers(const std::filesystem::path& folder);

}  // namespace vorn::render
