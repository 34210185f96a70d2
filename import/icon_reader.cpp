// Icons and cursors: a 6-byte IconDirectory (idReserved, idType 1 or 2, idCount), idCount
// 16-byte IconDirEntry records, and per image a BitmapInfoHeader at its dwImageOffset whose
// biHeight counts the colour rows and the AND mask together.
//
// The image is chosen by depth in three passes over the directory: the first 8-bit image,
// else the first 4-bit one, else the first 1-bit one. The entries' own size and bit-count
// fields play no part. The AND mask is not read: the image is drawn opaque.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "import/bmp_reader.h"
#include "import/image_file.h"
#include "import/load_reason.h"
#include "import/loader.h"

namespace vorn {

namespace {

constexpr size_t kDirectoryBytes = 6;
constexpr size_t kEntryBytes = 16;
constexpr size_t kImageOffsetField = 12;  // dwImageOffset within an IconDirEntry
constexpr uint16_t kMaxEntries = 32767;
constexpr std::array<uint8_t, 4> kPngSignature = {0x89, 'P', 'N', 'G'};

// "one", "two", ... up to twelve, then the digits.
std::string Count(size_t count) {
  static constexpr const char* kWords[] = {"no",    "one",  "two",   "three", "four",
                                           "five",  "six",  "seven", "eight", "nine",
                                           "ten",   "eleven", "twelve"};
  return count < std::size(kWords) ? kWords[count] : std::to_string(count);
}

// "one 32-bit image", "two 24-bit images and one PNG image": the kinds of images a directory
// lists, in the order they first appear, with their numbers.
std::string ImageList(const std::vector<std::string>& kinds) {
  std::vector<std::pair<std::string, size_t>> counted;
  for (const std::string& kind : kinds) {
    auto found = std::find_if(counted.begin(), counted.end(),
                              [&](const auto& entry) { return entry.first == kind; });
    if (found == counted.end()) {
      counted.push_back({kind, 1});
    } else {
      ++found->second;
    }
  }
  std::string list;
  for (size_t i = 0; i < counted.size(); ++i) {
    list += i == 0 ? "" : i + 1 == counted.size() ? " and " : ", ";
    list += Count(counted[i].second) + " " + counted[i].first +
            (counted[i].second == 1 ? " image" : " images");
  }
  return list;
}

}  // namespace

void ReadIconFile(ImageFile& file, int16_t x, int16_t y) {
  std::array<uint8_t, kDirectoryBytes> directory{};
  file.ReadAt(0, directory);
  const uint16_t idType = LittleU16(directory, 2);
  const uint16_t idCount = LittleU16(directory, 4);
  if (idType != 1 && idType != 2) {
    AbortImageLoad("Unknown type.", file.Length() == 0
                                        ? "the file is empty"
                                        : "an icon directory of type " + std::to_string(idType) +
                                              "; icons are of type 1 and cursors of type 2");
  }
  const std::string kind = idType == 2 ? "a cursor" : "an icon";
  // A directory without entries, or with more than the list can hold, fails its test too.
  if (idCount == 0) AbortImageLoad("Unknown type.", kind + " directory that lists no images");
  if (idCount > kMaxEntries) {
    AbortImageLoad("Unknown type.", kind + " directory that lists " + std::to_string(idCount) +
                                        " images; up to 32767 are read");
  }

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
      dib.kind = kind;
      DrawDib(file, dib, x, y);
      return;
    }
  }
  // No 8-, 4- or 1-bit image: nothing is drawn. The reason names what the directory holds.
  std::vector<std::string> kinds;
  for (size_t i = 0; i < idCount; ++i) {
    std::array<uint8_t, kPngSignature.size()> start{};
    file.ReadAt(image_offset(i), start);
    kinds.push_back(start == kPngSignature ? "PNG" : std::to_string(bit_counts[i]) + "-bit");
  }
  NoteNotDrawn(kind + " of " + ImageList(kinds) +
               "; icons and cursors are drawn from an 8-, 4- or 1-bit image");
}

}  // namespace vorn
