// Small BMP, ICO and CUR files built as bytes, for the loader tests and every test that needs a
// picture on drive C:.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "host/headless_frontend.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/program_end.h"

namespace vorn {

namespace bmp_test {

// Little-endian bytes appended field by field.
struct Bytes {
  std::vector<uint8_t> data;
  Bytes& u8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  Bytes& raw(const std::vector<uint8_t>& bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes& fill(size_t count, uint8_t v) {
    data.insert(data.end(), count, v);
    return *this;
  }
  size_t size() const { return data.size(); }
};

struct Rgb {
  uint8_t r, g, b;
};

// A BitmapInfoHeader (40 bytes) followed by biSize - 40 bytes of 0xAB (the rest of a larger
// header: masks, colour space, profile fields). A biSize of 16 to 39 (OS/2 2.x) keeps only
// the header's first biSize bytes.
inline void InfoHeaderBytes(Bytes& out, uint32_t biSize, int32_t width, int32_t height,
                            uint16_t bits, uint32_t compression, uint32_t clr_used) {
  const size_t start = out.size();
  out.u32(biSize)             // biSize
      .u32(uint32_t(width))   // biWidth
      .u32(uint32_t(height))  // biHeight
      .u16(1)                 // biPlanes
      .u16(bits)              // biBitCount
      .u32(compression)       // biCompression
      .u32(0)                 // biSizeImage
      .u32(2835)              // biXPelsPerMeter
      .u32(2835)              // biYPelsPerMeter
      .u32(clr_used)          // biClrUsed
      .u32(0);                // biClrImportant
  if (biSize > 40) out.fill(biSize - 40, 0xAB);
  if (biSize >= 16 && biSize < 40) out.data.resize(start + biSize);
}

inline void PaletteBytes(Bytes& out, const std::vector<Rgb>& palette) {
  for (const Rgb& c : palette) out.u8(c.b).u8(c.g).u8(c.r).u8(0);  // RGBQUAD: B, G, R, reserved
}

struct BitmapParts {
  int32_t width = 0, height = 0;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t biSize = 40;
  uint32_t clr_used = 0;
  std::vector<Rgb> palette;                // written right after the info header
  std::vector<std::vector<uint8_t>> rows;  // file rows, bottom row first, each one stride long
  std::optional<uint32_t> bfOffBits;       // default: right after the palette
};

// A whole bitmap file.
inline std::vector<uint8_t> Bitmap(const BitmapParts& parts) {
  Bytes info;
  InfoHeaderBytes(info, parts.biSize, parts.width, parts.height, parts.bits, parts.compression,
                  parts.clr_used);
  PaletteBytes(info, parts.palette);
  Bytes pixels;
  for (const auto& row : parts.rows) pixels.raw(row);
  const uint32_t off_bits = parts.bfOffBits.value_or(uint32_t(14 + info.size()));
  Bytes file;
  file.u16(0x4D42)                                      // bfType "BM"
      .u32(uint32_t(14 + info.size() + pixels.size()))  // bfSize
      .u16(0)                                           // bfReserved1
      .u16(0)                                           // bfReserved2
      .u32(off_bits);                                   // bfOffBits
  file.raw(info.data);
  // A gap up to bfOffBits is filled; an offset far past the end is left pointing there.
  if (file.size() < off_bits && off_bits - file.size() < (1u << 20))
    file.fill(off_bits - file.size(), 0xCD);
  file.raw(pixels.data);
  return file.data;
}

// A 2x1 24-bit bitmap: red, then blue.
inline std::vector<uint8_t> RedBlueBitmap() {
  BitmapParts parts;
  parts.width = 2;
  parts.height = 1;
  parts.bits = 24;
  parts.rows = {{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}};  // B,G,R red; B,G,R blue; pad
  return Bitmap(parts);
}

// One image of an icon file: info header, palette, colour rows, then `mask_rows` AND-mask rows
// of 0xFF bytes (4 bytes each).
struct IconImage {
  int32_t width = 0, height = 0;  // height of the picture; biHeight holds twice as much
  uint16_t bits = 8;
  std::vector<Rgb> palette;
  std::vector<std::vector<uint8_t>> rows;  // bottom row first
  std::vector<uint8_t> tail;               // bytes after the rows (the AND mask)
};

// An icon (type 1) or cursor (type 2) file with the images in directory order.
inline std::vector<uint8_t> IconFile(uint16_t type, const std::vector<IconImage>& images) {
  std::vector<Bytes> bodies;
  for (const IconImage& image : images) {
    Bytes body;
    InfoHeaderBytes(body, 40, image.width, 2 * image.height, image.bits, 0, 0);
    PaletteBytes(body, image.palette);
    for (const auto& row : image.rows) body.raw(row);
    body.raw(image.tail);
    bodies.push_back(body);
  }
  Bytes file;
  file.u16(0)                         // idReserved
      .u16(type)                      // idType
      .u16(uint16_t(images.size()));  // idCount
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    file.u8(uint8_t(images[i].width))     // bWidth
        .u8(uint8_t(images[i].height))    // bHeight
        .u8(0)                            // bColorCount
        .u8(0)                            // bReserved
        .u16(1)                           // wPlanes
        .u16(images[i].bits)              // wBitCount
        .u32(uint32_t(bodies[i].size()))  // dwBytesInRes
        .u32(offset);                     // dwImageOffset
    offset += uint32_t(bodies[i].size());
  }
  for (const Bytes& body : bodies) file.raw(body.data);
  return file.data;
}

// The outcome of a call that may end the program.
inline std::optional<int> EndStatus(const std::function<void()>& call) {
  try {
    call();
  } catch (const pc::ProgramEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

// Types a key the first time the program waits for one: the failure's key wait ends there,
// and the frontend keeps the frame that was on show.
inline void TypeKeyAtFirstWait(host::HeadlessFrontend& frontend) {
  frontend.Script([&frontend] { frontend.Type(pc::CharKey(' ')); });
}

}  // namespace bmp_test

}  // namespace vorn
