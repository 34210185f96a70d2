// PNG encoding: the colour type chosen by the picture, the rows filtered and deflated. See
// png_encoding.h.
#include "host/png_encoding.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vorn::host {
namespace {

// The compression effort, 1 to 12 in libdeflate's scale: 9 for palette rows (a byte a pixel
// at most, where more effort costs little), 6 for RGB rows.
constexpr int kPaletteLevel = 9;
constexpr int kRgbLevel = 6;

// A picture's colours, when it has 256 or fewer: the table in order of first use, and each
// pixel's index into it.
struct Palette {
  std::vector<uint32_t> colours;
  std::vector<uint8_t> indices;
};

// The palette of the pixels, or false when they have more than 256 colours. An open-addressed
// table of 512 slots finds each colour; a run of one colour costs a comparison a pixel.
bool FindPalette(std::span<const uint32_t> xrgb, Palette& palette) {
  constexpr uint32_t kSlots = 512;
  constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no 0x00RRGGBB pixel has a top byte
  std::array<uint32_t, kSlots> keys;
  std::array<uint8_t, kSlots> values{};
  keys.fill(kEmpty);
  palette.colours.clear();
  palette.indices.resize(xrgb.size());
  uint32_t last = kEmpty;
  uint8_t last_index = 0;
  for (size_t i = 0; i < xrgb.size(); ++i) {
    const uint32_t colour = xrgb[i] & 0xFFFFFF;
    if (colour != last) {
      uint32_t slot = (colour * 2654435761u) >> 23;  // 9 bits
      while (keys[slot] != colour && keys[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
      if (keys[slot] == kEmpty) {
        if (palette.colours.size() == 256) return false;
        keys[slot] = colour;
        values[slot] = uint8_t(palette.colours.size());
        palette.colours.push_back(colour);
      }
      last = colour;
      last_index = values[slot];
    }
    palette.indices[i] = last_index;
  }
  return true;
}

// Chunks appended to the file: length, type, data, CRC of type and data.
class ChunkWriter {
 public:
  explicit ChunkWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Chunk(const char (&type)[5], std::span<const uint8_t> data) {
    Be32(uint32_t(data.size()));
    const size_t start = out_.size();
    out_.insert(out_.end(), type, type + 4);
    out_.insert(out_.end(), data.begin(), data.end());
    Be32(libdeflate_crc32(0, out_.data() + start, out_.size() - start));
  }

 private:
  void Be32(uint32_t v) {
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out_.insert(out_.end(), bytes, bytes + 4);
  }
  std::vector<uint8_t>& out_;
};

// Palette rows: each a filter byte of 0 (none: the filters rarely help indices) and the
// indices packed `bits` to a byte, the leftmost pixel in the high bits. Grey rows have the
// grey levels in place of the indices.
std::vector<uint8_t> PackedRows(const std::vector<uint8_t>& indices, int width, int height,
                                int bits) {
  const size_t row_bytes = (size_t(width) * size_t(bits) + 7) / 8;
  std::vector<uint8_t> rows((row_bytes + 1) * size_t(height), 0);
  const int per_byte = 8 / bits;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = rows.data() + size_t(y) * (row_bytes + 1) + 1;
    const uint8_t* in = indices.data() + size_t(y) * size_t(width);
    if (bits == 8) {
      std::memcpy(out, in, size_t(width));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const int shift = 8 - bits * (x % per_byte + 1);
      out[x / per_byte] |= uint8_t(in[x] << shift);
    }
  }
  return rows;
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// RGB rows, each filtered by the filter whose bytes, taken as signed, add up to the least:
// the choice libpng's adaptive filtering makes, which suits photographs and gradients.
std::vector<uint8_t> FilteredRgbRows(std::span<const uint32_t> xrgb, int width, int height) {
  const size_t row_bytes = size_t(width) * 3;
  std::vector<uint8_t> rows((row_bytes + 1) * size_t(height));
  std::vector<uint8_t> previous(row_bytes, 0), current(row_bytes);
  std::array<std::vector<uint8_t>, 5> trial;
  for (auto& t : trial) t.resize(row_bytes);
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = xrgb.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      current[size_t(x) * 3 + 0] = uint8_t(in[x] >> 16);
      current[size_t(x) * 3 + 1] = uint8_t(in[x] >> 8);
      current[size_t(x) * 3 + 2] = uint8_t(in[x]);
    }
    std::array<uint64_t, 5> cost{};
    for (size_t i = 0; i < row_bytes; ++i) {
      const int raw = current[i], up = previous[i];
      const int left = i >= 3 ? current[i - 3] : 0, up_left = i >= 3 ? previous[i - 3] : 0;
      const uint8_t values[5] = {uint8_t(raw), uint8_t(raw - left), uint8_t(raw - up),
                                 uint8_t(raw - ((left + up) >> 1)),
                                 uint8_t(raw - Paeth(left, up, up_left))};
      for (size_t f = 0; f < 5; ++f) {
        trial[f][i] = values[f];
        cost[f] += uint64_t(std::abs(int(int8_t(values[f]))));
      }
    }
    const size_t best = size_t(std::min_element(cost.begin(), cost.end()) - cost.begin());
    uint8_t* out = rows.data() + size_t(y) * (row_bytes + 1);
    out[0] = uint8_t(best);
    std::memcpy(out + 1, trial[best].data(), row_bytes);
    std::swap(previous, current);
  }
  return rows;
}

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The zlib stream of `rows` at `level`, or empty when no memory can be had.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& rows, int level) {
  const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
      libdeflate_alloc_compressor(level));
  if (!compressor) return {};
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
  const size_t size =
      libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), out.data(), out.size());
  out.resize(size);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(std::span<const uint32_t> xrgb, int width, int height,
                               std::span<const PngText> texts) {
  if (width <= 0 || height <= 0 || xrgb.size() < size_t(width) * size_t(height)) return {};
  xrgb = xrgb.first(size_t(width) * size_t(height));

  Palette palette;
  const bool indexed = FindPalette(xrgb, palette);
  uint8_t colour_type = 2, bits = 8;  // RGB
  std::vector<uint8_t> rows;
  if (indexed) {
    const size_t count = palette.colours.size();
    const bool grey = std::all_of(palette.colours.begin(), palette.colours.end(), [](uint32_t c) {
      return (c >> 16 & 0xFF) == (c & 0xFF) && (c >> 8 & 0xFF) == (c & 0xFF);
    });
    bits = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
    if (grey && bits == 8) {
      colour_type = 0;
      for (uint8_t& index : palette.indices) index = uint8_t(palette.colours[index]);
    } else {
      colour_type = 3;
    }
    rows = PackedRows(palette.indices, width, height, bits);
  } else {
    rows = FilteredRgbRows(xrgb, width, height);
  }
  const std::vector<uint8_t> compressed = Deflate(rows, indexed ? kPaletteLevel : kRgbLevel);
  if (compressed.empty()) return {};

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.reserve(compressed.size() + 1024);
  ChunkWriter chunks(file);
  const uint8_t header[13] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8),
                              uint8_t(width), uint8_t(height >> 24), uint8_t(height >> 16),
                              uint8_t(height >> 8), uint8_t(height), bits, colour_type,
                              0, 0, 0};  // deflate, adaptive filters, no interlace
  chunks.Chunk("IHDR", header);
  if (colour_type == 3) {
    std::vector<uint8_t> table;
    for (uint32_t c : palette.colours) {
      table.insert(table.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    chunks.Chunk("PLTE", table);
  }
  for (const PngText& text : texts) {
    std::vector<uint8_t> data(text.keyword.begin(), text.keyword.end());
    data.push_back(0);
    data.insert(data.end(), text.text.begin(), text.text.end());
    chunks.Chunk("tEXt", data);
  }
  chunks.Chunk("IDAT", compressed);
  chunks.Chunk("IEND", {});
  return file;
}

}  // namespace vorn::host
