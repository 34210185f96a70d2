// The image file of one load: the readers' only way to the DOS file services.
//
// An ImageFile opens its name read-only and closes it when it goes out of scope. A missing
// file reads as an empty file (nothing is created on the disk); a line for the user's terminal
// names it and the host folder it was looked for in. Reads name their file offset
// or continue from the current position; bytes that lie past the end of the file leave the
// buffer as it was, and no read ever writes past the buffer it is given. Header fields read
// past the end therefore come back as 0.
//
// Failures travel one way: a file that cannot be opened at all, like every fatal image error,
// ends the program through AbortImageLoad (loader.h) with a message and a failure status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

class ImageFile {
 public:
  // Opens `name`; stops the program with "File error: <name>" when it cannot be opened.
  explicit ImageFile(std::string_view name);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  uint32_t Length() const { return length_; }

  // Reads buffer.size() bytes from `offset` on; returns the count read. The bytes beyond the
  // end of the file are left as they were. The position ends after the bytes read.
  uint32_t ReadAt(uint64_t offset, std::span<uint8_t> buffer);
  // The `count` bytes from `offset` on without a copy, where the file layer holds the file in
  // memory and the file holds them all; empty otherwise (then ReadAt reads them). The view
  // stays valid while the file is open.
  std::span<const uint8_t> ViewAt(uint64_t offset, uint64_t count) const;
  // As ReadAt, from the current position.
  uint32_t Read(std::span<uint8_t> buffer) { return ReadAt(position_, buffer); }

  void Seek(uint64_t offset) { position_ = offset; }
  uint64_t Tell() const { return position_; }

  // Little-endian fields at explicit offsets; bytes past the end read as 0.
  uint8_t U8At(uint64_t offset);
  uint16_t U16At(uint64_t offset);
  uint32_t U32At(uint64_t offset);
  int32_t I32At(uint64_t offset) { return int32_t(U32At(offset)); }

  // Closes the file now (the destructor then does nothing).
  void Close();
  bool IsOpen() const { return file_ != 0; }
  // The DOS file number (1 up), 0 once closed.
  int16_t Number() const { return file_; }

  // Closes the file of the load in progress, if any: the fatal path closes it before the
  // program ends.
  static void CloseCurrent();

 private:
  int16_t file_ = 0;
  uint32_t length_ = 0;
  uint64_t position_ = 0;      // where the next Read starts
  uint64_t dos_position_ = 0;  // where the DOS file position stands
  ImageFile* previous_ = nullptr;
};

// Little-endian fields of a block already read; bytes outside the block count as 0.
inline uint16_t LittleU16(std::span<const uint8_t> bytes, size_t at) {
  if (at < bytes.size() && bytes.size() - at >= 2) return uint16_t(bytes[at] | bytes[at + 1] << 8);
  uint16_t value = 0;
  for (size_t i = 0; i < 2; ++i)
    if (at + i < bytes.size()) value |= uint16_t(bytes[at + i] << (8 * i));
  return value;
}
inline uint32_t LittleU32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t(LittleU16(bytes, at)) | uint32_t(LittleU16(bytes, at + 2)) << 16;
}

}  // namespace vorn
