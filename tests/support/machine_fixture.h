// A fresh emulated PC, and a fresh screen state, for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/machine.h"
#include "video/screen_state.h"

namespace vorn {

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() { Boot(pc::MachineConfig{}); }

  // Replaces the machine with one built from `config`; the library starts afresh with it.
  void Boot(const pc::MachineConfig& config) {
    scope_.reset();
    scope_ = std::make_unique<pc::MachineScope>(config);
  }
  void Boot(const pc::AdapterConfig& adapter) { Boot(pc::MachineConfig{adapter}); }

  pc::Machine& machine() { return scope_->machine(); }

 private:
  std::unique_ptr<pc::MachineScope> scope_;
};

}  // namespace vorn
