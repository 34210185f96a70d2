// Icons and cursors: a 6-byte IconDirectory (idReserved, idType 1 or 2, idCount), idCount
// 16-byte IconDirEntry records, and per image a BitmapInfoHeader at its dwImageOffset whose
// biHeight counts the colour rows and the AND mask together.
//
// The image is chosen by depth in three passes over the directory: the first 8-bit image,
// else the first 4-bit one, else the first 1-bit one. The entries' own size and bit-count
// fields play no part. The AND mask is not read: the image is drawn opaque.
#include <array>
#include <vector>

#include "import/bmp_reader.h"
#include "import/image_file.h"
#include "import/loader.h"

namespace vorn {

namespace {

constexpr size_t kDirectoryBytes = 6;
constexpr size_t kEntryBytes = 16;
constexpr size_t kImageOffsetField = 12;  // dwImageOffset within an IconDirEntry
constexpr uint16_t kMaxEntries = 32767;

}  // namespace

void ReadIconFile(ImageFile& file, int16_t x, int16_t y) {
  std::array<uint8_t, kDirectoryBytes> directory{};
  file.ReadAt(0, directory);
  const uint16_t idType = LittleU16(directory, 2);
  const uint16_t idCount = LittleU16(directory, 4);
  if (idType != 1 && idType != 2) AbortImageLoad("Unknown type.");
  // A directory without entries, or with more than the list can hold, fails its test too.
  if (idCount == 0 || idCount > kMaxEntries) AbortImageLoad("Unknown type.");

  std::vector<uint8_t> entries(size_t(idCount) * kEntryBytes, 0);
  file.ReadAt(kDirectoryBytes, entries);

  // The header of every entry, read once (entries that share an offset share it); the three
  // passes then look at the bit counts alone.
  auto image_offset = [&](size_t i) {
    return LittleU32(entries, i * kEntryBytes + kImageOffsetField);
  };
  auto header_at = [&](uint32_t offset) {
    std::array<uint8_t, InfoHeader::kBytes> header{};
    file.ReadAt(offset, header);
    return ParseInfoHeader(header);
  };
  std::vector<uint16_t> bit_counts(idCount);
  for (size_t i = 0; i < idCount; ++i) {
    bit_counts[i] = i > 0 && image_offset(i) == image_offset(i - 1)
                        ? bit_counts[i - 1]
                        : header_at(image_offset(i)).biBitCount;
  }

  for (const uint16_t wanted : {8, 4, 1}) {
    for (size_t i = 0; i < idCount; ++i) {
      if (bit_counts[i] != wanted) continue;
      const uint32_t offset = image_offset(i);
      const InfoHeader info = header_at(offset);

      DibLayout dib;
      dib.info = info;
      dib.info_offset = offset;
      dib.height = info.biHeight / 2;  // the colour rows; the AND mask rows follow them
      dib.icon_image = true;
      dib.image_offset = offset;
      DrawDib(file, dib, x, y);
      return;
    }
  }
  // No 8-, 4- or 1-bit image: nothing is drawn.
}

}  // namespace vorn
