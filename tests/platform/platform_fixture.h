// A fresh machine for each platform test (the platform needs nothing of the graphics
// library, so these tests do not reset its screen state).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"

namespace vorn {

// Adapter settings for Boot(), one at a time: Adapter().Memory(1u << 20).Granularity(4).
struct Adapter {
  pc::AdapterConfig config;
  Adapter& NoVbe() { config.has_vbe = false; return *this; }
  Adapter& Memory(uint32_t bytes) { config.memory_bytes = bytes; return *this; }
  Adapter& Granularity(uint16_t kb) { config.granularity_kb = kb; return *this; }
  Adapter& Guarded(bool guarded = true) { config.guarded_window = guarded; return *this; }
  Adapter& Modes(std::vector<pc::ModeSpec> modes) { config.modes = std::move(modes); return *this; }
  operator pc::AdapterConfig() const { return config; }
};

class PlatformTest : public ::testing::Test {
 protected:
  PlatformTest() { Boot({}); }
  void Boot(const pc::AdapterConfig& adapter) {
    scope_.reset();
    scope_ = std::make_unique<pc::MachineScope>(pc::MachineConfig{adapter});
  }
  pc::Machine& machine() { return scope_->machine(); }
  pc::VideoAdapter& video() { return machine().video(); }

  static uint16_t Get16(const std::array<uint8_t, 256>& b, int offset) {
    return uint16_t(b[offset] | b[offset + 1] << 8);
  }

  // INT 10h AX=4F01h into a buffer filled with `fill`; returns AX.
  static uint16_t ModeInfo(uint16_t mode, std::array<uint8_t, 256>& buffer, uint8_t fill = 0) {
    buffer.fill(fill);
    pc::Registers r;
    r.ax = 0x4F01;
    r.cx = mode;
    r.es_di = buffer.data();
    pc::Int10(r);
    return r.ax;
  }
  static void SetVbeMode(uint16_t mode) {
    pc::Registers r;
    r.ax = 0x4F02;
    r.bx = mode;
    pc::Int10(r);
  }
  static void SetWindow(uint8_t window, uint16_t position) {
    pc::Registers r;
    r.ax = 0x4F05;
    r.bx = window;  // BH = 0: set
    r.dx = position;
    pc::Int10(r);
  }

 private:
  std::unique_ptr<pc::MachineScope> scope_;
};

}  // namespace vorn
