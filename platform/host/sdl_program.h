// The host side of a windowed program's entry: the machine, drive C:, the window, and the
// program thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace vorn::pc {

// The folder drive C: maps to for a program installed at `executable`: `drive_c` beside it,
// else `../share/vorn/drive_c` from its folder (an installed tree), else the first.
std::filesystem::path DriveFolderFor(const std::filesystem::path& executable);

// Creates the machine with drive C: mapped for this executable, opens the window titled
// `title`, runs `flow` on the program thread and returns its exit status. Without a display
// it says so on stderr and returns kExitFailure.
int RunWindowedProgram(std::string_view title, const std::function<void()>& flow);

}  // namespace vorn::pc
