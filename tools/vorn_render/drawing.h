// One picture drawn by the kit's readers on a headless machine, for vorn-render: on the
// screen of the chosen mode, or with `fit` on a screen made to the picture's own size.
//
// The machine of the chosen mode is made once and reset before each picture (the library's
// process-wide records with it), so a worker that draws many pictures pays for its video
// memory once. A picture-sized screen is a machine of its own, with one mode: the picture's
// size at the chosen depth.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/load_reason.h"
#include "platform/frame.h"

namespace vorn::render {

enum class Loader { kImage, kPcx, kGif };

struct DrawRequest {
  std::string dos_name;                 // the name the loader is given
  int input_descriptor = -1;            // when >= 0: the file behind `dos_name`, already open
  Loader loader = Loader::kImage;
  int16_t width = 640, height = 480, depth = 32;
  int16_t x = 0, y = 0;
  bool fit = false;                     // a screen of the picture's size, the picture at 0,0
  int32_t background = 0;               // the colour the screen is cleared to first
};

struct Drawing {
  int status = 0;                      // the program's exit status (0: the load returned)
  bool mode_missing = false;           // the mode module found no such mode
  std::vector<std::string> echoed;     // the messages the run showed
  pc::Frame frame;                     // what the screen shows after the load
  bool drawn = false;                  // the load changed a pixel of the screen
  std::string reason;                  // why the reader refused the file or drew nothing
  std::optional<LoadPlace> place;      // where the reader drew the picture
  int screen_width = 0, screen_height = 0;
  std::string too_large;               // with fit: why no screen of the picture's size is made
};

// The largest screen made to a picture's size: a row must fit the mode's 16-bit
// BytesPerScanLine, and the page this many bytes (4096 x 4096 at 32 bits; a worker holds a
// few copies of it while the PNG is made).
constexpr uint64_t kLargestFitScreenBytes = 64ull << 20;

// Draws the request's picture and tells what the screen shows. With `fit`, the picture's
// place is learnt first on a small screen of the same depth (the readers note it before they
// draw), then the picture is drawn at 0,0 on a screen of that size; a load that notes no
// place (refused, or a variant left undrawn before it) is drawn on the mode's screen as
// without `fit`.
Drawing Draw(const DrawRequest& request);

}  // namespace vorn::render
