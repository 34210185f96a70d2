// LoadGif and LoadPcx drawing a 640x480 picture on a 640x480x32 screen, beside giflib
// (DGifSlurp) and SDL_image (IMG_Load_RW and a conversion to ARGB8888) on the same files.
// The files are made once by ImageMagick when the first benchmark starts; both sides read
// them from memory.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "import/loader.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

using Bytes = std::vector<uint8_t>;

// The picture: a plasma, reduced to 256 colours without dithering for the palette files, so
// that it has both runs and detail, as drawn pictures of the time did.
const std::map<std::string, std::string>& MadeFiles() {
  static const std::map<std::string, std::string> files = {
      {"picture.gif", "-colors 256 +dither"},
      {"picture8.pcx", "-colors 256 +dither -type palette"},
      {"picture24.pcx", "-type truecolor -alpha off"},
  };
  return files;
}

const Bytes& File(const std::string& name) {
  static std::map<std::string, Bytes> made;
  auto found = made.find(name);
  if (found != made.end()) return found->second;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorn_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / name;
  const std::string command = "convert -seed 11 -size 640x480 plasma:fractal " +
                              MadeFiles().at(name) + " " + path.string() + " >/dev/null 2>&1";
  Bytes bytes;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(folder);
  return made.emplace(name, std::move(bytes)).first->second;
}

// A machine in 640x480x32 with the file under a DOS name.
struct Screen640 {
  pc::MachineScope machine;
  explicit Screen640(const std::string& dos_name, const Bytes& bytes) {
    int16_t depth = 32;
    SetMode640x480(depth);
    pc::AddMemoryFile(dos_name, bytes);
  }
};

// One of our loaders drawing a made file from memory at (0, 0) of a 640x480x32 screen.
void LoadFromMemory(benchmark::State& state, const char* file, const char* dos_name,
                    void (*load)(std::string&, int16_t&, int16_t&)) {
  const Bytes& bytes = File(file);
  if (bytes.empty()) return state.SkipWithError("ImageMagick could not make the file");
  Screen640 screen(dos_name, bytes);
  for (auto _ : state) {
    std::string name = dos_name;
    int16_t x = 0, y = 0;
    load(name, x, y);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}

void BM_LoadGif_640x480x32(benchmark::State& state) {
  LoadFromMemory(state, "picture.gif", "C:\\PICTURE.GIF", LoadGif);
}
BENCHMARK(BM_LoadGif_640x480x32);

void BM_LoadPcx8_640x480x32(benchmark::State& state) {
  LoadFromMemory(state, "picture8.pcx", "C:\\PICTURE.PCX", LoadPcx);
}
BENCHMARK(BM_LoadPcx8_640x480x32);

void BM_LoadPcx24_640x480x32(benchmark::State& state) {
  LoadFromMemory(state, "picture24.pcx", "C:\\PICTURE.PCX", LoadPcx);
}
BENCHMARK(BM_LoadPcx24_640x480x32);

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

void BM_Peer_Giflib(benchmark::State& state) {
  const Bytes& bytes = File("picture.gif");
  if (bytes.empty()) return state.SkipWithError("ImageMagick could not make the file");
  for (auto _ : state) {
    MemoryReader reader{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) return state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_Peer_Giflib);

void PeerSdl(benchmark::State& state, const Bytes& bytes) {
  if (bytes.empty()) return state.SkipWithError("ImageMagick could not make the file");
  for (auto _ : state) {
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (loaded == nullptr) return state.SkipWithError("SDL_image failed");
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    benchmark::DoNotOptimize(converted->pixels);
    SDL_FreeSurface(converted);
    SDL_FreeSurface(loaded);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}

void BM_Peer_SdlPcx8(benchmark::State& state) { PeerSdl(state, File("picture8.pcx")); }
BENCHMARK(BM_Peer_SdlPcx8);

void BM_Peer_SdlPcx24(benchmark::State& state) { PeerSdl(state, File("picture24.pcx")); }
BENCHMARK(BM_Peer_SdlPcx24);

}  // namespace

}  // namespace vorn
