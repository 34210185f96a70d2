// LoadGif and LoadPcx drawing a picture onto a 32-bit screen of its size, beside giflib
// (DGifSlurp) and SDL_image (IMG_Load_RW and a conversion to ARGB8888) on the same files,
// both sides reading from memory. GIF at every size of the scaling table, PCX at 640x480.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "bench/sdl_loads.h"
#include "import/loader.h"
#include "platform/dos_files.h"

namespace vorn {
namespace {

using bench::Bytes;
using bench::CountPixels;

// The picture is reduced to 256 colours without dithering for the palette files, so that it
// has both runs and detail, as drawn pictures of the time did.
const Bytes& Picture(const std::string& name, int w, int h) {
  static std::map<std::tuple<std::string, int, int>, Bytes> bytes;
  auto [it, fresh] = bytes.try_emplace({name, w, h});
  if (fresh) {
    const std::string options = name == "picture.gif"    ? "-colors 256 +dither"
                                : name == "picture8.pcx" ? "-colors 256 +dither -type palette"
                                                         : "-type truecolor -alpha off";
    const std::filesystem::path& file = bench::MadeFile(name, w, h, options);
    if (!file.empty()) it->second = bench::FileBytes(file);
  }
  return it->second;
}

// One of our loaders drawing a file from memory at (0, 0) of a 32-bit screen of w x h.
class MemoryLoads {
 public:
  MemoryLoads(int w, int h, const Bytes& bytes, const char* dos_name,
              void (*load)(std::string&, int16_t&, int16_t&))
      : screen_(w, h), dos_name_(dos_name), load_(load) {
    pc::AddMemoryFile(dos_name, bytes);
  }
  void operator()() {
    std::string name = dos_name_;
    int16_t x = 0, y = 0;
    load_(name, x, y);
    benchmark::ClobberMemory();
  }

 private:
  bench::Screen32 screen_;
  const char* dos_name_;
  void (*load_)(std::string&, int16_t&, int16_t&);
};

// One of our loaders drawing a made file from memory at (0, 0).
void LoadFromMemory(benchmark::State& state, const std::string& file, const char* dos_name,
                    void (*load)(std::string&, int16_t&, int16_t&)) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const Bytes& bytes = Picture(file, w, h);
  if (bytes.empty()) return state.SkipWithError("ImageMagick could not make the file");
  MemoryLoads loads(w, h, bytes, dos_name, load);
  for (auto _ : state) loads();
  CountPixels(state, int64_t(w) * h);
}

void BM_LoadGif(benchmark::State& state) {
  LoadFromMemory(state, "picture.gif", "C:\\PICTURE.GIF", LoadGif);
}
BENCHMARK(BM_LoadGif)->Apply(bench::EachSize);

void BM_LoadPcx8(benchmark::State& state) {
  LoadFromMemory(state, "picture8.pcx", "C:\\PICTURE.PCX", LoadPcx);
}
BENCHMARK(BM_LoadPcx8)->Args({640, 480});

void BM_LoadPcx24(benchmark::State& state) {
  LoadFromMemory(state, "picture24.pcx", "C:\\PICTURE.PCX", LoadPcx);
}
BENCHMARK(BM_LoadPcx24)->Args({640, 480});

// giflib reading from memory.
struct MemoryReader {
  const Bytes* bytes;
  size_t at;
};
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const size_t n = std::min(size_t(count), reader->bytes->size() - reader->at);
  std::memcpy(out, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return int(n);
}

// giflib's DGifSlurp of a file in memory: every image decoded into its index rows.
class GiflibDecodes {
 public:
  explicit GiflibDecodes(const Bytes& bytes) : bytes_(bytes) {}
  // False when giflib cannot read the file.
  bool operator()() {
    MemoryReader reader{&bytes_, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (gif == nullptr) return false;
    const bool read = DGifSlurp(gif) == GIF_OK;
    if (read) benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
    return read;
  }

 private:
  const Bytes& bytes_;
};

void BM_Peer_Giflib(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const Bytes& bytes = Picture("picture.gif", w, h);
  if (bytes.empty()) return state.SkipWithError("ImageMagick could not make the file");
  GiflibDecodes decode(bytes);
  for (auto _ : state) {
    if (!decode()) return state.SkipWithError("giflib failed");
  }
  CountPixels(state, int64_t(w) * h);
}
BENCHMARK(BM_Peer_Giflib)->Apply(bench::EachSize);

// LoadGif and giflib by turns, for their ratio (bench::TakeTurns).
void BM_Turns_LoadGif_Giflib(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const Bytes& bytes = Picture("picture.gif", w, h);
  if (bytes.empty()) return state.SkipWithError("ImageMagick could not make the file");
  GiflibDecodes decode(bytes);
  if (!decode()) return state.SkipWithError("giflib failed");
  MemoryLoads load(w, h, bytes, "C:\\PICTURE.GIF", LoadGif);
  bench::TakeTurns(state, load, [&decode] { decode(); });
}
BENCHMARK(BM_Turns_LoadGif_Giflib)->Apply(bench::EachSize);

// SDL_image's loads of a made file, from memory.
bench::SdlLoads SdlImageLoads(const Bytes& bytes) {
  return bench::SdlLoads([&bytes] { return SDL_RWFromConstMem(bytes.data(), int(bytes.size())); },
                         IMG_Load_RW);
}

void PeerSdl(benchmark::State& state, const std::string& file) {
  const Bytes& bytes = Picture(file, int(state.range(0)), int(state.range(1)));
  if (bytes.empty()) return state.SkipWithError("ImageMagick could not make the file");
  bench::SdlLoads load = SdlImageLoads(bytes);
  for (auto _ : state) {
    if (!load()) return state.SkipWithError("SDL_image failed");
  }
  CountPixels(state, state.range(0) * state.range(1));
}

void BM_Peer_SdlPcx8(benchmark::State& state) { PeerSdl(state, "picture8.pcx"); }
BENCHMARK(BM_Peer_SdlPcx8)->Args({640, 480});

void BM_Peer_SdlPcx24(benchmark::State& state) { PeerSdl(state, "picture24.pcx"); }
BENCHMARK(BM_Peer_SdlPcx24)->Args({640, 480});

// LoadPcx and SDL_image by turns, on the same file from memory.
void PcxTurnsWithSdl(benchmark::State& state, const std::string& file) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const Bytes& bytes = Picture(file, w, h);
  if (bytes.empty()) return state.SkipWithError("ImageMagick could not make the file");
  bench::SdlLoads sdl = SdlImageLoads(bytes);
  if (!sdl()) return state.SkipWithError("SDL_image failed");
  MemoryLoads load(w, h, bytes, "C:\\PICTURE.PCX", LoadPcx);
  bench::TakeTurns(state, load, [&sdl] { sdl(); });
}

void BM_Turns_LoadPcx8_SdlImage(benchmark::State& state) {
  PcxTurnsWithSdl(state, "picture8.pcx");
}
BENCHMARK(BM_Turns_LoadPcx8_SdlImage)->Args({640, 480});

void BM_Turns_LoadPcx24_SdlImage(benchmark::State& state) {
  PcxTurnsWithSdl(state, "picture24.pcx");
}
BENCHMARK(BM_Turns_LoadPcx24_SdlImage)->Args({640, 480});

}  // namespace
}  // namespace vorn
