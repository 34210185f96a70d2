// SDL's side of the loaders' benchmarks: one load of a picture and its conversion to the
// 32-bit screen's layout, as a callable that a benchmark runs alone or by turns.
#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <functional>
#include <utility>

namespace vorn::bench {

// `load` (SDL_LoadBMP_RW, IMG_Load_RW) of the stream that `open` makes, then
// SDL_ConvertSurfaceFormat to ARGB8888. Returns false when SDL cannot load the picture.
class SdlLoads {
 public:
  SdlLoads(std::function<SDL_RWops*()> open, SDL_Surface* (*load)(SDL_RWops*, int))
      : open_(std::move(open)), load_(load) {}
  bool operator()() {
    SDL_Surface* loaded = load_(open_(), 1);
    if (loaded == nullptr) return false;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (converted != nullptr) benchmark::DoNotOptimize(converted->pixels);
    SDL_FreeSurface(converted);
    SDL_FreeSurface(loaded);
    return converted != nullptr;
  }

 private:
  std::function<SDL_RWops*()> open_;
  SDL_Surface* (*load_)(SDL_RWops*, int);
};

}  // namespace vorn::bench
