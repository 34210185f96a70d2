// IMPORT: the PCX reader. Decodes the run-length encoded rows (or reads the plain rows of
// Encoding 0), one plane of palette indices or three planes of red, green and blue, and
// draws each screen row with one scan-line write of the pixels that single pixel and line
// writes would have drawn.
//
// The decoders are in pcx_one_plane.cpp and pcx_three_planes.cpp (see pcx_decoding.h); this
// file reads the header and the colour table and chooses among them.
#include "import/pcx_reader.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <string>

#include "import/image_file.h"
#include "import/load_reason.h"
#include "import/loader.h"
#include "import/pcx_decoding.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

constexpr uint8_t kPcxManufacturer = 10;
// The line buffer of three planes is indexed with 16-bit counts.
constexpr int kLargestLineBuffer = std::numeric_limits<int16_t>::max();

// Rows are drawn without the transparent key: single pixels and lines do not look at it, so
// the key is off while the rows are written and put back afterwards.
class KeyOff {
 public:
  KeyOff() : saved_(Screen.TransparentColour) { Screen.TransparentColour = -1; }
  ~KeyOff() { Screen.TransparentColour = saved_; }
  KeyOff(const KeyOff&) = delete;
  KeyOff& operator=(const KeyOff&) = delete;

 private:
  int32_t saved_;
};

}  // namespace

PcxHeader ParsePcxHeader(std::span<const uint8_t, kPcxHeaderBytes> bytes) {
  PcxHeader header;
  header.Manufacturer = bytes[0];
  header.Version = bytes[1];
  header.Encoding = bytes[2];
  header.BitsPerPixel = bytes[3];
  header.Ymin = int16_t(LittleU16(bytes, 6));
  header.Ymax = int16_t(LittleU16(bytes, 10));
  header.NPlanes = bytes[65];
  header.BytesPerLine = int16_t(LittleU16(bytes, 66));
  return header;
}

void LoadPcx(std::string& name, int16_t& x, int16_t& y) {
  if (name.find('.') == std::string::npos) name += ".PCX";
  StartLoadReport();

  ImageFile file(name);
  const uint32_t length = file.Length();
  if (length == 0) {
    NoteNotDrawn("the file is empty");
    return;
  }

  std::array<uint8_t, kPcxHeaderBytes> header_bytes{};
  file.ReadAt(0, header_bytes);
  const PcxHeader header = ParsePcxHeader(header_bytes);
  if (header.Manufacturer != kPcxManufacturer) {
    AbortImageLoad("Unknown type.", "the file starts with the byte " +
                                        std::to_string(header.Manufacturer) +
                                        ", where a PCX file starts with 10");
  }
  if (header.BitsPerPixel != 8) {
    AbortImageLoad("Not an 8 bit image.",
                   "a PCX picture of " + std::to_string(header.BitsPerPixel) +
                       " bits per pixel and plane; pictures of 8 are drawn");
  }
  // Every kind needs its header; one plane also needs room for a code, the table's marker
  // byte and the table. Three planes need no table: their colours are in the rows.
  constexpr uint32_t kShortestOnePlane = kPcxHeaderBytes + 1 + 1 + kPcxColourTableBytes;
  if (length < kPcxHeaderBytes) {
    AbortImageLoad("PCX file too short.", "the file holds " + std::to_string(length) +
                                              " bytes, fewer than the 128 of a PCX header");
  }
  if (header.NPlanes == 1 && length < kShortestOnePlane) {
    AbortImageLoad("PCX file too short.",
                   "a one-plane picture of " + std::to_string(length) +
                       " bytes; one plane needs 898 or more: the header, its data, the marker "
                       "byte and the 768-byte colour table");
  }

  // The colour table is the last 768 bytes, when the file holds them after its header.
  pcx::PcxCanvas canvas;
  canvas.palette_screen = GetPixelFormat() == 0;
  if (length >= kPcxHeaderBytes + kPcxColourTableBytes) {
    std::array<uint8_t, kPcxColourTableBytes> table{};
    file.ReadAt(length - kPcxColourTableBytes, table);
    for (size_t i = 0; i < 256; ++i) {
      const uint8_t red = table[3 * i], green = table[3 * i + 1], blue = table[3 * i + 2];
      if (canvas.palette_screen) {
        SetDacEntry(uint8_t(i), PcxDacComponent(red), PcxDacComponent(green),
                    PcxDacComponent(blue));
      } else {
        canvas.colours[i] = RgbToColour(red, green, blue);
      }
    }
  }

  if (header.NPlanes != 1 && header.NPlanes != 3) {  // a kind that is not drawn
    NoteNotDrawn("a PCX picture of " + std::to_string(header.NPlanes) +
                 " planes; pictures of one and of three planes are drawn");
    return;
  }
  if (header.BytesPerLine <= 0 || 3 * int(header.BytesPerLine) > kLargestLineBuffer) {
    AbortImageLoad("Bad PCX line length.",
                   "BytesPerLine " + std::to_string(header.BytesPerLine) + "; lines of 1 to " +
                       std::to_string(kLargestLineBuffer / 3) + " bytes a plane are read");
  }

  canvas.x = x;
  canvas.y = y;
  canvas.bytes_per_line = header.BytesPerLine;
  canvas.last_row = std::abs(int(header.Ymin) - int(header.Ymax));
  // One plane draws only the columns below the screen's bytes per line. Three planes store
  // every byte of the line buffer, whatever the screen: each plane lies in its own third.
  canvas.column_limit = header.NPlanes == 1 ? int(GetBytesPerLine()) : 3 * canvas.bytes_per_line;
  canvas.row_limit = GetScreenHeight();
  NotePlace(canvas.x, canvas.y, canvas.bytes_per_line, canvas.last_row + 1);

  pcx::PcxInput input(file);
  input.Start(kPcxHeaderBytes);
  // Codes between the header and the colour table's marker byte for one plane, up to the end
  // of the file for three. Encoding 0 stores the rows as they stand, any other value in runs.
  const bool plain = header.Encoding == 0;
  const bool one_plane = header.NPlanes == 1;
  const int64_t budget = int64_t(length) - (one_plane ? 897 : 128);
  KeyOff key_off;
  if (one_plane && plain) {
    pcx::ReadPlainOnePlane(input, canvas, budget);
  } else if (one_plane) {
    pcx::DecodeOnePlane(input, canvas, budget);
  } else if (plain) {
    pcx::ReadPlainThreePlanes(input, canvas, budget);
  } else {
    pcx::DecodeThreePlanes(input, canvas, budget);
  }
}

}  // namespace vorn
