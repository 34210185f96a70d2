// The host side of a windowed program's entry: the machine, drive C:, the window, and the
// program thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace vorn::pc {

// Creates the machine with drive C: mapped to `drive_c` (when empty, to the folder
// DriveFolderFor this executable), opens the window titled `title`, runs `flow` on the program
// thread and returns its exit status. Without a display it says so on stderr and returns
// kExitFailure.
int RunWindowedProgram(std::string_view title, const std::function<void()>& flow,
                       const std::filesystem::path& drive_c = {});

}  // namespace vorn::pc
