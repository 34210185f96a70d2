// The library's process-wide records start afresh with every machine that is installed.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "mouse/cursor.h"
#include "mouse/mouse_events.h"
#include "draw/shapes.h"
#include "platform/bios.h"
#include "platform/console_backend.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/safe_point.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {
namespace {

class SilentConsole final : public pc::ConsoleBackend {
 public:
  void Clear() override {}
  void SelectTextScreen() override {}
  void SelectCgaScreen() override {}
  void SetTextSize(int, int) override {}
  void MoveCursor(int, int) override {}
  void WriteLine(std::string_view) override {}
};

TEST(StateReset, ANewMachineStartsTheLibraryAsAtProgramStart) {
  SilentConsole console;
  pc::ConsoleBackendScope backend(console);
  {
    pc::MachineScope first;
    int16_t depth = 32;
    SetMode640x480(depth);
    MouseShow();
    Screen.TransparentColour = 0x123456;
    Screen.Mouse.MousePosX = 300;
    ASSERT_EQ(GetPixelFormat(), 3);
    ASSERT_NE(Screen.ModeInfo.XResolution(), 0);
    pc::RequestQuit(0);  // left pending by the first program
  }
  pc::MachineScope second;
  EXPECT_EQ(pc::InstalledConsoleBackend(), nullptr);
  EXPECT_EQ(GetPixelFormat(), 0);
  EXPECT_EQ(Screen.ModeInfo.XResolution(), 0);
  EXPECT_EQ(Screen.TransparentColour, -1);
  EXPECT_EQ(Screen.Mouse.MousePosX, 0);
  EXPECT_EQ(Screen.Mouse.CursorVisible, 0);
  EXPECT_EQ(Screen.CursorNeedsInit, 1);
  EXPECT_EQ(Screen.VbeInfo.bytes[0], 'A');  // the signature preset VesaDetect relies on
  EXPECT_NO_THROW(pc::SafePoint());         // no quit of the first program carried over
  // The second program runs as the first did.
  int16_t depth = 16;
  EXPECT_EQ(pc::RunProgram([&] { SetMode800x600(depth); }), pc::kExitOk);
  EXPECT_EQ(GetPixelFormat(), 2);
}

TEST(StateReset, AMachineResetIsAPowerCycleThatKeepsTheMachine) {
  pc::MachineConfig config;
  config.adapter.memory_bytes = 2u << 20;
  pc::Machine machine(config);
  pc::Machine fresh(config);
  for (int run = 0; run < 2; ++run) {
    const pc::MachineInstall installed(machine);
    machine.Reset();
    // As a new machine: text mode, clear memory, window and DAC at their defaults, no key.
    EXPECT_EQ(machine.video().current_mode(), pc::kModeText80);
    EXPECT_EQ(machine.video().window_position(0), 0);
    EXPECT_EQ(machine.video().window_calls(), 0u);
    EXPECT_EQ(machine.video().dac(), fresh.video().dac());
    EXPECT_EQ(machine.keyboard().waiting(), 0u);
    EXPECT_EQ(GetPixelFormat(), 0);
    EXPECT_EQ(Screen.TransparentColour, -1);
    for (uint8_t byte : machine.video().memory()) ASSERT_EQ(byte, 0) << "run " << run;
    // The program of this run leaves its traces everywhere.
    int16_t depth = 8;
    EXPECT_EQ(pc::RunProgram([&] { SetMode800x600(depth); }), pc::kExitOk);
    ClearScreen(0x2A);
    FillBox(0, 590, 799, 599, 0x11);  // past the first 64 KB: the window moved
    pc::PortOut(0x3C8, 3);  // DAC entry 3
    for (uint8_t component : {1, 2, 3}) pc::PortOut(0x3C9, component);
    Screen.TransparentColour = 7;
    machine.keyboard().Deliver(pc::CharKey('x'));
  }
}

}  // namespace
}  // namespace vorn
