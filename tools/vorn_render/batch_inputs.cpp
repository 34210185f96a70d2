// The files of a batch and the PNG each goes to: see batch_inputs.h.
#include "tools/vorn_render/batch_inputs.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace vorn::render {
namespace {

namespace fs = std::filesystem;

// A path below OUT: relative, and none of its parts climbs out or is empty.
bool StaysInside(const fs::path& relative) {
  if (relative.empty() || !relative.is_relative()) return false;
  for (const fs::path& part : relative) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

// Compares the folders themselves, not their spelling, so `out` and `./out` match. On an error the
// answer is false, and Walk goes into the folder.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// Every file below `folder` (links not followed into) whose name a reader takes; the folders
// that cannot be read go to `unreadable`.
void Walk(const fs::path& folder, const fs::path& out, const NameFilter& taken,
          std::vector<fs::path>& found, std::vector<BatchFile>& unreadable) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  const fs::directory_iterator end;
  for (; !error && entries != end; entries.increment(error)) {
    const fs::path& path = entries->path();
    std::error_code status_error;
    // The status is that of the entry itself: a link to a folder is no directory here, so a loop
    // of links cannot recurse without end. Such a link goes on to the name test like a file.
    if (fs::is_directory(entries->symlink_status(status_error))) {
      if (!SameFolder(path, out)) Walk(path, out, taken, found, unreadable);
    } else if (taken(path.filename().string())) {
      found.push_back(path);
    }
  }
  // Set when the folder does not open or its listing breaks off midway; files found before that
  // stay in `found`.
  if (error) unreadable.push_back({folder.string(), {}, "cannot be read: " + error.message()});
}

}  // namespace

std::vector<BatchFile> ListBatchFiles(const std::vector<std::string>& inputs,
                                      const fs::path& out, const NameFilter& taken) {
  std::vector<BatchFile> files;
  std::map<fs::path, std::string> owner;  // the input each PNG is already that of
  auto add = [&](const std::string& input, const fs::path& relative) {
    BatchFile file{input, out / relative, ""};
    file.output += ".png";
    if (!StaysInside(relative)) {
      file.output.clear();
      file.refusal = "its PNG would lie outside " + out.string();
    } else if (auto [it, fresh] = owner.emplace(file.output, input); !fresh) {
      // The first input keeps the PNG: of a/T.BMP and b/T.BMP given by themselves, both bound for
      // OUT/T.BMP.png, the second is refused.
      file.refusal = "its PNG " + file.output.string() + " would be that of " + it->second;
      file.output.clear();
    }
    files.push_back(std::move(file));
  };
  for (const std::string& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      add(input, fs::path(input).filename());
      continue;
    }
    std::vector<fs::path> found;
    std::vector<BatchFile> unreadable;
    Walk(input, out, taken, found, unreadable);
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) add(path.string(), path.lexically_relative(input));
    // These have no PNG to claim, so they bypass `add` and follow the files of the same INPUT.
    files.insert(files.end(), unreadable.begin(), unreadable.end());
  }
  return files;
}

std::string PrepareOutput(const BatchFile& file, const fs::path& out) {
  if (!file.refusal.empty()) return file.refusal;
  std::error_code error;
  fs::path folder = out;
  // Goes down one folder at a time: for OUT/A/B/T.BMP.png it checks OUT/A, then OUT/A/B. OUT
  // itself must exist already.
  for (const fs::path& part : file.output.lexically_relative(out).parent_path()) {
    folder /= part;
    // A link is seen as a link and refused even when it leads to a folder, since following it
    // could put the PNG outside OUT.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) {
      // False without an error means the folder came into being after the check, which serves as
      // well.
      if (!fs::create_directory(folder, error) && error) {
        return folder.string() + " cannot be made: " + error.message();
      }
    } else if (!fs::is_directory(status)) {
      return folder.string() + " is in the way: it is not a folder";
    }
  }
  const fs::file_status status = fs::symlink_status(file.output, error);
  if (fs::is_regular_file(status)) {
    // Removed before the drawing, so a file that then fails leaves no PNG of an earlier run
    // behind.
    if (!fs::remove(file.output, error)) {
      return file.output.string() + " cannot be replaced: " + error.message();
    }
  } else if (fs::exists(status)) {
    return file.output.string() + " is in the way: it is not a file";
  }
  return "";
}

}  // namespace vorn::render
