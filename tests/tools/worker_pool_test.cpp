// The worker processes of vorn-render's batch: each item's exit status and messages come
// back, and a worker that crashes, hangs, throws or floods its pipe ends only itself.
#include "tools/vorn_render/worker_pool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

namespace vorn::render {

namespace {

using Kind = WorkerEnd::Kind;
using namespace std::chrono_literals;

struct Item {
  const char* what;
  Kind kind;
  int value;
  std::string output;
};

// What each item's work does, by its number.
int Work(size_t item, const ItemFiles&) {
  switch (item) {
    case 0: std::fputs("drawn\n", stderr); return 0;
    case 1: std::fputs("on stdout", stdout); return 3;
    case 2:  // a crash as the kernel ends it, also under a sanitizer that catches SIGSEGV
      signal(SIGSEGV, SIG_DFL);
      raise(SIGSEGV);
      return 0;
    case 3: for (;;) pause();
    case 4: throw std::runtime_error("let out");
    case 5:  // more than the pool keeps: the rest is read and dropped, so the worker ends
      for (int i = 0; i < 100; ++i) std::fputs(std::string(1024, 'x').c_str(), stderr);
      return 1;
    default: return int(item);
  }
}

TEST(WorkerPoolTest, EachWorkerEndsByItselfAndIsReportedOnce) {
  for (int workers : {1, 3, 16}) {
    std::map<size_t, WorkerEnd> ends;
    int ticks = 0;
    WorkerPlan plan;
    plan.items = 8;
    plan.workers = workers;
    plan.time_limit = 1500ms;  // the other items end well within it, also on a loaded machine
    plan.tick_every = 50ms;
    RunWorkers(
        plan, {}, Work,
        [&](size_t item, const WorkerEnd& end) {
          EXPECT_TRUE(ends.emplace(item, end).second) << "item " << item << " ended twice";
          return true;
        },
        [&] { return ++ticks > 0; });
    ASSERT_EQ(ends.size(), 8u) << workers << " workers";
    const Item want[] = {
        {"exits 0", Kind::kExited, 0, "drawn\n"},
        {"exits 3", Kind::kExited, 3, "on stdout"},
        {"crashes", Kind::kSignalled, SIGSEGV, ""},
        {"hangs", Kind::kStopped, 0, ""},
        {"throws", Kind::kSignalled, SIGABRT, ""},
        {"floods", Kind::kExited, 1, std::string(kWorkerOutputBytes, 'x')},
        {"exits 6", Kind::kExited, 6, ""},
        {"exits 7", Kind::kExited, 7, ""},
    };
    for (size_t item = 0; item < 8; ++item) {
      const WorkerEnd& end = ends[item];
      EXPECT_EQ(end.kind, want[item].kind) << want[item].what << ", " << workers << " workers";
      EXPECT_EQ(end.value, want[item].value) << want[item].what << ", " << workers;
      if (want[item].kind != Kind::kSignalled) {  // a crash may also leave a message
        EXPECT_EQ(end.output, want[item].output) << want[item].what << ", " << workers;
      }
    }
    EXPECT_GT(ticks, 0) << "the hung worker ran for its time";
  }
}

// When the caller says stop, no further item starts and the running ones are stopped.
TEST(WorkerPoolTest, StoppingEndsTheRunningWorkersUnreported) {
  std::map<size_t, WorkerEnd> ends;
  WorkerPlan plan;
  plan.items = 6;
  plan.workers = 2;
  plan.time_limit = 60s;
  plan.tick_every = 50ms;
  const auto work = [](size_t item, const ItemFiles&) -> int {
    if (item == 0) return 2;
    for (;;) pause();
  };
  const auto started = std::chrono::steady_clock::now();
  RunWorkers(
      plan, {}, work,
      [&](size_t item, const WorkerEnd& end) {
        ends.emplace(item, end);
        return end.value != 2;
      },
      [] { return true; });
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "the hanging worker was waited for";
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends.begin()->first, 0u);

  // A tick that says stop does the same while every worker hangs.
  ends.clear();
  int ticks = 0;
  RunWorkers(
      plan, {}, [](size_t, const ItemFiles&) -> int { for (;;) pause(); },
      [&](size_t item, const WorkerEnd& end) { return ends.emplace(item, end).second; },
      [&] { return ++ticks < 3; });
  EXPECT_LT(std::chrono::steady_clock::now() - started, 40s) << "the hanging workers were waited for";
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(ends.empty());
}

// Items in progress at once, counted across the workers in memory they share: never more
// than the plan's workers, and as many when there are items enough. Every worker takes
// several items, and each item's descriptors arrive with it.
TEST(WorkerPoolTest, NoMoreItemsRunAtOnceThanWorkers) {
  struct Counts {
    std::atomic<int> running{0}, peak{0}, items{0};
  };
  void* shared = mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  Counts* counts = new (shared) Counts;
  for (int workers : {1, 3, 6}) {
    counts->running = 0, counts->peak = 0;
    std::map<size_t, WorkerEnd> ends;
    WorkerPlan plan;
    plan.items = 24;
    plan.workers = workers;
    plan.time_limit = 20s;
    plan.tick_every = 50ms;
    const auto open = [](size_t item, ItemFiles& files) -> std::optional<WorkerEnd> {
      if (item == 5) return WorkerEnd{Kind::kExited, 1, "refused before a worker took it\n"};
      files.input = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
      return std::nullopt;
    };
    const auto work = [counts](size_t, const ItemFiles& files) -> int {
      const int now = ++counts->running;
      for (int peak = counts->peak; now > peak && !counts->peak.compare_exchange_weak(peak, now);) {
      }
      usleep(20000);
      --counts->running;
      char byte = 1;
      const bool read_it = files.input >= 0 && read(files.input, &byte, 1) == 1 && byte == 0;
      std::printf("%d\n", int(getpid()));
      return read_it ? 0 : 9;
    };
    RunWorkers(
        plan, open, work,
        [&](size_t item, const WorkerEnd& end) {
          ends.emplace(item, end);
          return true;
        },
        [] { return true; });
    ASSERT_EQ(ends.size(), 24u) << workers << " workers";
    std::set<std::string> pids;
    for (const auto& [item, end] : ends) {
      EXPECT_EQ(end.kind, Kind::kExited) << item;
      if (item == 5) {
        EXPECT_EQ(end.value, 1);
        EXPECT_EQ(end.output, "refused before a worker took it\n");
        continue;
      }
      EXPECT_EQ(end.value, 0) << "item " << item << ": its input arrived";
      pids.insert(end.output);
    }
    EXPECT_LE(counts->peak.load(), workers) << "items at once";
    EXPECT_EQ(counts->peak.load(), workers) << "items at once";
    EXPECT_EQ(pids.size(), size_t(workers)) << "each worker takes many items";
  }
  munmap(shared, sizeof(Counts));
}

// A confined worker reads and writes what it is handed, and nothing else: opening a file,
// making a socket and starting a process all fail with EPERM. While it draws, the kernel
// shows its filter (/proc/PID/status: "Seccomp: 2", the filter mode).
TEST(WorkerPoolTest, AConfinedWorkerOpensNothingItself) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  WorkerPlan plan;
  plan.items = 2;
  plan.workers = 1;
  plan.time_limit = 1s;
  plan.tick_every = 20ms;
  plan.confined = true;
  const auto open = [](size_t, ItemFiles& files) -> std::optional<WorkerEnd> {
    files.input = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    files.output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return std::nullopt;
  };
  const auto work = [&](size_t item, const ItemFiles& files) -> int {
    const pid_t self = getpid();
    if (write(report[1], &self, sizeof self) != ssize_t(sizeof self)) return 20;
    if (item == 1) for (;;) pause();  // drawing, until its time is up
    char byte = 1;
    if (read(files.input, &byte, 1) != 1 || byte != 0) return 21;
    if (write(files.output, &byte, 1) != 1) return 22;
    errno = 0;
    if (::open("/etc/passwd", O_RDONLY) >= 0 || errno != EPERM) return 23;
    errno = 0;
    if (::open("out.png", O_WRONLY | O_CREAT, 0644) >= 0 || errno != EPERM) return 24;
    errno = 0;
    if (socket(AF_UNIX, SOCK_STREAM, 0) >= 0 || errno != EPERM) return 25;
    errno = 0;
    if (fork() >= 0 || errno != EPERM) return 26;
    return 0;
  };
  std::map<size_t, WorkerEnd> ends;
  std::string status_line;
  RunWorkers(
      plan, open, work,
      [&](size_t item, const WorkerEnd& end) {
        ends.emplace(item, end);
        return true;
      },
      [&] {
        pid_t pid = 0;  // the worker that drew item 0 and is now drawing item 1
        if (!status_line.empty() || !ends.contains(0)) return true;
        if (read(report[0], &pid, sizeof pid) != ssize_t(sizeof pid)) return true;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
          if (line.starts_with("Seccomp:")) status_line = line;
        }
        return true;
      });
  close(report[0]);
  close(report[1]);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].kind, Kind::kExited);
  EXPECT_EQ(ends[0].value, 0) << ends[0].output;
  EXPECT_EQ(ends[1].kind, Kind::kStopped);
  EXPECT_EQ(status_line, "Seccomp:\t2");
}

}  // namespace

}  // namespace vorn::render
