// Scan lines to and from the screen, and the row converters of the image readers.
//
// A scan line is a run of pixel values of the current mode, leftmost first. The buffers
// come with their sizes: a run that needs more bytes than its buffer holds moves nothing,
// and so does a conversion whose count needs more than the source, the destination or the
// colour table holds.
#include "draw/scan_line.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "draw/pixel_runs.h"
#include "platform/memory_moves.h"
#include "video/frame_access.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

// Bytes a converter writes per pixel in the current depth; 0 where it writes nothing.
unsigned ConvertedPixelBytes() {
  switch (Screen.ModeInfo.BitsPerPixel()) {
    case 32: return 4;
    case 24: return 3;
    case 16:
    case 15: return 2;
    default: return 0;
  }
}

inline void PutWord(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Pixel i of a 4-bit row: the high nibble of byte i / 2 for even i, the low one for odd i.
inline uint8_t Nibble(const uint8_t* row, size_t i) {
  const uint8_t v = row[i / 2];
  return (i & 1) ? uint8_t(v & 0x0F) : uint8_t(v >> 4);
}

// Writes the table entry of each pixel's index in the width of the depth: all four bytes,
// the low three, or the low two.
template <unsigned kBytes, typename IndexOf>
void WriteEntries(const uint32_t* table, uint8_t* out, size_t count, IndexOf index_of) {
  for (size_t i = 0; i < count; ++i, out += kBytes) {
    const uint32_t v = table[index_of(i)];
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    if constexpr (kBytes >= 3) out[2] = uint8_t(v >> 16);
    if constexpr (kBytes >= 4) out[3] = uint8_t(v >> 24);
  }
}

template <typename IndexOf>
void WriteEntries(unsigned bytes, const uint32_t* table, uint8_t* out, size_t count,
                  IndexOf index_of) {
  switch (bytes) {
    case 4: WriteEntries<4>(table, out, count, index_of); break;
    case 3: WriteEntries<3>(table, out, count, index_of); break;
    case 2: WriteEntries<2>(table, out, count, index_of); break;
    default: break;
  }
}

// `count` 24-bit (blue, green, red) pixels as pixel values of the current direct-colour depth.
void Convert24(uint8_t* out, const uint8_t* in, size_t count) {
  switch (Screen.ModeInfo.BitsPerPixel()) {
    case 32:
      pc::CopyTriplesToWords(out, in, count);
      break;
    case 24:
      pc::CopyBytes(out, in, count * 3);
      break;
    case 16:
      for (size_t i = 0; i < count; ++i, in += 3, out += 2) {
        PutWord(out, uint32_t(in[2] >> 3) << 11 | uint32_t(in[1] >> 2) << 5 | (in[0] >> 3));
      }
      break;
    case 15:
      for (size_t i = 0; i < count; ++i, in += 3, out += 2) {
        PutWord(out, uint32_t(in[2] >> 3) << 10 | uint32_t(in[1] >> 3) << 5 | (in[0] >> 3));
      }
      break;
    default:
      break;
  }
}

// Every index of the row names an entry of the table.
bool IndicesInTable(std::span<const uint8_t> indices, size_t table_size) {
  if (table_size >= 256) return true;
  return std::all_of(indices.begin(), indices.end(),
                     [&](uint8_t v) { return v < table_size; });
}

// A run from x1 to x2 on row y, in either order, clipped to the clip rectangle: its first
// column, its pixels and how many pixels of the source it skips on the left. None when the
// source holds fewer than the whole run's pixels of `source_pixel_bytes` bytes, or nothing is
// left of the run.
struct ClippedRun {
  int left;
  size_t pixels, skipped;
};

std::optional<ClippedRun> ClipRun(int16_t y, int16_t x1, int16_t x2, unsigned source_pixel_bytes,
                                  size_t source_bytes) {
  int a = std::min(x1, x2);
  int b = std::max(x1, x2);
  if (uint64_t(b - a + 1) * source_pixel_bytes > source_bytes) return std::nullopt;
  size_t skipped = 0;
  if (b >= Screen.ClipRight) b = Screen.ClipRight - 1;
  if (a < Screen.ClipLeft) {
    skipped = size_t(Screen.ClipLeft - a);
    a = Screen.ClipLeft;
  }
  if (b < Screen.ClipLeft || a >= Screen.ClipRight || y < Screen.ClipTop ||
      y >= Screen.ClipBottom) {
    return std::nullopt;
  }
  return ClippedRun{a, size_t(b - a + 1), skipped};
}

}  // namespace

void PutScanLine(int16_t y, int16_t x1, int16_t x2, std::span<const uint8_t> source) {
  const unsigned bpp = Screen.BytesPerPixel;
  const std::optional<ClippedRun> run = ClipRun(y, x1, x2, bpp, source.size());
  if (!run) return;
  const size_t n = run->pixels, skipped = run->skipped;
  const int a = run->left;
  const size_t bytes = n * bpp;
  const uint8_t* first = source.data() + skipped * bpp;
  const uint32_t linear = LinearAddress(int16_t(a), y);
  const uint64_t key = draw_runs::CurrentKey();
  // A run that ends exactly at the window's end goes the pixel way, which in 32 bits writes
  // its fourth bytes as 0; at the other depths that way is the same one copy (StoreBytes).
  if (key == draw_runs::kNoKey && draw_runs::EndsInsideWindow(linear, bytes)) {
    // The fourth bytes of 32-bit pixels go along as they are.
    pc::CopyBytes(WindowAt(linear), first, bytes);
    return;
  }
  // Pixel by pixel: the key is compared and, in 32 bits, the fourth byte ignored and
  // written as 0.
  draw_runs::StoreKeyedPixels(linear, first, n, bpp, key, /*zero_fourth_byte=*/bpp == 4);
}

void GetScanLine(int16_t y, int16_t x1, int16_t x2, std::span<uint8_t> destination) {
  int a = std::min(x1, x2);
  int b = std::max(x1, x2);
  const unsigned bpp = Screen.BytesPerPixel;
  if (uint64_t(b - a + 1) * bpp > destination.size()) return;

  const int width = Screen.ModeInfo.XResolution();
  const int height = Screen.ModeInfo.YResolution();
  size_t skipped = 0;
  if (b >= width) b = width - 1;
  if (a < 0) {
    skipped = size_t(-a);
    a = 0;
  }
  if (b < 0 || a >= width || y < 0 || y >= height) return;

  const size_t n = size_t(b - a + 1);
  LoadBytes(LinearAddress(int16_t(a), y), destination.data() + skipped * bpp, n * bpp);
}

void ConvertRow24(std::span<uint8_t> destination, std::span<const uint8_t> source,
                  int16_t count) {
  if (count <= 0) return;
  const size_t n = size_t(count);
  const unsigned out_bytes = ConvertedPixelBytes();
  if (out_bytes == 0 || n * 3 > source.size() || n * out_bytes > destination.size()) return;
  Convert24(destination.data(), source.data(), n);
}

namespace {

// `n` 24-bit pixels converted into the screen from `linear` on, with no key: straight into the
// window a block at a time; a 24-bit pixel that straddles a block end is converted on its own
// and its bytes split across the two blocks.
void StoreConverted24(uint32_t linear, const uint8_t* in, size_t n, unsigned bpp) {
  while (n > 0) {
    const size_t fit = std::min<size_t>(n, (0x10000u - (linear & 0xFFFFu)) / bpp);
    if (fit > 0) {
      Convert24(WindowAt(linear), in, fit);
      linear += uint32_t(fit * bpp);
      in += fit * 3;
      n -= fit;
    }
    if (n > 0 && (linear & 0xFFFFu) + bpp > 0x10000u) {
      uint8_t pixel[4];
      Convert24(pixel, in, 1);
      StoreBytes(linear, pixel, bpp);
      linear += bpp;
      in += 3;
      --n;
    }
  }
}

// A run of `n` pixels converted a piece at a time by convert(out, first, count), pixels
// first ... first + count - 1 of the run, then stored pixel by pixel as PutScanLine stores a
// run it cannot copy whole into the window.
template <typename Convert>
void StoreConvertedPieces(uint32_t linear, size_t n, unsigned bpp, uint64_t key,
                          Convert convert) {
  constexpr size_t kPiece = 256;
  uint8_t converted[kPiece * 4];
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(n - done, kPiece);
    convert(converted, done, count);
    draw_runs::StoreKeyedPixels(linear, converted, count, bpp, key, /*zero_fourth_byte=*/bpp == 4);
    linear += uint32_t(count * bpp);
    done += count;
  }
}

// A keyed run of 24-bit pixels.
[[gnu::noinline]] void PutKeyedRun24(uint32_t linear, const uint8_t* in, size_t n, unsigned bpp,
                                     uint64_t key) {
  StoreConvertedPieces(linear, n, bpp, key, [in](uint8_t* out, size_t first, size_t count) {
    Convert24(out, in + first * 3, count);
  });
}

// One clipped run of 24-bit pixels at `linear`: converted in place when there is no key and
// it lies in the window, up to its last byte. The conversion stores exactly the run's bytes,
// in 32 bits with fourth bytes of 0 as the pixel way writes them, so a run that ends exactly
// at the window's end is converted in place too.
inline void PutRun24(uint32_t linear, const uint8_t* in, size_t n, unsigned bpp, uint64_t key) {
  if (key != draw_runs::kNoKey) return PutKeyedRun24(linear, in, n, bpp, key);
  if (draw_runs::LiesInWindow(linear, n * bpp)) return Convert24(WindowAt(linear), in, n);
  StoreConverted24(linear, in, n, bpp);
}

}  // namespace

void PutScanLine24(int16_t y, int16_t x1, int16_t x2, std::span<const uint8_t> source) {
  const unsigned bpp = ConvertedPixelBytes();
  if (bpp == 0) return;
  const std::optional<ClippedRun> run = ClipRun(y, x1, x2, 3, source.size());
  if (!run) return;
  PutRun24(LinearAddress(int16_t(run->left), y), source.data() + run->skipped * 3, run->pixels,
           bpp, draw_runs::CurrentKey());
}

// Whether the processor takes prefetch hints. WebAssembly has none: its build drops each hint
// but keeps the loop that asks for a row's lines, an empty loop 30 steps a row.
#if defined(__wasm__)
constexpr bool kPrefetchHints = false;
#else
constexpr bool kPrefetchHints = true;
#endif

void PutScanLines24(int16_t y, int16_t x1, int16_t x2, std::span<const uint8_t> rows,
                    size_t stride, int32_t count) {
  constexpr size_t kPrefetchedRowsFrom = size_t(1) << 20;
  const unsigned bpp = ConvertedPixelBytes();
  if (bpp == 0 || count <= 0 || stride == 0 || rows.size() / stride < size_t(count)) return;
  // The columns are the same on every row: clipped once, on a row inside the clip rectangle.
  const std::optional<ClippedRun> run = ClipRun(Screen.ClipTop, x1, x2, 3, stride);
  if (!run) return;
  const uint64_t key = draw_runs::CurrentKey();
  const uint8_t* last = rows.data() + size_t(count - 1) * stride + run->skipped * 3;
  // The rows go down through the buffer, against the way the processor's own prefetch runs
  // ahead: once they outgrow a level 2 cache of 1 MB, the next row's bytes are asked for while
  // this one is drawn. The hints take a load slot per line, and what they gain depends on how
  // busy the caches are. By turns against the bare conversion, in nine rounds of the builds
  // with and without them, LoadImage at 1024x768 (2.4 MB of rows) went from 1.11-1.21 to
  // 1.04-1.17 with them, and at 2048x1536 (9.4 MB) they save a quarter. At 640x480 (0.9 MB)
  // they took it from 1.17-1.20 to 1.09-1.15 in six rounds and from 1.14-1.17 to 1.19-1.25 in
  // the next three, so rows that fit in the cache go without.
  const bool prefetch = kPrefetchHints && size_t(count) * stride > kPrefetchedRowsFrom;
  const size_t bytes = run->pixels * bpp;
  // Unkeyed rows that lie in the block the window shows, up to its last byte, are converted
  // straight into it (as PutRun24 converts them): the window is positioned once for all the
  // rows of a block. Any other row takes the run's own path, which may move the window.
  constexpr uint32_t kNoBlock = ~0u;
  uint32_t block = kNoBlock;
  uint8_t* window = nullptr;
  for (int32_t k = 0; k < count; ++k) {
    const int16_t row_y = int16_t(y + k);
    if (row_y < Screen.ClipTop || row_y >= Screen.ClipBottom) continue;
    const uint8_t* in = last - size_t(k) * stride;
    if (prefetch && k + 1 < count) {
      for (size_t at = 0; at < run->pixels * 3; at += 64) __builtin_prefetch(in - stride + at);
    }
    const uint32_t linear = LinearAddress(int16_t(run->left), row_y);
    if (key == draw_runs::kNoKey && draw_runs::LiesInWindow(linear, bytes)) {
      if (linear >> 16 != block) {
        block = linear >> 16;
        window = WindowAt(linear) - (linear & 0xFFFFu);
      }
      uint8_t* const out = window + (linear & 0xFFFFu);
      if (bpp != 4 || prefetch) {
        Convert24(out, in, run->pixels);
        continue;
      }
      // On a 32-bit screen, this row and the ones after it that end inside the same block go
      // in one call: the rows of the run, inside the clip rectangle, before the row number
      // wraps (where the next row's address would jump) and before a row passes the block's
      // end. Rows r lie pitch x r bytes apart until then: row r fits while r x pitch is at
      // most the room this row leaves, which is 0 for a row that ends at the block's end.
      const uint32_t pitch = Screen.ModeInfo.BytesPerScanLine();
      const uint16_t screen_row = uint16_t(uint16_t(row_y) + Screen.OriginY);
      int32_t together = std::min({count - k, Screen.ClipBottom - row_y, 0x10000 - screen_row});
      if (pitch == 0) {
        together = 1;
      } else {
        const uint32_t room = 0x10000u - (linear & 0xFFFFu) - uint32_t(bytes);
        together = std::min(together, int32_t(room / pitch + 1));
      }
      pc::CopyTriplesToWordRows(out, std::ptrdiff_t(pitch), in, -std::ptrdiff_t(stride),
                                run->pixels, size_t(together));
      k += together - 1;
    } else {
      PutRun24(linear, in, run->pixels, bpp, key);
      block = kNoBlock;
    }
  }
}

namespace {

// `n` indices, all inside the table, as its entries in `out_bytes` bytes each.
void Convert8(uint8_t* out, const uint8_t* in, size_t n, std::span<const uint32_t> table,
              unsigned out_bytes) {
  // A full table's words are the pixel values of 32 bits as they lie in memory: the widest
  // lanes look them up.
  if (out_bytes == 4 && table.size() >= 256 && std::endian::native == std::endian::little) {
    return pc::CopyIndicesToWords(out, in, n, table.data());
  }
  WriteEntries(out_bytes, table.data(), out, n, [in](size_t i) { return in[i]; });
}

// Whether no entry of the table has a fourth byte, so that its 32-bit pixels hold a fourth
// byte of 0 whichever way they are stored.
bool NoFourthBytes(std::span<const uint32_t> table) {
  uint32_t any = 0;
  for (const uint32_t v : table) any |= v;
  return (any >> 24) == 0;
}

}  // namespace

void ConvertRow8(std::span<const uint32_t> table, std::span<uint8_t> destination,
                 std::span<const uint8_t> source, int16_t count) {
  if (count <= 0) return;
  const size_t n = size_t(count);
  const unsigned out_bytes = ConvertedPixelBytes();
  if (out_bytes == 0 || n > source.size() || n * out_bytes > destination.size()) return;
  if (!IndicesInTable(source.first(n), table.size())) return;
  Convert8(destination.data(), source.data(), n, table, out_bytes);
}

void PutScanLine8(int16_t y, int16_t x1, int16_t x2, std::span<const uint32_t> table,
                  std::span<const uint8_t> indices) {
  const unsigned bpp = ConvertedPixelBytes();
  if (bpp == 0) return;
  const std::optional<ClippedRun> run = ClipRun(y, x1, x2, 1, indices.size());
  if (!run) return;
  const uint8_t* in = indices.data() + run->skipped;
  if (!IndicesInTable(std::span(in, run->pixels), table.size())) return;
  const uint32_t linear = LinearAddress(int16_t(run->left), y);
  const uint64_t key = draw_runs::CurrentKey();
  const size_t bytes = run->pixels * bpp;
  // Converted straight into the window when there is no key and the run ends before the
  // window's end, or exactly at it where the pixel way stores the same bytes: the conversion
  // stores exactly the run's bytes, and only in 32 bits does the pixel way differ, writing
  // the fourth bytes as 0 (which a table with no fourth bytes gives as well).
  if (key == draw_runs::kNoKey &&
      (draw_runs::EndsInsideWindow(linear, bytes) ||
       (draw_runs::LiesInWindow(linear, bytes) && (bpp != 4 || NoFourthBytes(table))))) {
    return Convert8(WindowAt(linear), in, run->pixels, table, bpp);
  }
  StoreConvertedPieces(linear, run->pixels, bpp, key,
                       [in, table, bpp](uint8_t* out, size_t first, size_t count) {
                         Convert8(out, in + first, count, table, bpp);
                       });
}

void ConvertRow4(std::span<const uint32_t> table, std::span<uint8_t> destination,
                 std::span<const uint8_t> source, int16_t count) {
  if (count <= 0) return;
  const size_t n = size_t(count);
  const bool palette_mode = Screen.ModeInfo.BitsPerPixel() == 8;
  const unsigned out_bytes = palette_mode ? 1 : ConvertedPixelBytes();
  // An odd count ends in the high nibble of one more byte.
  const size_t in_bytes = (n + 1) / 2;
  if (out_bytes == 0 || in_bytes > source.size() || n * out_bytes > destination.size()) return;

  const uint8_t* in = source.data();
  uint8_t* out = destination.data();
  if (palette_mode) {
    // A 16-colour row on a palette screen uses palette entries 0 ... 15 directly.
    for (size_t i = 0; i < n; ++i) out[i] = Nibble(in, i);
    return;
  }
  if (table.size() < 16) {
    for (size_t i = 0; i < n; ++i) {
      if (Nibble(in, i) >= table.size()) return;
    }
  }
  WriteEntries(out_bytes, table.data(), out, n, [in](size_t i) { return Nibble(in, i); });
}

uint16_t RotateWord(uint16_t value, int16_t n) {
  const unsigned r = unsigned(n) & 15u;
  return uint16_t(value << r | value >> ((16u - r) & 15u));
}

void ColourToRgb(int32_t colour, int16_t& red, int16_t& green, int16_t& blue) {
  const uint32_t c = uint32_t(colour);
  uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
  switch (Screen.ModeInfo.BitsPerPixel()) {
    case 15:
      r = uint8_t(r << 3);
      g = uint8_t(g << 3);
      b = uint8_t(b << 3);
      break;
    case 16:
      r = uint8_t(r << 3);
      g = uint8_t(g << 2);
      b = uint8_t(b << 3);
      break;
    default:
      break;
  }
  red = r;
  green = g;
  blue = b;
}

}  // namespace vorn
