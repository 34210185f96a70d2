// The worker processes of vorn-render's batch: each item's exit status and messages come
// back, and a worker that crashes, hangs, throws or floods its pipe ends only itself.
#include "tools/vorn_render/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <map>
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
int Work(size_t item) {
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
        plan, Work,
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
  const auto work = [](size_t item) -> int {
    if (item == 0) return 2;
    for (;;) pause();
  };
  const auto started = std::chrono::steady_clock::now();
  RunWorkers(
      plan, work,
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
      plan, [](size_t) -> int { for (;;) pause(); },
      [&](size_t item, const WorkerEnd& end) { return ends.emplace(item, end).second; },
      [&] { return ++ticks < 3; });
  EXPECT_LT(std::chrono::steady_clock::now() - started, 40s) << "the hanging workers were waited for";
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(ends.empty());
}

}  // namespace

}  // namespace vorn::render
