// LoadImage of an uncompressed 24-bit BMP onto a 32-bit screen of the picture's size, beside
// SDL (SDL_LoadBMP_RW and a conversion to ARGB8888, the screen's layout) and stb_image on the
// same file. Like is compared with like: both sides from memory (our DOS file layer serving a
// memory file, SDL through SDL_RWFromConstMem) at every size of the scaling table, and both
// from the host file (through the page cache) at 640x480.
#include <SDL.h>
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <array>
#include <string>

#include "bench/bench_support.h"
#include "bench/sdl_loads.h"
#include "import/image_file.h"
#include "import/loader.h"
#include "platform/dos_files.h"
#include "platform/memory_moves.h"

namespace vorn {
namespace {

using bench::CountPixels;

const std::filesystem::path& BitmapFile(int w, int h) {
  return bench::MadeFile("plasma.bmp", w, h, "-type truecolor", "BMP3");
}

// Loads after one another on a 32-bit screen of the picture's size. `from_memory`: the DOS
// file layer serves the file from memory; otherwise every open goes to the host file.
class BitmapLoads {
 public:
  BitmapLoads(const std::filesystem::path& file, int w, int h, bool from_memory)
      : screen_(w, h), dos_name_("D:\\" + file.filename().string()) {
    pc::SetDriveFolder('D', file.parent_path());
    if (from_memory) pc::AddMemoryFile(dos_name_, bench::FileBytes(file));
  }
  void operator()() {
    std::string name = dos_name_;
    int16_t x = 0, y = 0;
    LoadImage(name, x, y);
    benchmark::DoNotOptimize(screen_.machine().video().memory().data());
    benchmark::ClobberMemory();
  }

 private:
  bench::Screen32 screen_;
  std::string dos_name_;
};

void LoadBitmap(benchmark::State& state, int w, int h, bool from_memory) {
  const std::filesystem::path& file = BitmapFile(w, h);
  if (file.empty()) return state.SkipWithError("ImageMagick's convert could not make the picture");
  BitmapLoads load(file, w, h, from_memory);
  for (auto _ : state) load();
  CountPixels(state, int64_t(w) * h);
}

void BM_LoadImage_Bmp24(benchmark::State& state) {
  LoadBitmap(state, int(state.range(0)), int(state.range(1)), true);
}
BENCHMARK(BM_LoadImage_Bmp24)->Apply(bench::EachSize);

void BM_LoadImage_Bmp24_HostFile(benchmark::State& state) {
  LoadBitmap(state, int(state.range(0)), int(state.range(1)), false);
}
BENCHMARK(BM_LoadImage_Bmp24_HostFile)->Args({640, 480});

// SDL's loads of the bitmap of w x h: from its bytes in memory, or from the host file.
bench::SdlLoads SdlBitmapLoads(const std::filesystem::path& file, const bench::Bytes& bytes,
                               bool from_memory) {
  if (from_memory) {
    return bench::SdlLoads([&bytes] { return SDL_RWFromConstMem(bytes.data(), int(bytes.size())); },
                           SDL_LoadBMP_RW);
  }
  return bench::SdlLoads([&file] { return SDL_RWFromFile(file.c_str(), "rb"); }, SDL_LoadBMP_RW);
}

void SdlLoad(benchmark::State& state, bool from_memory) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::filesystem::path& file = BitmapFile(w, h);
  if (file.empty()) return state.SkipWithError("ImageMagick's convert could not make the picture");
  const bench::Bytes bytes = bench::FileBytes(file);
  bench::SdlLoads load = SdlBitmapLoads(file, bytes, from_memory);
  for (auto _ : state) {
    if (!load()) return state.SkipWithError("SDL could not load the picture");
  }
  CountPixels(state, int64_t(w) * h);
}

void BM_Peer_SdlBmp24(benchmark::State& state) { SdlLoad(state, true); }
BENCHMARK(BM_Peer_SdlBmp24)->Apply(bench::EachSize);

void BM_Peer_SdlBmp24_HostFile(benchmark::State& state) { SdlLoad(state, false); }
BENCHMARK(BM_Peer_SdlBmp24_HostFile)->Args({640, 480});

// LoadImage and SDL by turns, both from memory or both from the host file.
void TurnsWithSdl(benchmark::State& state, bool from_memory) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::filesystem::path& file = BitmapFile(w, h);
  if (file.empty()) return state.SkipWithError("ImageMagick's convert could not make the picture");
  const bench::Bytes bytes = bench::FileBytes(file);
  bench::SdlLoads sdl = SdlBitmapLoads(file, bytes, from_memory);
  if (!sdl()) return state.SkipWithError("SDL could not load the picture");
  BitmapLoads load(file, w, h, from_memory);
  bench::TakeTurns(state, load, [&sdl] { sdl(); });
}

void BM_Turns_LoadImage_Sdl(benchmark::State& state) { TurnsWithSdl(state, true); }
BENCHMARK(BM_Turns_LoadImage_Sdl)->Args({640, 480});

void BM_Turns_LoadImage_Sdl_HostFile(benchmark::State& state) { TurnsWithSdl(state, false); }
BENCHMARK(BM_Turns_LoadImage_Sdl_HostFile)->Args({640, 480});

// The memory floor of the same work: the file's pixel rows, already in memory, turned into
// the words of a page of the picture's size (bottom row first, as the file holds them) with the
// lanes the loader uses, with no file layer, no machine and no window. It moves the same bytes,
// so its time per pixel across sizes is what the caches alone make of this work. In screen
// order it takes the rows as LoadImage draws them, from the top of the screen down, and so
// reads the file's rows from the last one back.
class BareConversion {
 public:
  BareConversion(const std::filesystem::path& file, int w, int h, bool screen_order = false)
      : screen_order_(screen_order),
        bytes_(bench::FileBytes(file)),
        w_(w),
        h_(h),
        stride_((size_t(w) * 3 + 3) & ~size_t(3)),
        offset_(bytes_.size() >= 14 ? LittleU32(bytes_, 10) : bytes_.size()),  // bfOffBits
        page_(size_t(w) * h * 4) {}
  bool whole() const { return offset_ + stride_ * size_t(h_) <= bytes_.size(); }
  void operator()() {
    for (int i = 0; i < h_; ++i) {
      const int y = screen_order_ ? h_ - 1 - i : i;  // the file's row
      pc::CopyTriplesToWords(page_.data() + size_t(h_ - 1 - y) * w_ * 4,
                             bytes_.data() + offset_ + size_t(y) * stride_, size_t(w_));
    }
    benchmark::DoNotOptimize(page_.data());
    benchmark::ClobberMemory();
  }

 private:
  bool screen_order_;
  bench::Bytes bytes_;
  int w_, h_;
  size_t stride_, offset_;
  std::vector<uint8_t> page_;
};

void BM_Floor_Bmp24(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::filesystem::path& file = BitmapFile(w, h);
  if (file.empty()) return state.SkipWithError("ImageMagick's convert could not make the picture");
  BareConversion convert(file, w, h);
  if (!convert.whole()) return state.SkipWithError("a cut bitmap");
  for (auto _ : state) convert();
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_Floor_Bmp24)->Apply(bench::EachSize);

// LoadImage and its floor by turns, for their ratio (bench::TakeTurns).
void BM_Turns_LoadImage_Floor(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::filesystem::path& file = BitmapFile(w, h);
  if (file.empty()) return state.SkipWithError("ImageMagick's convert could not make the picture");
  BitmapLoads load(file, w, h, true);
  BareConversion convert(file, w, h);
  if (!convert.whole()) return state.SkipWithError("a cut bitmap");
  bench::TakeTurns(state, load, convert);
}
BENCHMARK(BM_Turns_LoadImage_Floor)->Apply(bench::EachSize);

const std::filesystem::path& Bitmap8File(int w, int h) {
  return bench::MadeFile("plasma8.bmp", w, h, "-type palette -compress none", "BMP3");
}

// The floor of an 8-bit bitmap's load: its rows of indices, already in memory, turned into the
// words of a page through its colour table (as the loader's table holds the colours: the
// quads' blue, green and red, no fourth byte), one CopyIndicesToWords a row, bottom row first.
class BareConversion8 {
 public:
  BareConversion8(const std::filesystem::path& file, int w, int h)
      : bytes_(bench::FileBytes(file)),
        w_(w),
        h_(h),
        stride_((size_t(w) + 3) & ~size_t(3)),
        offset_(bytes_.size() >= 14 ? LittleU32(bytes_, 10) : bytes_.size()),  // bfOffBits
        page_(size_t(w) * h * 4) {
    for (size_t i = 0; i < 256 && 54 + 4 * i + 4 <= bytes_.size(); ++i) {
      table_[i] = LittleU32(bytes_, 54 + 4 * i) & 0xFFFFFFu;
    }
  }
  bool whole() const { return offset_ + stride_ * size_t(h_) <= bytes_.size(); }
  void operator()() {
    for (int y = 0; y < h_; ++y) {
      pc::CopyIndicesToWords(page_.data() + size_t(h_ - 1 - y) * w_ * 4,
                             bytes_.data() + offset_ + size_t(y) * stride_, size_t(w_),
                             table_.data());
    }
    benchmark::DoNotOptimize(page_.data());
    benchmark::ClobberMemory();
  }

 private:
  bench::Bytes bytes_;
  int w_, h_;
  size_t stride_, offset_;
  std::array<uint32_t, 256> table_{};
  std::vector<uint8_t> page_;
};

// LoadImage of an 8-bit bitmap (PutScanLine8 a row) and its floor by turns. At 1024x768 every
// 16th row ends exactly at a 64 KB block's end.
void BM_Turns_LoadImage8_Floor(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::filesystem::path& file = Bitmap8File(w, h);
  if (file.empty()) return state.SkipWithError("ImageMagick's convert could not make the picture");
  BitmapLoads load(file, w, h, true);
  BareConversion8 convert(file, w, h);
  if (!convert.whole()) return state.SkipWithError("a cut bitmap");
  bench::TakeTurns(state, load, convert);
}
BENCHMARK(BM_Turns_LoadImage8_Floor)->Args({640, 480})->Args({1024, 768});

// The floor in screen order against the floor: what LoadImage's order of the rows alone costs.
void BM_Turns_FloorOrder(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::filesystem::path& file = BitmapFile(w, h);
  if (file.empty()) return state.SkipWithError("ImageMagick's convert could not make the picture");
  BareConversion screen_order(file, w, h, true);
  BareConversion convert(file, w, h);
  if (!convert.whole()) return state.SkipWithError("a cut bitmap");
  bench::TakeTurns(state, screen_order, convert);
}
BENCHMARK(BM_Turns_FloorOrder)->Apply(bench::EachSize);

void BM_Peer_StbBmp24(benchmark::State& state) {
  const std::filesystem::path& file = BitmapFile(640, 480);
  if (file.empty()) return state.SkipWithError("ImageMagick's convert could not make the picture");
  const bench::Bytes bytes = bench::FileBytes(file);
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height,
                                            &channels, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  CountPixels(state, 640 * 480);
}
BENCHMARK(BM_Peer_StbBmp24);

}  // namespace
}  // namespace vorn
