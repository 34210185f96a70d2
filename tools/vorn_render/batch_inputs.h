// The files of a batch and the PNG each goes to.
//
// An INPUT that is a folder stands for every file below it whose name a reader takes (the
// output folder itself left out); any other INPUT stands for itself. Each file's PNG keeps
// its path relative to the INPUT it was found under, with ".png" added to its name:
// game/PICS/TITLE.BMP found under game/ goes to OUT/PICS/TITLE.BMP.png, a file given by
// itself to OUT/ and its name. No PNG ever lies outside OUT: a path with "..", or a folder
// or link already in the way inside OUT, or a file at the PNG's name that is not an earlier
// PNG, refuses that file instead.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorn::render {

struct BatchFile {
  std::string input;             // the path the worker is given
  std::filesystem::path output;  // OUT/relative path.png
  std::string refusal;           // why the file is not drawn at all, or empty
  std::string key;               // its path below the INPUT folder it was found in (a file
                                 // given by itself: its name), the same on every host
};

// The part of N (0 to N-1) a file belongs to for --shard: its key's 64-bit FNV-1a hash,
// modulo N, so that every host that lists the same folder splits it alike.
size_t ShardOf(const BatchFile& file, size_t parts);

// Whether a reader takes a file of this name.
using NameFilter = std::function<bool(const std::string& name)>;

// The files of `inputs`, in their order, each folder's files sorted by path. A folder that
// cannot be read is listed as a file refused for that reason.
std::vector<BatchFile> ListBatchFiles(const std::vector<std::string>& inputs,
                                      const std::filesystem::path& out, const NameFilter& taken);

// Makes ready the place of `file`'s PNG: the folders above it inside OUT are made (none may
// be a link or a file), and nothing but an earlier PNG may be at its name (output_file.h).
// Returns why the file cannot be drawn there, or "" when it can.
// The folders that the PNGs of `files` go to and that are there already, each once (a folder
// reached through a link inside OUT left out): where killed runs may have left temporaries.
std::vector<std::filesystem::path> OutputFolders(const std::vector<BatchFile>& files,
                                                 const std::filesystem::path& out);

std::string PrepareOutput(const BatchFile& file, const std::filesystem::path& out);

}  // namespace vorn::render
