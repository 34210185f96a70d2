// Work items in worker processes: see worker_pool.h.
#include "tools/vorn_render/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vorn::render {
namespace {

using Clock = std::chrono::steady_clock;

struct Worker {
  pid_t pid = -1;
  int output_fd = -1;  // the read end of the worker's stdout and stderr
  size_t item = 0;
  Clock::time_point deadline;
  bool stopped = false;  // sent SIGKILL when its time was up
  std::string output;
};

// The worker's side of the fork: stdin from /dev/null, stdout and stderr into the pipe, the
// item's work, and an end that runs nothing of the caller's (no exit handlers, no unwinding
// into the pool: an exception the work lets out ends the worker as a crash).
[[noreturn]] void BeWorker(const std::function<int(size_t)>& work, size_t item, int output_fd,
                           pid_t pool) noexcept {
#ifdef __linux__
  // A worker outlives no pool: if the pool is killed, so are its workers.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (getppid() != pool) _exit(1);
  const int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
  dup2(output_fd, STDOUT_FILENO);
  dup2(output_fd, STDERR_FILENO);
  if (null_fd > STDERR_FILENO) close(null_fd);
  if (output_fd > STDERR_FILENO) close(output_fd);
  const int status = work(item);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status & 0xFF);
}

// Starts item's worker; false (with the reason) when no process or pipe can be had.
bool Start(const std::function<int(size_t)>& work, size_t item,
           std::chrono::milliseconds time_limit, std::vector<Worker>& workers,
           std::string& error) {
  int ends[2];
  if (pipe(ends) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // What the caller has buffered must not be written a second time by the worker.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pool = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (pid == 0) {
    close(ends[0]);
    BeWorker(work, item, ends[1], pool);
  }
  close(ends[1]);  // only the worker holds the write end, so its end is the pipe's end
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  Worker worker;
  worker.pid = pid;
  worker.output_fd = ends[0];
  worker.item = item;
  worker.deadline = Clock::now() + time_limit;
  workers.push_back(std::move(worker));
  return true;
}

// Waits for a worker whose pipe has ended (it is ending or has ended) and tells how it ended.
WorkerEnd Reap(Worker& worker) {
  close(worker.output_fd);
  int status = 0;
  while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  WorkerEnd end;
  end.output = std::move(worker.output);
  if (WIFEXITED(status)) {
    end.kind = WorkerEnd::Kind::kExited;
    end.value = WEXITSTATUS(status);
  } else if (worker.stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    end.kind = WorkerEnd::Kind::kStopped;
  } else {
    end.kind = WorkerEnd::Kind::kSignalled;
    end.value = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return end;
}

// Reads what is waiting on the worker's pipe; false when the pipe has ended.
bool ReadOutput(Worker& worker) {
  char buffer[4096];
  const ssize_t got = read(worker.output_fd, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  const size_t room = kWorkerOutputBytes - std::min(kWorkerOutputBytes, worker.output.size());
  worker.output.append(buffer, std::min(room, size_t(got)));
  return true;
}

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  return int(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

void RunWorkers(const WorkerPlan& plan, const std::function<int(size_t item)>& work,
                const std::function<bool(size_t item, const WorkerEnd& end)>& ended,
                const std::function<bool()>& tick) {
  std::vector<Worker> workers;
  size_t next = 0;
  bool go_on = true;
  Clock::time_point last_tick = Clock::now();
  while (go_on && (next < plan.items || !workers.empty())) {
    while (go_on && next < plan.items && workers.size() < size_t(std::max(1, plan.workers))) {
      std::string error;
      if (Start(work, next, plan.time_limit, workers, error)) {
        ++next;
        continue;
      }
      if (!workers.empty()) break;  // try again when one has ended
      WorkerEnd end;
      end.value = 1;
      end.output = "cannot start a worker: " + error;
      go_on = ended(next++, end);
    }
    if (workers.empty()) continue;

    Clock::time_point now = Clock::now();
    int wait_ms = MillisecondsUntil(last_tick + plan.tick_every, now);
    for (const Worker& worker : workers) {
      if (!worker.stopped) wait_ms = std::min(wait_ms, MillisecondsUntil(worker.deadline, now));
    }
    std::vector<pollfd> fds;
    for (const Worker& worker : workers) fds.push_back({worker.output_fd, POLLIN, 0});
    const int ready = poll(fds.data(), nfds_t(fds.size()), wait_ms);
    if (ready < 0 && errno != EINTR) break;
    const bool interrupted = ready < 0;  // by a signal

    for (size_t i = fds.size(); i-- > 0;) {
      if (ready <= 0 || fds[i].revents == 0 || ReadOutput(workers[i])) continue;
      WorkerEnd end = Reap(workers[i]);
      const size_t item = workers[i].item;
      workers.erase(workers.begin() + std::ptrdiff_t(i));
      if (go_on) go_on = ended(item, end);
    }

    now = Clock::now();
    for (Worker& worker : workers) {
      if (!worker.stopped && now >= worker.deadline) {
        kill(worker.pid, SIGKILL);
        worker.stopped = true;
      }
    }
    if (now >= last_tick + plan.tick_every || interrupted) {
      if (!tick()) go_on = false;
      last_tick = now;
    }
  }
  for (Worker& worker : workers) {
    kill(worker.pid, SIGKILL);
    Reap(worker);
  }
}

}  // namespace vorn::render
