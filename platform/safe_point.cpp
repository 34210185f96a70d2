// Safe points and waits: the program thread answers the host's requests here.
#include "platform/safe_point.h"

#include <cstdio>
#include <string>

#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace vorn::pc {
namespace detail {

void Attend() {
  const uint32_t what = attention.exchange(0, std::memory_order_acquire);
  Machine* machine = CurrentMachine();
  if (!machine) return;
  if (what & kQuitRequested) {
    int status = quit_status.exchange(130, std::memory_order_relaxed);
    // A normal end asked for while a failure is being reported ends with the failure's status.
    const int failure = failure_status.load(std::memory_order_relaxed);
    if (status == kExitOk && failure != 0) status = failure;
    EndProgram(status);
  }
  if (what & kFrameDue) machine->Publish();
}

}  // namespace detail

bool WaitForInputEvent() {
  Machine& m = Pc();
  m.PublishForWait();
  Frontend* f = m.frontend();
  if (!f) return false;
  // Counted from the last return, not from now: an event that arrived while the pass ran,
  // after it had read the state, must wake this wait at once.
  Machine::InputSeen& seen = m.input_seen();
  f->WaitForInput(seen.mouse_events, seen.keys, Clock::time_point::max());
  seen.mouse_events = m.mouse().events();
  seen.keys = m.keyboard().arrivals();
  SafePoint();
  return true;
}

namespace {

void WriteToStandardError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

void EchoLine(std::string_view line) {
  if (Frontend* f = Pc().frontend()) return f->EchoText(line);
  WriteToStandardError(line);
}

void EchoFailure(std::string_view message, std::string_view reason) {
  if (Frontend* f = Pc().frontend()) return f->EchoText(message);
  if (reason.empty()) return WriteToStandardError(message);
  WriteToStandardError(std::string(message) + " (" + std::string(reason) + ")");
}

}  // namespace vorn::pc
