// The progress line of a batch on a terminal: files done of the total, the rate and the time
// left, written over itself on one line and wiped at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace vorn::render {

// "120 of 2000 files, 85.1 files/s, 0:22 left" (before the first file ends only the count).
std::string ProgressText(size_t done, size_t total, std::chrono::duration<double> elapsed);

class ProgressLine {
 public:
  // Shows the line on `stream` only when it is a terminal.
  ProgressLine(std::FILE* stream, std::string_view program, size_t total);
  ~ProgressLine() { Wipe(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows `done` of the total, at most ten times a second (and always the last file).
  void Show(size_t done);
  void Wipe();

 private:
  std::FILE* stream_;
  std::string program_;
  size_t total_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, shown_at_;
};

}  // namespace vorn::render
