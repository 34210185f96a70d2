// Work items in long-lived worker processes: see worker_pool.h.
//
// Each worker has a socket pair to the caller (SOCK_SEQPACKET: one message an item, the
// item's descriptors riding along as SCM_RIGHTS, one message back with its exit status) and a
// pipe that is its stdout and stderr. A worker writes everything of an item before it sends
// the item's status, so when the status arrives the item's output is all in the pipe.
#include "tools/vorn_render/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/vorn_render/worker_confinement.h"

namespace vorn::render {
namespace {

using Clock = std::chrono::steady_clock;

// An item for a worker; its descriptors, those it has, follow in this order.
struct Request {
  uint64_t item = 0;
  int32_t has_input = 0, has_output = 0;
};
// The item's exit status, back from the worker.
struct Reply {
  int32_t status = 0;
};

struct Worker {
  pid_t pid = -1;
  int control = -1;          // the caller's end of the socket pair
  int output = -1;           // the read end of the worker's stdout and stderr, non-blocking
  bool output_ended = false;
  bool busy = false;         // an item is being drawn
  size_t item = 0;
  Clock::time_point deadline;
  bool stopped = false;      // sent SIGKILL when the item's time was up
  bool gone = false;         // ended, reaped; removed after this round
  std::string text;          // the item's output so far
};

void CloseItemFiles(ItemFiles& files) {
  if (files.input >= 0) close(files.input);
  if (files.output >= 0) close(files.output);
  files = {};
}

bool SendItem(int control, size_t item, const ItemFiles& files) {
  Request request;
  request.item = item;
  request.has_input = files.input >= 0;
  request.has_output = files.output >= 0;
  int descriptors[2];
  size_t count = 0;
  if (files.input >= 0) descriptors[count++] = files.input;
  if (files.output >= 0) descriptors[count++] = files.output;
  iovec part{&request, sizeof request};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof descriptors)] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (count > 0) {
    message.msg_control = space;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(header), descriptors, sizeof(int) * count);
  }
  ssize_t sent;
  do {
    sent = sendmsg(control, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == ssize_t(sizeof request);
}

// The worker's side: waits for the next item; false when the caller has closed the socket.
bool ReceiveItem(int control, size_t& item, ItemFiles& files) {
  Request request;
  iovec part{&request, sizeof request};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * 2)] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = space;
  message.msg_controllen = sizeof space;
  ssize_t got;
  do {
    got = recvmsg(control, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got != ssize_t(sizeof request)) return false;
  int descriptors[2] = {-1, -1};
  size_t count = 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    count = std::min<size_t>(2, (header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
    std::memcpy(descriptors, CMSG_DATA(header), sizeof(int) * count);
  }
  size_t next = 0;
  files.input = request.has_input && next < count ? descriptors[next++] : -1;
  files.output = request.has_output && next < count ? descriptors[next++] : -1;
  item = size_t(request.item);
  return true;
}

// The worker's side of the fork: stdin from /dev/null, stdout and stderr into the pipe, the
// other workers' descriptors closed, confined when asked, then items until the caller closes
// the socket. It ends running nothing of the caller's (no exit handlers, no unwinding into the
// pool: an exception the work lets out ends the worker as a crash).
[[noreturn]] void BeWorker(const std::function<int(size_t, const ItemFiles&)>& work,
                           int control, int output, pid_t pool, const std::vector<int>& others,
                           bool confined) noexcept {
#ifdef __linux__
  // A worker outlives no pool: if the pool is killed, so are its workers.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (getppid() != pool) _exit(1);
  for (int descriptor : others) close(descriptor);
  const int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  if (null_fd > STDERR_FILENO) close(null_fd);
  if (output > STDERR_FILENO) close(output);
#ifdef __GLIBC__
  // Memory freed after an item stays for the next (blocks up to 32 MB from the heap, not a
  // mapping each, and up to 64 MB free at its top kept): the pages of a worker's buffers are
  // taken from the system once, not at every item, while a picture far larger than the
  // others gives its memory back when it is done.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  std::string unconfined;
  if (confined) ConfineWorker(unconfined);

  size_t item = 0;
  ItemFiles files;
  while (ReceiveItem(control, item, files)) {
    int status = 1;
    if (unconfined.empty()) {
      status = work(item, files);
    } else {
      std::fprintf(stderr, "the worker cannot be confined: %s\n", unconfined.c_str());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    CloseItemFiles(files);
    const Reply reply{status & 0xFF};
    if (send(control, &reply, sizeof reply, MSG_NOSIGNAL) != ssize_t(sizeof reply)) break;
  }
  _exit(0);
}

// Forks a worker; false (with the reason) when no process, socket or pipe can be had.
bool StartWorker(const WorkerPlan& plan,
                 const std::function<int(size_t, const ItemFiles&)>& work,
                 std::vector<Worker>& workers, std::string& error) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::strerror(errno);
    return false;
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    close(pair[0]);
    close(pair[1]);
    return false;
  }
  // The other workers' ends, and the caller's of this one, are not the worker's to hold.
  std::vector<int> others = {pair[0], ends[0]};
  for (const Worker& worker : workers) {
    others.push_back(worker.control);
    if (worker.output >= 0) others.push_back(worker.output);
  }
  // What the caller has buffered must not be written a second time by the worker.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pool = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    for (int descriptor : {pair[0], pair[1], ends[0], ends[1]}) close(descriptor);
    return false;
  }
  if (pid == 0) BeWorker(work, pair[1], ends[1], pool, others, plan.confined);
  close(pair[1]);
  close(ends[1]);  // only the worker holds the write end, so its end is the pipe's end
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  Worker worker;
  worker.pid = pid;
  worker.control = pair[0];
  worker.output = ends[0];
  workers.push_back(std::move(worker));
  return true;
}

// Reads what is waiting on the worker's pipe, keeping what fits.
void DrainOutput(Worker& worker) {
  if (worker.output_ended) return;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(worker.output, buffer, sizeof buffer);
    if (got > 0) {
      const size_t room = kWorkerOutputBytes - std::min(kWorkerOutputBytes, worker.text.size());
      worker.text.append(buffer, std::min(room, size_t(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) worker.output_ended = true;
    return;
  }
}

// Waits for a worker that has ended (or is ending) and tells how its item ended.
WorkerEnd Reap(Worker& worker) {
  int status = 0;
  while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  worker.gone = true;
  WorkerEnd end;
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

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  return int(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

void RunWorkers(const WorkerPlan& plan, const OpenItem& open,
                const std::function<int(size_t item, const ItemFiles& files)>& work,
                const std::function<bool(size_t item, const WorkerEnd& end)>& ended,
                const std::function<bool()>& tick) {
  const size_t most = size_t(std::max(1, plan.workers));
  std::vector<Worker> workers;
  size_t next = 0;
  bool go_on = true;
  const auto finish = [&](Worker& worker, WorkerEnd end) {
    worker.busy = false;
    end.output = std::move(worker.text);
    worker.text.clear();
    if (go_on) go_on = ended(worker.item, end);
  };
  Clock::time_point last_tick = Clock::now();
  while (go_on) {
    // Items to idle workers, and workers started while there are fewer than `most`.
    while (go_on && next < plan.items) {
      auto idle = std::find_if(workers.begin(), workers.end(),
                               [](const Worker& w) { return !w.busy && !w.gone; });
      if (idle == workers.end()) {
        if (workers.size() >= most) break;
        std::string error;
        if (!StartWorker(plan, work, workers, error)) {
          if (!workers.empty()) break;  // try again when one has ended
          WorkerEnd end;
          end.value = 1;
          end.output = "cannot start a worker: " + error;
          go_on = ended(next++, end);
          continue;
        }
        idle = workers.end() - 1;
      }
      const size_t item = next++;
      ItemFiles files;
      if (open) {
        if (std::optional<WorkerEnd> end = open(item, files)) {
          CloseItemFiles(files);
          go_on = ended(item, *end);
          continue;
        }
      }
      const bool sent = SendItem(idle->control, item, files);
      const int send_error = errno;
      CloseItemFiles(files);
      if (!sent) {  // the worker has gone: it is reaped, and the item ends here
        kill(idle->pid, SIGKILL);
        idle->busy = true;
        idle->item = item;
        WorkerEnd end = Reap(*idle);
        end.kind = WorkerEnd::Kind::kExited;
        end.value = 1;
        idle->text = std::string("cannot hand the file to a worker: ") + std::strerror(send_error);
        finish(*idle, end);
        continue;
      }
      idle->busy = true;
      idle->item = item;
      idle->deadline = Clock::now() + plan.time_limit;
      idle->stopped = false;
      idle->text.clear();
    }
    std::erase_if(workers, [](const Worker& w) {
      if (!w.gone) return false;
      close(w.control);
      if (w.output >= 0) close(w.output);
      return true;
    });
    const bool any_busy = std::any_of(workers.begin(), workers.end(),
                                      [](const Worker& w) { return w.busy; });
    if (!any_busy) {
      if (!go_on || next >= plan.items) break;
      continue;
    }

    Clock::time_point now = Clock::now();
    int wait_ms = MillisecondsUntil(last_tick + plan.tick_every, now);
    for (const Worker& worker : workers) {
      if (worker.busy && !worker.stopped) {
        wait_ms = std::min(wait_ms, MillisecondsUntil(worker.deadline, now));
      }
    }
    std::vector<pollfd> fds;
    for (const Worker& worker : workers) {
      fds.push_back({worker.control, POLLIN, 0});
      fds.push_back({worker.output_ended ? -1 : worker.output, POLLIN, 0});
    }
    const int ready = poll(fds.data(), nfds_t(fds.size()), wait_ms);
    if (ready < 0 && errno != EINTR) break;
    const bool interrupted = ready < 0;  // by a signal

    for (size_t i = 0; ready > 0 && i < workers.size(); ++i) {
      Worker& worker = workers[i];
      if (fds[2 * i + 1].revents != 0) DrainOutput(worker);
      if (fds[2 * i].revents == 0) continue;
      Reply reply;
      const ssize_t got = recv(worker.control, &reply, sizeof reply, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got == ssize_t(sizeof reply)) {
        DrainOutput(worker);
        if (worker.busy) {
          WorkerEnd end;
          end.value = reply.status;
          finish(worker, end);
        }
        continue;
      }
      // The socket has ended: so has the worker. What it wrote is read to the pipe's end.
      DrainOutput(worker);
      WorkerEnd end = Reap(worker);
      if (worker.busy) finish(worker, end);
    }

    now = Clock::now();
    for (Worker& worker : workers) {
      if (worker.busy && !worker.stopped && now >= worker.deadline) {
        kill(worker.pid, SIGKILL);
        worker.stopped = true;
      }
    }
    if (now >= last_tick + plan.tick_every || interrupted) {
      if (!tick()) go_on = false;
      last_tick = now;
    }
  }
  // Idle workers end when their socket closes; those still drawing are stopped.
  for (Worker& worker : workers) {
    if (worker.gone) continue;
    if (worker.busy) kill(worker.pid, SIGKILL);
    close(worker.control);
    worker.control = -1;
  }
  for (Worker& worker : workers) {
    if (worker.output >= 0) close(worker.output);
    if (worker.control >= 0) close(worker.control);
    if (!worker.gone) Reap(worker);
  }
}

}  // namespace vorn::render
