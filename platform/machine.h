// The emulated PC: one machine object per process holds the hardware the program talks to.
// Tests create a fresh one per test (MachineScope); the free functions of bios.h, console.h,
// keyboard.h and dos_files.h act on the current machine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dos_file_table.h"
#include "frame.h"
#include "frontend.h"
#include "keyboard.h"
#include "keyboard_buffer.h"
#include "mouse_driver.h"
#include "text_screen.h"
#include "video_adapter.h"

namespace vorn::pc {

struct MachineConfig {
  AdapterConfig adapter;
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  VideoAdapter& video();
  MouseDriver& mouse();
  KeyboardBuffer& keyboard();
  DosFileTable& files();
  TextScreen& text();  // the adapter's text screen

  // The host side; the machine does not own it. Without one, the machine is headless and
  // waits return at once.
  void AttachFrontend(Frontend* frontend);
  Frontend* frontend();

  // Back to the state at power-on for the next program: the adapter as after a reset, no key
  // waiting, and the library's records afresh (process_state.h). The machine keeps its
  // memory, so one machine can run many short programs (a fuzz target runs one per input).
  void Reset();

  // Copies what the display shows now (program thread only).
  Frame Snapshot() const;

  // Program thread, in every wait: hands the frontend a frame when one is due, and in text
  // modes whenever the text screen changed since the last frame it was given.
  void PublishForWait();
  // Program thread: hands the frontend the current frame (when one is attached).
  void Publish();

  // The input a polling loop has had the chance to see: the mouse events and keys that had
  // arrived when its last wait for input returned, before the pass that followed read any
  // state. The next wait returns on anything newer.
  struct InputSeen {
    uint64_t mouse_events = 0;
    uint64_t keys = 0;
  };
  InputSeen& input_seen();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The current machine. Aborts when none is installed.
Machine& Pc();
// The current machine, or null when none is installed.
Machine* CurrentMachine();

// Makes an existing machine the current one for the scope's lifetime, and the one before it
// current again afterwards. Nothing is reset: a machine kept for many programs is reset with
// Machine::Reset() before each.
class MachineInstall {
 public:
  explicit MachineInstall(Machine& machine);
  ~MachineInstall();
  MachineInstall(const MachineInstall&) = delete;
  MachineInstall& operator=(const MachineInstall&) = delete;

 private:
  Machine* previous_;
};

// Installs a machine as the current one for the scope's lifetime. The process-wide records
// of the library start afresh with it (process_state.h).
class MachineScope {
 public:
  explicit MachineScope(const MachineConfig& config = {});
  ~MachineScope();
  Machine& machine() { return machine_; }

 private:
  Machine machine_;
  Machine* previous_;
};

}  // namespace vorn::pc
