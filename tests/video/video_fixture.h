// Helpers for the tests of the screen state, the mode module, pixels and text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "support/machine_fixture.h"
#include "video/mode_switch.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

// A frontend that keeps the lines written on the text screen and counts the waits; each
// wait is ended by a key, as a user at the keyboard would end it.
class RecordingFrontend : public pc::Frontend {
 public:
  explicit RecordingFrontend(pc::Machine& machine) : machine_(machine) {}
  void Publish(pc::Frame) override {}
  void WaitForInput(uint64_t, uint64_t, pc::Clock::time_point) override {
    ++waits;
    machine_.keyboard().Deliver(pc::CharKey(' '));
  }
  void EchoText(std::string_view line) override { lines.emplace_back(line); }

  std::vector<std::string> lines;
  int waits = 0;

 private:
  pc::Machine& machine_;
};

// One mode of an adapter's own table.
inline pc::ModeSpec Mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits,
                         uint8_t memory_model, uint8_t red = 0, uint8_t green = 0,
                         uint8_t blue = 0) {
  pc::ModeSpec m;
  m.number = number;
  m.width = width;
  m.height = height;
  m.bits_per_pixel = bits;
  m.memory_model = memory_model;
  m.red_mask = red;
  m.green_mask = green;
  m.blue_mask = blue;
  return m;
}

class VideoTest : public MachineTest {
 protected:
  pc::VideoAdapter& video() { return machine().video(); }
  std::span<uint8_t> memory() { return video().memory(); }

  // The first mode number of the adapter's table with that geometry and reported depth.
  uint16_t ModeNumber(uint16_t width, uint16_t height, uint8_t bits) {
    for (const pc::ModeSpec& m : video().modes())
      if (m.width == width && m.height == height && m.bits_per_pixel == bits &&
          (bits != 8 || m.memory_model >= 4))
        return m.number;
    ADD_FAILURE() << "no mode " << width << "x" << height << "x" << bits;
    return 0;
  }

  // Sets a mode through the mode module, as the programs do.
  void SetMode(int16_t width, int16_t height, int16_t depth) {
    SetModeBySize(width, height, depth);
  }

  // Runs a flow that is expected to end the program; returns its exit status.
  template <typename Flow>
  int EndStatusOf(Flow flow) {
    try {
      flow();
    } catch (const pc::ProgramEnd& end) {
      return end.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }
};

}  // namespace vorn
