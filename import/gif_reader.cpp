// IMPORT: the GIF reader. Walks the blocks of the file, keeps the effect of the Graphic
// Control Extension (the transparent key) and decodes the LZW data of an image row by row:
// each finished row goes to the screen with one row conversion and one scan-line write.
#include "import/gif_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "draw/scan_line.h"
#include "draw/shapes.h"
#include "import/gif_lzw.h"
#include "import/image_file.h"
#include "import/load_reason.h"
#include "import/loader.h"
#include "platform/bios.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;

constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;

constexpr int kInt16Min = std::numeric_limits<int16_t>::min();
constexpr int kInt16Max = std::numeric_limits<int16_t>::max();

// The files that GifOpen has opened, by file number, until GifClose.
std::map<int16_t, std::unique_ptr<ImageFile>>& OpenGifFiles() {
  static std::map<int16_t, std::unique_ptr<ImageFile>> files;
  return files;
}

ImageFile* GifFile(const GifReader& reader) {
  auto& files = OpenGifFiles();
  const auto found = files.find(reader.File);
  return found == files.end() ? nullptr : found->second.get();
}

// The file from a position on, through a buffer filled by block reads. Every read that
// reaches past the end of the file ends the program with a block error naming the position.
class GifInput final : public GifDataSource {
 public:
  GifInput(ImageFile& file, uint32_t offset) : file_(file), offset_(offset) {}

  // Position of the next unread byte, counting from 1.
  int32_t Position() const { return int32_t(offset_ + 1); }
  bool AtEnd() const { return offset_ >= file_.Length(); }

  uint8_t Byte() {
    if (at_ == filled_) Fill();
    ++offset_;
    return buffer_[at_++];
  }

  uint16_t Word() {
    const uint16_t low = Byte();
    return uint16_t(low | Byte() << 8);
  }

  void Bytes(std::span<uint8_t> out) {
    while (!out.empty()) {
      if (at_ == filled_) Fill();
      const size_t count = std::min(out.size(), filled_ - at_);
      std::copy_n(buffer_.begin() + long(at_), count, out.begin());
      at_ += count;
      offset_ += uint32_t(count);
      out = out.subspan(count);
    }
  }

  void Skip(size_t count) {
    while (count > 0) {
      if (at_ == filled_) Fill();
      const size_t step = std::min(count, filled_ - at_);
      at_ += step;
      offset_ += uint32_t(step);
      count -= step;
    }
  }

  // Data sub-blocks for the LZW decoder: a size byte and that many bytes; size 0 ends them.
  size_t NextDataBlock(std::span<uint8_t, 255> block) override {
    const uint8_t size = Byte();
    Bytes(block.first(size));
    return size;
  }

 private:
  void Fill() {
    if (AtEnd()) {
      AbortImageLoad(
          "GIF Decode Error: Unexpected end of file pos: " + std::to_string(Position()),
          file_.Length() == 0 ? "the file is empty"
                              : "the file is cut short: it ends inside a block, after " +
                                    std::to_string(file_.Length()) + " bytes");
    }
    filled_ = file_.ReadAt(offset_, buffer_);
    at_ = 0;
  }

  ImageFile& file_;
  uint32_t offset_;  // file offset of the next unread byte
  std::array<uint8_t, 16384> buffer_{};
  size_t filled_ = 0, at_ = 0;
};

std::string UpperHex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

bool PaletteScreen() { return GetPixelFormat() == 0; }

// The 256 pixel values of a colour table of `count` entries; entries past it are 0.
std::array<uint32_t, 256> PixelTable(std::span<const uint8_t> rgb, int count) {
  std::array<uint32_t, 256> table{};
  for (int i = 0; i < std::min(count, 256); ++i) {
    table[size_t(i)] = uint32_t(RgbToPixel(rgb[3 * size_t(i)], rgb[3 * size_t(i) + 1],
                                           rgb[3 * size_t(i) + 2]));
  }
  return table;
}

// What one GifNextImage call knows besides the record.
struct GifCall {
  int x = 0, y = 0;
  std::array<uint32_t, 256> global_pixels{};
  bool transparent = false;  // the last Graphic Control Extension of this call set a key
  uint8_t transparent_index = 0;
};

void HandleExtension(GifInput& input, uint8_t label, GifCall& call) {
  if (label == kGraphicControlLabel) {
    input.Byte();  // Block Size
    const uint8_t packed = input.Byte();
    call.transparent = (packed & 1) != 0;
    input.Word();  // Delay Time
    const uint8_t index = input.Byte();
    if (call.transparent) {
      call.transparent_index = index;
      SetTransparentColour(PaletteScreen() ? index
                                           : PixelToColour(int32_t(call.global_pixels[index])));
    } else {
      SetTransparentColour(-1);
    }
    input.Byte();  // Block Terminator, not compared
    return;
  }
  for (uint8_t size = input.Byte(); size != 0; size = input.Byte()) input.Skip(size);
}

// Finished rows to the screen: the index row as it is on an 8-bit screen, converted through
// the colour table on a direct-colour screen.
//
// Transparency goes by index. On an 8-bit screen the key is the transparent index itself. On
// a direct-colour screen the key is a colour, which opaque entries often share with the
// transparent one (encoders write duplicate black entries), so there the key is off while the
// image's rows are drawn, and each row goes out in runs between its transparent pixels.
class GifRowWriter final : public GifRowSink {
 public:
  GifRowWriter(const GifCall& call, const std::array<uint32_t, 256>& pixels, int left, int width)
      : pixels_(pixels), palette_(PaletteScreen()), width_(width) {
    x1_ = call.x + left;
    y_ = call.y;
    by_index_ = !palette_ && call.transparent;
    transparent_index_ = call.transparent_index;
    saved_key_ = Screen.TransparentColour;
    if (by_index_) Screen.TransparentColour = -1;
  }
  ~GifRowWriter() override { Screen.TransparentColour = saved_key_; }
  GifRowWriter(const GifRowWriter&) = delete;
  GifRowWriter& operator=(const GifRowWriter&) = delete;

  void PutRow(std::span<const uint8_t> indices, int row) override {
    const int screen_y = y_ + row;
    if (screen_y < kInt16Min || screen_y > kInt16Max) return;
    // Cut the run to the 16-bit range of screen columns (no screen reaches beyond it).
    int first = x1_, last = x1_ + width_ - 1, skip = 0;
    if (first < kInt16Min) {
      skip = kInt16Min - first;
      first = kInt16Min;
    }
    last = std::min(last, kInt16Max);
    if (first > last) return;
    const size_t count = size_t(last - first + 1);
    const std::span<const uint8_t> shown_indices = indices.subspan(size_t(skip), count);
    if (palette_) {
      PutScanLine(int16_t(screen_y), int16_t(first), int16_t(last), shown_indices);
      return;
    }
    if (!by_index_) {
      PutScanLine8(int16_t(screen_y), int16_t(first), int16_t(last), pixels_, shown_indices);
      return;
    }
    // The runs of opaque pixels, each found by looking for the next transparent one.
    const uint8_t* const shown = shown_indices.data();
    for (size_t at = 0; at < count;) {
      while (at < count && shown[at] == transparent_index_) ++at;
      if (at == count) break;
      const void* next = std::memchr(shown + at, transparent_index_, count - at);
      const size_t end = next == nullptr ? count : size_t(static_cast<const uint8_t*>(next) - shown);
      PutScanLine8(int16_t(screen_y), int16_t(first + int(at)), int16_t(first + int(end) - 1),
                   pixels_, shown_indices.subspan(at, end - at));
      at = end;
    }
  }

 private:
  const std::array<uint32_t, 256>& pixels_;
  bool palette_;
  int width_;
  int x1_ = 0, y_ = 0;
  bool by_index_ = false;  // rows drawn in runs between transparent pixels, the key off
  uint8_t transparent_index_ = 0;
  int32_t saved_key_ = -1;
};

// Skips the data sub-blocks of an image that is not drawn.
void SkipDataBlocks(GifInput& input) {
  for (uint8_t size = input.Byte(); size != 0; size = input.Byte()) input.Skip(size);
}

void FinishImage(GifInput& input, GifReader& reader) {
  reader.ResumePosition = input.Position();
  SetTransparentColour(-1);
}

// The Image Descriptor and what follows it, up to the byte after the image data.
void DecodeImage(GifInput& input, GifReader& reader, GifCall& call) {
  const int left = input.Word(), top = input.Word();
  const int width = input.Word(), height = input.Word();
  const uint8_t packed = input.Byte();
  const bool local = (packed & 0x80) != 0, interlaced = (packed & 0x40) != 0;

  std::array<uint32_t, 256> local_pixels{};
  if (local) {
    const int count = 1 << ((packed & 7) + 1);
    std::array<uint8_t, 768> rgb{};
    input.Bytes(std::span(rgb).first(3 * size_t(count)));
    local_pixels = PixelTable(rgb, count);
    if (call.transparent && !PaletteScreen()) {
      SetTransparentColour(PixelToColour(int32_t(local_pixels[call.transparent_index])));
    }
  }

  const uint8_t minimum_code_size = input.Byte();
  // The index row holds 2 x (bytes per scan line + 3) pixels; wider images, images without
  // columns and code sizes beyond the 4096-entry tables are not drawn.
  const int row_room = std::min(2 * (int(GetBytesPerLine()) + 3), kInt16Max);
  if (width == 0 || width > row_room || minimum_code_size > kGifLargestMinimumCodeSize) {
    SkipDataBlocks(input);
    FinishImage(input, reader);
    return;
  }

  GifImageLayout layout;
  layout.top = top;
  layout.height = height;
  layout.width = width;
  layout.interlaced = interlaced;
  const GifDecodeEnd end = [&] {
    // The writer gives the key back as it found it before the image is finished.
    GifRowWriter writer(call, local ? local_pixels : call.global_pixels, left, width);
    return DecodeGifImage(input, writer, layout, minimum_code_size);
  }();
  if (end == GifDecodeEnd::kDataEnded) {
    // The terminating sub-block has been read already: the image stops where its data did.
    FinishImage(input, reader);
    return;
  }
  // One more byte, read and ignored (the block terminator after the data). At the end of the
  // file there is nothing left to ignore.
  if (!input.AtEnd()) input.Byte();
  FinishImage(input, reader);
}

}  // namespace

void GifOpen(const std::string& name, GifReader& reader) {
  auto file = std::make_unique<ImageFile>(name);
  ImageFile& opened = *file;
  reader.File = opened.Number();
  OpenGifFiles()[reader.File] = std::move(file);

  GifInput input(opened, 0);
  input.Skip(6);  // Signature and Version
  reader.ScreenWidth = int16_t(input.Word());
  reader.ScreenHeight = int16_t(input.Word());
  const uint8_t packed = input.Byte();
  reader.GlobalCount = int16_t(1 << ((packed & 7) + 1));
  reader.NoGlobalTable = (packed & 0x80) != 0 ? 0 : -1;
  reader.Background = input.Byte();
  input.Byte();  // Pixel Aspect Ratio

  if (reader.NoGlobalTable == 0) {
    reader.GlobalTable.fill(0x20);
    const size_t bytes = 3 * size_t(reader.GlobalCount);
    input.Bytes(std::span(reader.GlobalTable).first(bytes));
    if (PaletteScreen()) {
      pc::PortOut(kDacReadIndexPort, 0);
      pc::PortOut(kDacWriteIndexPort, 0);
      for (size_t i = 0; i < bytes; ++i) pc::PortOut(kDacDataPort, reader.GlobalTable[i] / 4);
    }
  }
  reader.FirstPosition = reader.ResumePosition = input.Position();
}

void GifNextImage(int16_t x, int16_t y, GifReader& reader) {
  ImageFile* file = GifFile(reader);
  if (file == nullptr) return;  // not opened by GifOpen

  GifCall call;
  call.x = x;
  call.y = y;
  if (reader.NoGlobalTable == 0) call.global_pixels = PixelTable(reader.GlobalTable, reader.GlobalCount);

  if (reader.ResumePosition == reader.FirstPosition) {
    const int32_t colour = PaletteScreen()
                               ? reader.Background
                               : PixelToColour(int32_t(call.global_pixels[reader.Background & 255]));
    const auto clamp = [](int value) { return int16_t(std::clamp(value, kInt16Min, kInt16Max)); };
    FillBox(x, y, clamp(x + reader.ScreenWidth - 1), clamp(y + reader.ScreenHeight - 1), colour);
    NotePlace(x, y, reader.ScreenWidth, reader.ScreenHeight);
  }
  if (reader.TrailerSeen == 1 && reader.Repeat == 1) {
    reader.ResumePosition = reader.FirstPosition;
    reader.TrailerSeen = 0;
  }

  GifInput input(*file, uint32_t(std::max(reader.ResumePosition, 1) - 1));
  for (;;) {
    const uint8_t block = input.Byte();
    if (block == kImageSeparator) {
      DecodeImage(input, reader, call);
      return;
    }
    if (block == kTrailer) {
      reader.TrailerSeen = 1;
      return;
    }
    if (block == kExtensionIntroducer) {
      HandleExtension(input, input.Byte(), call);
      continue;
    }
    // Any other byte is taken as the size of a block to skip, which must end with a 0.
    const int32_t at = input.Position() - 1;
    input.Skip(input.Byte());
    const uint8_t terminator = input.Byte();
    if (terminator != 0) {
      AbortImageLoad("GIF Decode Error: Terminator block not found(Block type:" +
                         UpperHex(terminator) + ") pos: " + std::to_string(input.Position()),
                     "a block of unknown kind " + UpperHex(block) + " (hex) at position " +
                         std::to_string(at) +
                         " whose data is not followed by 0; blocks are images (2C), extensions "
                         "(21) and the trailer (3B)");
    }
    HandleExtension(input, input.Byte(), call);
  }
}

void GifClose(GifReader& reader) {
  OpenGifFiles().erase(reader.File);  // closes the file
  reader = GifReader{};
}

void LoadGif(std::string& name, int16_t& x, int16_t& y) {
  std::string upper = name.size() >= 4 ? name.substr(name.size() - 4) : name;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper != ".GIF") name += ".GIF";

  StartLoadReport();
  GifReader reader;
  // The file is closed however the load ends, the fatal path included.
  struct CloseOnExit {
    GifReader& reader;
    ~CloseOnExit() { GifClose(reader); }
  } close_on_exit{reader};
  GifOpen(name, reader);
  GifNextImage(x, y, reader);
}

}  // namespace vorn
