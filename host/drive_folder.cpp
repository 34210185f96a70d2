// Where drive C: is for an installed program: see drive_folder.h.
#include "host/drive_folder.h"

#include <system_error>

namespace vorn::host {

std::filesystem::path DriveFolderFor(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path beside = folder / "drive_c";
  const std::filesystem::path installed = folder / ".." / "share" / "vorn" / "drive_c";
  // With an error code, a folder that cannot be examined counts as absent instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec)) return beside;
  if (std::filesystem::is_directory(installed, ec)) {
    // Resolves the "..": for /usr/bin/vorn, without links, this gives /usr/share/vorn/drive_c.
    return std::filesystem::weakly_canonical(installed, ec);
  }
  // Neither folder was found, so the returned path may not exist.
  return beside;
}

}  // namespace vorn::host
