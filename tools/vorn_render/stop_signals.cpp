// Signals that ask a batch to stop: see stop_signals.h.
#include "tools/vorn_render/stop_signals.h"

#include <signal.h>

#include <array>

namespace vorn::render {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t caught = 0;
std::array<struct sigaction, kStopSignals.size()> earlier{};

void Note(int signal) {
  if (caught == 0) caught = signal;
}

}  // namespace

StopSignals::StopSignals() {
  caught = 0;
  struct sigaction action{};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  // Restarted calls, so a worker forked meanwhile reads on unhurt; the handler goes after the
  // first time, so a second signal ends the process.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &action, &earlier[i]);
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &earlier[i], nullptr);
}

int StopSignals::Caught() { return caught; }

void StopSignals::LeaveToTheBatch() {
  signal(SIGINT, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
  }
  return "signal " + std::to_string(signal);
}

}  // namespace vorn::render
