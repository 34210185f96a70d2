// The host folder drive C: maps to for a program installed at a given place.
#pragma once

#include <filesystem>

namespace vorn::host {

// `drive_c` beside the executable (the build tree), else `../share/vorn/drive_c` from its
// folder (an installed tree), else the first.
std::filesystem::path DriveFolderFor(const std::filesystem::path& executable);

}  // namespace vorn::host
