// One image load on a headless machine, from an in-memory file: the procedure every fuzz
// target runs, and the regression tests with it.
//
// The first byte of an input chooses the screen and the place, the rest is the file:
//   bits 0-2  depth: 8, 15, 16, 24, 32 bits (5 to 7 repeat 8, 15, 16)
//   bits 3-5  top-left corner: inside, across each edge, or wholly off the screen
//
// Every load runs on the same machine, reset to its power-on state first: building a machine
// (and its video memory) for each input would cost more than most loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_file_table.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace fuzz {

using Entry = void (*)(std::string& name, int16_t& x, int16_t& y);

struct Outcome {
  bool ended = false;     // the program was ended (pc::ProgramEnd)
  int status = 0;         // its exit status
  int open_files = 0;     // files still open afterwards
  uint16_t mode = 0;      // the adapter's mode afterwards
  int32_t key = -1;       // TransparentColour afterwards (none at the start)
};

// The machine of every load: video memory for one 640x480 page at 32 bits, in whole 64 KB
// blocks, which holds a page of every depth.
inline pc::MachineConfig LoadMachineConfig() {
  pc::MachineConfig config;
  config.adapter.memory_bytes = (640u * 480u * 4u + 0xFFFFu) & ~0xFFFFu;
  return config;
}
inline pc::Machine& LoadMachine() {
  static pc::Machine machine(LoadMachineConfig());
  return machine;
}

inline Outcome LoadFromMemory(const uint8_t* data, size_t size, const char* dos_name,
                              Entry entry) {
  static constexpr int16_t kDepths[8] = {8, 15, 16, 24, 32, 8, 15, 16};
  static constexpr int16_t kCorners[8][2] = {{0, 0},     {5, 3},      {-7, -2},   {630, 470},
                                             {-300, 40}, {20, -900},  {640, 480}, {-32768, 32767}};
  Outcome outcome;
  if (size == 0) return outcome;
  pc::Machine& machine = LoadMachine();
  const pc::MachineInstall installed(machine);
  machine.Reset();
  pc::AddMemoryFile(dos_name, std::vector<uint8_t>(data + 1, data + size));
  machine.keyboard().Deliver(pc::CharKey(' '));  // for the key wait after a message
  try {
    int16_t depth = kDepths[data[0] & 7];
    SetMode640x480(depth);
    std::string name = dos_name;
    int16_t x = kCorners[data[0] >> 3 & 7][0], y = kCorners[data[0] >> 3 & 7][1];
    entry(name, x, y);
  } catch (const pc::ProgramEnd& end) {
    outcome.ended = true;  // a refused image ends the program: an orderly outcome
    outcome.status = end.status;
  }
  outcome.open_files = machine.files().open_count();
  outcome.mode = machine.video().current_mode();
  outcome.key = Screen.TransparentColour;
  return outcome;
}

// What every load must leave behind: its file closed, and after a program end the text
// screen and the failure status. A reader that keeps the key (all but the GIF reader, whose
// extensions set it) leaves it as it found it.
inline bool Orderly(const Outcome& o, bool keeps_key) {
  if (o.open_files != 0) return false;
  if (o.ended) return o.status == pc::kExitFailure && o.mode == 0x03;
  return !keeps_key || o.key == -1;
}

}  // namespace fuzz

}  // namespace vorn
