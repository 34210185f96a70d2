// The ending signals of a windowed program: caught while a watch lives, handed to its thread
// as 128 + the signal, and the process ended by the signal itself afterwards.
#include "host/ending_signals.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

namespace {

using namespace std::chrono_literals;

TEST(EndingSignalWatch, EachSignalReachesTheWatchAsItsStatus) {
  struct SignalCase {
    int signal_number, status;
  };
  for (SignalCase c : {SignalCase{SIGTERM, 143}, SignalCase{SIGHUP, 129}, SignalCase{SIGINT, 130}}) {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<int> statuses;
    {
      host::EndingSignalWatch watch([&](int status) {
        std::lock_guard<std::mutex> hold(lock);
        statuses.push_back(status);
        arrived.notify_all();
      });
      raise(c.signal_number);  // caught: the test process goes on
      std::unique_lock<std::mutex> hold(lock);
      ASSERT_TRUE(arrived.wait_for(hold, 5s, [&] { return !statuses.empty(); }))
          << "signal " << c.signal_number;
      EXPECT_EQ(watch.caught(), c.signal_number);
    }
    EXPECT_EQ(statuses, std::vector<int>{c.status}) << "signal " << c.signal_number;
  }
}

TEST(EndingSignalWatch, TheWatchGoneTheSignalsActAsBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        { host::EndingSignalWatch watch([](int) {}); }
        raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// While the first signal is being handled (the watch's thread is in `on_signal`, the host not
// yet closed), a second one of the same kind ends the process at once, as its default action.
TEST(EndingSignalWatch, ASecondSignalDuringTheFirstsHandlingEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(
        {
          std::atomic<bool> raised{false};
          host::EndingSignalWatch watch([&](int) {
            if (!raised.exchange(true)) raise(signal_number);
          });
          raise(signal_number);
          std::this_thread::sleep_for(3s);  // time enough for both to arrive
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal_number), "")
        << "signal " << signal_number;
  }
}

TEST(EndingSignalWatch, EndBySignalEndsTheProcessByIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(
        {
          int caught = 0;
          {
            host::EndingSignalWatch watch([](int) {});
            raise(signal_number);
            for (int i = 0; i < 500 && (caught = watch.caught()) == 0; ++i) {
              std::this_thread::sleep_for(10ms);
            }
          }
          host::EndBySignal(caught);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal_number), "")
        << "signal " << signal_number;
  }
}

}  // namespace

}  // namespace vorn
