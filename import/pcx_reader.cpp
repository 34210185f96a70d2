// IMPORT: the PCX reader. Decodes the run-length encoded rows and draws them pixel by pixel
// (single pixels with PutPixel, runs with one DrawLine), one plane of palette indices or three
// planes of red, green and blue.
#include "import/pcx_reader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "draw/shapes.h"
#include "import/image_file.h"
#include "import/loader.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/svga.h"

namespace {

constexpr uint8_t kPcxManufacturer = 10;
constexpr uint8_t kRunMarker = 0xC0;  // bytes from 0xC0 up start a run of (byte - 0xC0)
constexpr uint16_t kSolid = 0xFFFF;   // line pattern: every pixel
// The line buffer of three planes is indexed with 16-bit counts.
constexpr int kLargestLineBuffer = std::numeric_limits<int16_t>::max();

// Screen positions beyond the 16-bit range can never be on the screen.
bool OnScreenRange(int value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

// The file from offset 128 on, through a 256-byte buffer: one bulk read per refill, and the
// buffer cleared before each refill so that bytes past the end of the file read as 0.
class PcxInput {
 public:
  explicit PcxInput(ImageFile& file) : file_(file) {}

  void Start(uint32_t offset) {
    file_.Seek(offset);
    Refill();
  }

  uint8_t Next() {
    if (at_ == buffer_.size()) Refill();
    return buffer_[at_++];
  }

 private:
  void Refill() {
    buffer_.fill(0);
    file_.Read(buffer_);
    at_ = 0;
  }

  ImageFile& file_;
  std::array<uint8_t, 256> buffer_{};
  size_t at_ = 0;
};

// What one load draws with: the placement, the limits and the colours.
struct PcxCanvas {
  int x = 0, y = 0;
  int bytes_per_line = 0;  // the picture's row width
  int last_row = 0;
  int column_limit = 0;    // the screen's bytes per scan line
  int row_limit = 0;       // the screen's height
  bool palette_screen = false;
  std::array<int32_t, 256> colours{};  // channel colours on a direct-colour screen

  int32_t Colour(uint8_t index) const { return palette_screen ? index : colours[index]; }
  bool Finished(int row) const { return row > row_limit || row > last_row; }
};

// One plane: bytes below 0xC0 are single pixels, others start a run of the byte that
// follows. A run that reaches past the end of the line is drawn in full on the current row.
void DecodeOnePlane(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  int column = 0, row = 0;
  for (int64_t codes = 0; codes < budget && !canvas.Finished(row); ++codes) {
    const uint8_t t = input.Next();
    const int screen_x = canvas.x + column, screen_y = canvas.y + row;
    const bool visible = column < canvas.column_limit && OnScreenRange(screen_x) &&
                         OnScreenRange(screen_y);
    if (t < kRunMarker) {
      if (visible) PutPixel(int16_t(screen_x), int16_t(screen_y), canvas.Colour(t));
      ++column;
    } else {
      const uint8_t v = input.Next();
      const int count = t - kRunMarker;
      // A run of count 0 draws nothing (a line from column k to k - 1 would paint two).
      if (count > 0 && visible) {
        const int end_x = std::min(screen_x + count - 1, int(std::numeric_limits<int16_t>::max()));
        DrawLine(int16_t(screen_x), int16_t(screen_y), int16_t(end_x), int16_t(screen_y),
                 canvas.Colour(v), kSolid);
      }
      column += count;
    }
    if (column >= canvas.bytes_per_line) {
      column = 0;  // what a run carried past the line's end is not carried over
      ++row;
    }
  }
}

// Draws one complete line of three planes: red, green and blue are the first, second and
// third BytesPerLine bytes of the line buffer.
void DrawPlaneLine(const std::vector<uint8_t>& line, const PcxCanvas& canvas, int row) {
  const int screen_y = canvas.y + row;
  if (!OnScreenRange(screen_y)) return;
  const int width = canvas.bytes_per_line;
  const uint8_t* red = line.data();
  const uint8_t* green = red + width;
  const uint8_t* blue = green + width;
  for (int i = 0; i < width; ++i) {
    const int screen_x = canvas.x + i;
    if (!OnScreenRange(screen_x)) break;
    PutPixel(int16_t(screen_x), int16_t(screen_y), RgbToColour(red[i], green[i], blue[i]));
  }
}

// Three planes: the bytes fill a line buffer of 3 x BytesPerLine; each time its write index
// comes back to 0 the line is drawn. A run that reaches past the end of the buffer wraps to
// its start, like the write index, so every byte is stored inside the buffer.
void DecodeThreePlanes(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  const int line_bytes = 3 * canvas.bytes_per_line;
  std::vector<uint8_t> line(size_t(line_bytes), 0);
  int column = 0, row = 0, write = 0;
  for (int64_t codes = 0; codes < budget && !canvas.Finished(row); ++codes) {
    const uint8_t t = input.Next();
    if (t < kRunMarker) {
      line[size_t(write)] = t;
      write = (write + 1) % line_bytes;
      ++column;
    } else {
      const uint8_t v = input.Next();
      const int count = t - kRunMarker;
      if (column < canvas.column_limit) {
        for (int k = 0, at = write; k < count; ++k) {
          line[size_t(at)] = v;
          if (++at == line_bytes) at = 0;
        }
      }
      column += count;
      write = (write + count) % line_bytes;
    }
    if (write == 0) {
      DrawPlaneLine(line, canvas, row);
      if (column >= canvas.bytes_per_line) {
        column = 0;
        ++row;
      }
    }
  }
}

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

  ImageFile file(name);
  const uint32_t length = file.Length();
  if (length == 0) return;

  std::array<uint8_t, kPcxHeaderBytes> header_bytes{};
  file.ReadAt(0, header_bytes);
  const PcxHeader header = ParsePcxHeader(header_bytes);
  if (header.Manufacturer != kPcxManufacturer) AbortImageLoad("Unknown type.");
  if (header.BitsPerPixel != 8) AbortImageLoad("Not an 8 bit image.");
  // The colour table is the last 768 bytes, after the header: a shorter file has neither.
  if (length < kPcxHeaderBytes + kPcxColourTableBytes) AbortImageLoad("PCX file too short.");

  PcxCanvas canvas;
  canvas.palette_screen = GetPixelFormat() == 0;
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

  if (header.NPlanes != 1 && header.NPlanes != 3) return;  // a kind that is not drawn
  if (header.BytesPerLine <= 0 || 3 * int(header.BytesPerLine) > kLargestLineBuffer) {
    AbortImageLoad("Bad PCX line length.");
  }

  canvas.x = x;
  canvas.y = y;
  canvas.bytes_per_line = header.BytesPerLine;
  canvas.last_row = std::abs(int(header.Ymin) - int(header.Ymax));
  canvas.column_limit = GetBytesPerLine();
  canvas.row_limit = GetScreenHeight();

  PcxInput input(file);
  input.Start(kPcxHeaderBytes);
  if (header.NPlanes == 1) {
    // Codes between the header and the colour table's marker byte.
    DecodeOnePlane(input, canvas, int64_t(length) - 897);
  } else {
    DecodeThreePlanes(input, canvas, int64_t(length) - 128);
  }
}
