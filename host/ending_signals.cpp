// Ending signals of a windowed program: see ending_signals.h.
#include "host/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include "platform/program_end.h"

namespace vorn::host {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One watch at a time per process: the handlers reach it through these.
int g_pipe[2] = {-1, -1};
// Written by the watcher thread and read through caught() from other threads, hence atomic.
std::atomic<int> g_caught{0};
struct sigaction g_previous[std::size(kEndingSignals)];

// Runs in signal context, so it does no more than write one byte. errno is put back because the
// interrupted code may be about to read it.
extern "C" void NoteEndingSignal(int signal_number) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

EndingSignalWatch::EndingSignalWatch(std::function<void(int status)> on_signal)
    : on_signal_(std::move(on_signal)) {
  g_caught = 0;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;  // no watch: the signals keep their actions
  // The thread sleeps in read until a byte comes. No signal has the number 0, so that byte is free
  // to mean stop.
  watcher_ = std::thread([this] {
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = read(g_pipe[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == 0) return;  // the watch ends
      int expected = 0;
      // Succeeds only while g_caught is 0: after SIGINT and then SIGTERM, caught() still gives
      // SIGINT, though on_signal_ runs for both.
      g_caught.compare_exchange_strong(expected, byte);
      on_signal_(pc::ExitStatusForSignal(byte));
    }
  });
  // Installed last, once the pipe the handler writes to exists.
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = NoteEndingSignal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // a second one acts as the default
    sigemptyset(&action.sa_mask);
    sigaction(kEndingSignals[i], &action, &g_previous[i]);
  }
}

EndingSignalWatch::~EndingSignalWatch() {
  if (!watcher_.joinable()) return;
  // The old handlers return before the pipe closes, since NoteEndingSignal must not write to a
  // closed descriptor. Signal bytes already in the pipe are read before the stop byte.
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  }
  const unsigned char stop = 0;
  // Retried when interrupted: without the stop byte, join would wait forever.
  while (write(g_pipe[1], &stop, 1) < 0 && errno == EINTR) {
  }
  watcher_.join();
  for (int& fd : g_pipe) {
    close(fd);
    fd = -1;
  }
}

int EndingSignalWatch::caught() const { return g_caught.load(); }

void EndBySignal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  // A blocked signal would stay pending after raise instead of acting.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
}

}  // namespace vorn::host
