// The files of a batch and the PNG each goes to: see batch_inputs.h.
#include "tools/vorn_render/batch_inputs.h"

#include <algorithm>
#include <climits>
#include <map>
#include <system_error>

#include "tools/vorn_render/output_file.h"

namespace vorn::render {
namespace {

namespace fs = std::filesystem;

// A path below OUT: relative, and none of its parts climbs out or is empty.
bool StaysInside(const fs::path& relative) {
  if (relative.empty() || !relative.is_relative()) return false;
  for (const fs::path& part : relative) {
    // An empty part comes from a trailing slash, and ".." can be the last part of an operand.
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Compares the folders themselves, not their spelling, so "out" and "./out" match. An error
  // counts as different.
  return fs::equivalent(a, b, error);
}

// Why a folder or file below an INPUT cannot be walked into or looked at.
std::string WhyNotWalked(const std::error_code& error) {
  if (error == std::errc::filename_too_long) {
    return "is too deep to walk: its path is longer than the system takes (" +
           std::to_string(PATH_MAX) + " bytes)";
  }
  return "cannot be read: " + error.message();
}

// Every file below `folder` (links not followed into) whose name a reader takes; the folders
// and entries that cannot be read or looked at go to `unreadable`.
void Walk(const fs::path& folder, const fs::path& out, const NameFilter& taken,
          std::vector<fs::path>& found, std::vector<BatchFile>& unreadable) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  const fs::directory_iterator end;
  // A failed increment sets `error` and ends the loop; the entries found before it are kept and
  // the folder is reported below.
  for (; !error && entries != end; entries.increment(error)) {
    const fs::path& path = entries->path();
    // Kept apart from `error` so that one entry that cannot be looked at does not end the walk.
    std::error_code status_error;
    // The link itself is looked at, so a link to a folder is not walked into; it is judged by its
    // name like a file.
    const fs::file_status status = entries->symlink_status(status_error);
    if (status_error) {
      unreadable.push_back({path.string(), {}, WhyNotWalked(status_error), path.string()});
    } else if (fs::is_directory(status)) {
      // Leaving OUT out keeps the PNGs of an earlier run from becoming inputs when OUT lies below
      // an INPUT.
      if (!SameFolder(path, out)) Walk(path, out, taken, found, unreadable);
    } else if (taken(path.filename().string())) {
      found.push_back(path);
    }
  }
  if (error) unreadable.push_back({folder.string(), {}, WhyNotWalked(error), folder.string()});
}

}  // namespace

std::vector<BatchFile> ListBatchFiles(const std::vector<std::string>& inputs,
                                      const fs::path& out, const NameFilter& taken) {
  std::vector<BatchFile> files;
  std::map<fs::path, std::string> owner;  // the input each PNG is already that of
  auto add = [&](const std::string& input, const fs::path& relative) {
    BatchFile file{input, out / relative, "", relative.generic_string()};
    // Added to the whole name rather than replacing its extension, so TITLE.BMP and TITLE.GIF get
    // different PNGs.
    file.output += ".png";
    if (!StaysInside(relative)) {
      file.output.clear();
      file.refusal = "its PNG would lie outside " + out.string();
    } else if (auto [it, fresh] = owner.emplace(file.output, input); !fresh) {
      file.refusal = "its PNG " + file.output.string() + " would be that of " + it->second;
      file.output.clear();
    }
    files.push_back(std::move(file));
  };
  for (const std::string& input : inputs) {
    std::error_code error;
    // A path that does not exist is no folder either, so it is listed as a file and fails when it
    // is opened.
    if (!fs::is_directory(input, error)) {
      add(input, fs::path(input).filename());
      continue;
    }
    std::vector<fs::path> found;
    std::vector<BatchFile> unreadable;
    Walk(input, out, taken, found, unreadable);
    // Directory order is unspecified; sorting makes the list the same from run to run.
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) add(path.string(), path.lexically_relative(input));
    // These already carry a refusal and have no PNG, so they skip the clash check in `add`.
    files.insert(files.end(), unreadable.begin(), unreadable.end());
  }
  return files;
}

std::vector<fs::path> OutputFolders(const std::vector<BatchFile>& files, const fs::path& out) {
  std::vector<fs::path> folders;
  for (const BatchFile& file : files) {
    if (!file.refusal.empty() || file.output.empty()) continue;
    folders.push_back(file.output.parent_path());
  }
  // std::unique drops only neighbours that are equal, so the sort has to come first.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  // Only the folders there already, reached from OUT through no link.
  std::erase_if(folders, [&out](const fs::path& folder) {
    fs::path inside = out;
    for (const fs::path& part : folder.lexically_relative(out)) {
      // The relative path of OUT itself is ".", which adds nothing to check.
      if (part == ".") continue;
      inside /= part;
      std::error_code error;
      // Every part is tested in turn, so a link or a missing folder anywhere on the way drops the
      // path.
      if (!fs::is_directory(fs::symlink_status(inside, error))) return true;
    }
    return false;
  });
  return folders;
}

size_t ShardOf(const BatchFile& file, size_t parts) {
  uint64_t hash = 0xcbf29ce484222325u;
  // Bytes are taken as unsigned so that names beyond ASCII hash alike where char is signed. The
  // key "a" gives 0xAF63DC4C8601EC8C, which with 8 parts is part 4, drawn by --shard 5/8.
  for (unsigned char byte : file.key) hash = (hash ^ byte) * 0x100000001b3u;
  return size_t(hash % parts);
}

std::string PrepareOutput(const BatchFile& file, const fs::path& out) {
  if (!file.refusal.empty()) return file.refusal;
  std::error_code error;
  fs::path folder = out;
  // For a PNG directly in OUT the parent is empty and the loop does nothing.
  for (const fs::path& part : file.output.lexically_relative(out).parent_path()) {
    folder /= part;
    // Not following links makes a link to a folder count as in the way, which keeps the PNG inside
    // OUT.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) {
      // create_directory returns false without an error when the folder is already there, as when
      // another process has just made it; that is no failure.
      if (!fs::create_directory(folder, error) && error) {
        return folder.string() + " cannot be made: " + error.message();
      }
    } else if (!fs::is_directory(status)) {
      return folder.string() + " is in the way: it is not a folder";
    }
  }
  return InTheWay(file.output);
  return "";
}

}  // namespace vorn::render
