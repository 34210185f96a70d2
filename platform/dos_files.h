// DOS file services: open, position, block read, length, close.
//
// Files are opened read-only, under the lowest free file number. DOS names map to host
// paths: a drive letter to a host folder (C: to `drive_c` beside the executable unless set
// with SetDriveFolder), `\` and `/` both separate, each component matches case-insensitively,
// `..` never climbs above the drive's root, and a name without a drive is relative to the
// current directory of the host process. Nothing is ever created or written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::pc {

enum class DosOpenStatus {
  kOpened,    // an existing file
  kMissing,   // no such file in an existing folder: opened as an empty file, nothing created
  kFailed,    // cannot be opened at all (no such folder, not a file, no free number, ...)
};

struct DosOpenResult {
  DosOpenStatus status;
  int16_t file;  // file number (1 up) when kOpened or kMissing, else 0
};

DosOpenResult DosOpen(std::string_view dos_name);
void DosSeek(int16_t file, uint32_t offset);            // absolute position, from 0
uint32_t DosTell(int16_t file);
// Reads up to buffer.size() bytes at the current position; returns the count read. Bytes
// past the end of the file leave the buffer as it was.
uint32_t DosRead(int16_t file, std::span<uint8_t> buffer);
uint32_t DosLength(int16_t file);
// The file's bytes from `offset` on, `count` of them, where the file is held in memory and
// holds them all: a view that stays valid while the file is open, so a reader takes them with
// no copy. Empty for a host file and for bytes that reach past the end; the position stays.
std::span<const uint8_t> DosView(int16_t file, uint32_t offset, uint32_t count);
void DosClose(int16_t file);

// Host mapping, for the program's entry, embedders and tests.
void SetDriveFolder(char drive, const std::filesystem::path& folder);
// An in-memory file visible under a DOS name (fuzzing and tests); replaces the host file.
void AddMemoryFile(std::string_view dos_name, std::vector<uint8_t> bytes);
// A host file already open, visible under a DOS name until forgotten; each open reads through
// a copy of the descriptor, which stays the caller's (a worker that may open no file itself).
void AddDescriptorFile(std::string_view dos_name, int descriptor);
void ForgetDescriptorFile(std::string_view dos_name);
// The host path a DOS name maps to (empty when it cannot be mapped).
std::filesystem::path HostPath(std::string_view dos_name);

}  // namespace vorn::pc
