// LoadImage on a 640x480 24-bit BMP drawn on a 640x480 32-bit screen, beside SDL (load and
// conversion to ARGB8888) and stb_image on the same file. The file is made by ImageMagick
// when the benchmark starts. The peers read the host file (from the page cache); LoadImage
// reads it from memory through the DOS file layer, and, for comparison, from the host file.
#include <SDL.h>
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/loader.h"
#include "platform/dos_files.h"
#include "platform/machine.h"
#include "video/screen_state.h"
#include "video/svga.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

// The picture: ImageMagick's seeded plasma, written as an uncompressed 24-bit bitmap.
const fs::path& BenchBitmap() {
  static const fs::path path = [] {
    const fs::path folder = fs::temp_directory_path() / ("vorn_bench_bmp_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "PLASMA.BMP";
    const std::string command =
        "convert -seed 7 -size 640x480 plasma:fractal -type truecolor BMP3:'" + file.string() + "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(file)) return fs::path();
    return file;
  }();
  return path;
}

// One load after another on a 640x480 32-bit screen. `from_memory`: the DOS file layer serves
// the file from memory (AddMemoryFile); otherwise every open reads the host file.
void LoadImageBench(benchmark::State& state, bool from_memory) {
  const fs::path& file = BenchBitmap();
  if (file.empty()) {
    state.SkipWithError("ImageMagick's convert could not make the picture");
    return;
  }
  pc::MachineScope machine;
  pc::SetDriveFolder('D', file.parent_path());
  if (from_memory) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    pc::AddMemoryFile("D:\\PLASMA.BMP", std::move(bytes));
  }
  int16_t depth = 32;
  SetMode640x480(depth);
  for (auto _ : state) {
    std::string name = "D:\\PLASMA.BMP";
    int16_t x = 0, y = 0;
    LoadImage(name, x, y);
    benchmark::DoNotOptimize(machine.machine().video().memory().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}

void BM_LoadImage_Bmp24_640x480x32(benchmark::State& state) { LoadImageBench(state, true); }
BENCHMARK(BM_LoadImage_Bmp24_640x480x32)->Unit(benchmark::kMicrosecond);

void BM_LoadImage_Bmp24_640x480x32_HostFile(benchmark::State& state) {
  LoadImageBench(state, false);
}
BENCHMARK(BM_LoadImage_Bmp24_640x480x32_HostFile)->Unit(benchmark::kMicrosecond);

void BM_Peer_SdlBmp24(benchmark::State& state) {
  const fs::path& file = BenchBitmap();
  if (file.empty()) {
    state.SkipWithError("ImageMagick's convert could not make the picture");
    return;
  }
  for (auto _ : state) {
    SDL_Surface* loaded = SDL_LoadBMP(file.c_str());
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    benchmark::DoNotOptimize(converted->pixels);
    SDL_FreeSurface(converted);
    SDL_FreeSurface(loaded);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_Peer_SdlBmp24)->Unit(benchmark::kMicrosecond);

void BM_Peer_StbBmp24(benchmark::State& state) {
  const fs::path& file = BenchBitmap();
  if (file.empty()) {
    state.SkipWithError("ImageMagick's convert could not make the picture");
    return;
  }
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 480);
}
BENCHMARK(BM_Peer_StbBmp24)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace vorn
