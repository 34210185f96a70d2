// A fresh emulated PC, and a fresh screen state, for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/machine.h"
#include "video/screen_state.h"

namespace vorn {

// The granularity in KB of a guarded video window that every test machine gets, from the
// environment variable VORN_TEST_GUARDED_WINDOW (CTest runs the drawing, cursor and reader
// tests again with 64 and with 4, the video tests with 64); 0 when it is not set.
inline uint16_t GuardedWindowGranularity() {
  const char* value = std::getenv("VORN_TEST_GUARDED_WINDOW");
  return value ? uint16_t(std::atoi(value)) : 0;
}

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() { Boot(pc::MachineConfig{}); }

  // Replaces the machine with one built from `config`; the library starts afresh with it.
  // Under VORN_TEST_GUARDED_WINDOW its window is guarded, and a machine that keeps the
  // standard granularity of 64 KB gets the one the variable names.
  void Boot(pc::MachineConfig config) {
    if (const uint16_t granularity_kb = GuardedWindowGranularity()) {
      config.adapter.guarded_window = true;
      if (config.adapter.granularity_kb == pc::AdapterConfig{}.granularity_kb) {
        config.adapter.granularity_kb = granularity_kb;
      }
    }
    scope_.reset();
    scope_ = std::make_unique<pc::MachineScope>(config);
  }
  void Boot(const pc::AdapterConfig& adapter) { Boot(pc::MachineConfig{adapter}); }
  // A machine whose adapter moves its 64 KB window in steps of `granularity_kb`: the tests
  // that hold a fast path against the plain one across every kind of block end.
  void BootWithGranularity(uint16_t granularity_kb) {
    pc::AdapterConfig adapter;
    adapter.granularity_kb = granularity_kb;
    Boot(adapter);
  }

  pc::Machine& machine() { return scope_->machine(); }

 private:
  std::unique_ptr<pc::MachineScope> scope_;
};

}  // namespace vorn
