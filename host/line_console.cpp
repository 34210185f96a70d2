// The text console without a terminal: see line_console.h.
#include "host/line_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/screen_text.h"
#include "platform/program_end.h"
#include "platform/safe_point.h"

namespace vorn::host {

// Turns each published frame into lines and trades them for input at the waits. Publish only
// replaces latest_, so frames that come between two waits are never written. WaitForInput has
// ShowScreen write latest_ if it differs from shown_, then blocks for one byte and hands it to the
// machine's keyboard. A read or write that fails for good ends the program through Fail.
std::string ScreenLines(const pc::Frame& frame) {
  std::string lines = ScreenText(frame);
  if (!lines.empty()) lines += '\n';
  return lines;
}

LineConsole::LineConsole(pc::Machine& machine, std::string_view program,
                         std::function<int()> at_end_of_input, int input_fd, int output_fd)
    : machine_(machine),
      program_(program),
      at_end_of_input_(std::move(at_end_of_input)),
      input_fd_(input_fd),
      output_fd_(output_fd) {}

void LineConsole::Publish(pc::Frame frame) { latest_ = ScreenLines(frame); }

// The screen's lines are shown whole at the waits; single lines are not repeated.
void LineConsole::EchoText(std::string_view) {}

void LineConsole::WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                               pc::Clock::time_point deadline) {
  // A key or mouse event newer than the caller's counts is already there to be taken, so no byte
  // is read ahead of it and no screen is written yet.
  if (machine_.keyboard().arrivals() > keys_seen) return;
  if (machine_.mouse().events() > mouse_events_seen) return;
  if (pc::detail::attention.load(std::memory_order_relaxed) != 0) return;
  ShowScreen();

  if (deadline != pc::Clock::time_point::max()) {
    // A timed wait: the input may stay silent until the deadline.
    const pc::Clock::time_point now = Now();
    if (now >= deadline) return;
    // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and not a poll that returns at once.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd input{input_fd_, POLLIN, 0};
    const int ready = poll(&input, 1, ms > INT_MAX ? -1 : int(ms));
    if (ready == 0 || (ready < 0 && errno == EINTR)) return;
  }
  uint8_t byte = 0;
  ssize_t count;
  // Only an interrupted read is repeated: a count of 0 is the end of the input, and a negative one
  // with another errno is an error.
  do {
    count = read(input_fd_, &byte, 1);
  } while (count < 0 && errno == EINTR);
  if (count == 1) {
    machine_.keyboard().Deliver(pc::CharKey(char(byte)));
    return;
  }
  if (count < 0) Fail("cannot read its input", errno);
  pc::EndProgram(at_end_of_input_ ? at_end_of_input_() : int(pc::kExitFailure));
}

void LineConsole::ShowScreen() {
  // A blank screen leaves shown_ alone, so screen A, then a blank one, then A again writes A once.
  if (latest_.empty() || latest_ == shown_) return;
  Write(latest_ + "\n");
  shown_ = latest_;
}

void LineConsole::Write(std::string_view bytes) {
  // write may take only part of the bytes; the loop goes on with the rest until none is left.
  while (!bytes.empty()) {
    const ssize_t written = write(output_fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {  // an output opened without blocking
        pollfd output{output_fd_, POLLOUT, 0};
        if (poll(&output, 1, -1) >= 0 || errno == EINTR) continue;
      }
      Fail("cannot write its output", errno);
    }
    bytes.remove_prefix(size_t(written));
  }
}

void LineConsole::Fail(std::string_view what, int error_number) {
  // The precision bounds the print, because a string_view need not end in a null character.
  std::fprintf(stderr, "%s: %.*s: %s.\n", program_.c_str(), int(what.size()), what.data(),
               std::strerror(error_number));
  pc::EndProgram(pc::kExitFailure);
}

}  // namespace vorn::host
