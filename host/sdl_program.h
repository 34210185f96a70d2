// The host side of a windowed program's entry: the machine, drive C:, the window, and the
// program thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace vorn::host {

// A window icon: width x height pixels, 0xAARRGGBB, rows from the top.
struct WindowIcon {
  int width = 0, height = 0;
  std::span<const uint32_t> argb;
};

struct WindowOptions {
  std::filesystem::path drive_c;  // the folder of drive C:; empty: DriveFolderFor the program
  WindowIcon icon;                // none when empty
};

// Creates the machine with drive C: mapped, opens the window titled `title`, runs `flow` on
// the program thread and returns its exit status. Without a display it says so on stderr and
// returns kExitFailure. SIGINT, SIGTERM and SIGHUP end the program, and then the process by
// the same signal (ending_signals.h).
int RunWindowedProgram(std::string_view title, const std::function<void()>& flow,
                       const WindowOptions& options = {});

}  // namespace vorn::host
