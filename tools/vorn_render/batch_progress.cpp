// The progress line of a batch: see batch_progress.h.
#include "tools/vorn_render/batch_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace vorn::render {
namespace {

// "0:22", "12:05", "1:02:09".
std::string Clock(double seconds) {
  // Rounded before it is split, so 59.6 seconds gives "1:00" and not "0:60".
  const long total = std::lround(std::max(0.0, seconds));
  const long hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", minutes, rest);
  }
  return text;
}

}  // namespace

std::string ProgressText(size_t done, size_t total, std::chrono::duration<double> elapsed) {
  std::string text = std::to_string(done) + " of " + std::to_string(total) + " files";
  if (done == 0 || elapsed.count() <= 0) return text;
  // The average since the start: 120 files in 1.41 s make 85.1 files/s, and the other 1880 then
  // take 22 s. `done` must not exceed `total`, as the unsigned difference would wrap.
  const double rate = double(done) / elapsed.count();
  char figures[64];
  std::snprintf(figures, sizeof figures, ", %.1f files/s, ", rate);
  return text + figures + Clock(double(total - done) / rate) + " left";
}

ProgressLine::ProgressLine(std::FILE* stream, std::string_view program, size_t total)
    : stream_(stream),
      program_(program),
      total_(total),
      terminal_(isatty(fileno(stream)) != 0),
      start_(std::chrono::steady_clock::now()) {}

void ProgressLine::Show(size_t done) {
  // Leaves `shown_` false, so Wipe writes nothing to a stream that is no terminal either.
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first call, and the first after a Wipe, passes at once because `shown_` is false.
  if (shown_ && done < total_ && now - shown_at_ < std::chrono::milliseconds(100)) return;
  shown_at_ = now;
  const std::string text = ProgressText(done, total_, now - start_);
  // Back to the line's start, the text, the rest of the line cleared.
  std::fprintf(stream_, "\r%s: %s\x1b[K", program_.c_str(), text.c_str());
  // The text ends in no newline, so a buffered stream could hold it back.
  std::fflush(stream_);
  shown_ = true;
}

void ProgressLine::Wipe() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace vorn::render
