// IMPORT: the PCX reader. Decodes the run-length encoded rows, one plane of palette indices
// or three planes of red, green and blue, and draws each screen row with one scan-line write
// of the pixels that single pixel and line writes would have drawn.
#include "import/pcx_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "draw/scan_line.h"
#include "import/image_file.h"
#include "import/loader.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace {

constexpr uint8_t kPcxManufacturer = 10;
constexpr uint8_t kRunMarker = 0xC0;  // bytes from 0xC0 up start a run of (byte - 0xC0)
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

// The value a pixel store leaves in video memory for a channel colour: the index at 8 bits,
// the packed word at 15 and 16, the colour's bytes at 24 and 32.
uint32_t StoredValue(int32_t colour, int bits_per_pixel) {
  if (bits_per_pixel == 15 || bits_per_pixel == 16) return uint16_t(PackColour(colour));
  return uint32_t(colour);
}

// The pixels of one screen row, gathered in the screen's pixel format and written with one
// scan-line call. The pixels a row draws always run from its column 0 without gaps (a code
// is drawn only while its column is below the limit, and columns only grow), so the row is
// exactly what single pixel and line writes would leave on the screen.
template <int kBytes>
class PcxRow {
 public:
  PcxRow(const PcxCanvas& canvas, int pixels)
      : canvas_(canvas), bytes_(size_t(pixels) * kBytes) {}

  void Put(int column, uint32_t value) {
    std::memcpy(bytes_.data() + size_t(column) * kBytes, &value, kBytes);
  }

  void Fill(int column, int count, uint32_t value) {
    uint8_t* out = bytes_.data() + size_t(column) * kBytes;
    if constexpr (kBytes == 1) {
      std::memset(out, int(value), size_t(count));
    } else {
      for (int i = 0; i < count; ++i) std::memcpy(out + size_t(i) * kBytes, &value, kBytes);
    }
  }

  // Writes the row's first `pixels` pixels at screen row y + row.
  void Draw(int row, int pixels) const {
    const int screen_y = canvas_.y + row;
    if (pixels <= 0 || !OnScreenRange(screen_y)) return;
    // Columns beyond the 16-bit range are never on the screen.
    const int last_x = std::min(canvas_.x + pixels - 1, int(std::numeric_limits<int16_t>::max()));
    if (last_x < canvas_.x) return;
    const size_t count = size_t(last_x - canvas_.x + 1);
    PutScanLine(int16_t(screen_y), int16_t(canvas_.x), int16_t(last_x),
                std::span<const uint8_t>(bytes_).first(count * kBytes));
  }

 private:
  const PcxCanvas& canvas_;
  std::vector<uint8_t> bytes_;
};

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

// One plane: bytes below 0xC0 are single pixels, others start a run of the byte that
// follows. A run that reaches past the end of the line is drawn in full on the current row.
template <int kBytes>
void DecodeOnePlane(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  std::array<uint32_t, 256> stored{};
  const int bits_per_pixel = GetBitsPerPixel();
  for (int i = 0; i < 256; ++i) stored[size_t(i)] = StoredValue(canvas.Colour(uint8_t(i)), bits_per_pixel);

  // A run starts below the end of the line and is at most 63 long.
  PcxRow<kBytes> pixels(canvas, canvas.bytes_per_line + 63);
  int column = 0, row = 0, drawn = 0;  // drawn: the row's pixels so far
  for (int64_t codes = 0; codes < budget && !canvas.Finished(row); ++codes) {
    const uint8_t t = input.Next();
    if (t < kRunMarker) {
      if (column < canvas.column_limit) {
        pixels.Put(column, stored[t]);
        drawn = column + 1;
      }
      ++column;
    } else {
      const uint8_t v = input.Next();
      const int count = t - kRunMarker;
      // A run of count 0 draws nothing (a line from column k to k - 1 would paint two).
      if (count > 0 && column < canvas.column_limit) {
        pixels.Fill(column, count, stored[v]);
        drawn = column + count;
      }
      column += count;
    }
    if (column >= canvas.bytes_per_line) {
      pixels.Draw(row, drawn);
      drawn = 0;
      column = 0;  // what a run carried past the line's end is not carried over
      ++row;
    }
  }
  pixels.Draw(row, drawn);  // the row the decoder stopped in
}

// Three planes: the bytes fill a line buffer of 3 x BytesPerLine; each time its write index
// comes back to 0 the line is drawn, red, green and blue taken from the first, second and
// third BytesPerLine bytes. A run that reaches past the end of the buffer wraps to its
// start, like the write index, so every byte is stored inside the buffer.
template <int kBytes>
void DecodeThreePlanes(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  const int width = canvas.bytes_per_line;
  const int line_bytes = 3 * width;
  const int bits_per_pixel = GetBitsPerPixel();
  std::vector<uint8_t> line(size_t(line_bytes), 0);
  PcxRow<kBytes> pixels(canvas, width);
  int column = 0, row = 0, write = 0;
  for (int64_t codes = 0; codes < budget && !canvas.Finished(row); ++codes) {
    const uint8_t t = input.Next();
    if (t < kRunMarker) {
      line[size_t(write)] = t;
      if (++write == line_bytes) write = 0;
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
      write += count;
      if (write >= line_bytes) write %= line_bytes;
    }
    if (write == 0) {
      const uint8_t* red = line.data();
      const uint8_t* green = red + width;
      const uint8_t* blue = green + width;
      for (int i = 0; i < width; ++i)
        pixels.Put(i, StoredValue(RgbToColour(red[i], green[i], blue[i]), bits_per_pixel));
      pixels.Draw(row, width);
      if (column >= canvas.bytes_per_line) {
        column = 0;
        ++row;
      }
    }
  }
}

template <template <int> class Decode>
void DecodeAtDepth(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
  KeyOff key_off;
  switch ((GetBitsPerPixel() + 7) / 8) {
    case 1: Decode<1>::Run(input, canvas, budget); break;
    case 2: Decode<2>::Run(input, canvas, budget); break;
    case 3: Decode<3>::Run(input, canvas, budget); break;
    default: Decode<4>::Run(input, canvas, budget); break;
  }
}

template <int kBytes>
struct OnePlane {
  static void Run(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
    DecodeOnePlane<kBytes>(input, canvas, budget);
  }
};
template <int kBytes>
struct ThreePlanes {
  static void Run(PcxInput& input, const PcxCanvas& canvas, int64_t budget) {
    DecodeThreePlanes<kBytes>(input, canvas, budget);
  }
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
    DecodeAtDepth<OnePlane>(input, canvas, int64_t(length) - 897);
  } else {
    DecodeAtDepth<ThreePlanes>(input, canvas, int64_t(length) - 128);
  }
}
