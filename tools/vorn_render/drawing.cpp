// One picture drawn on a headless machine: see drawing.h.
#include "tools/vorn_render/drawing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "host/headless_frontend.h"
#include "import/loader.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/video_adapter.h"
#include "video/mode_switch.h"
#include "video/pixels.h"
#include "video/svga.h"

namespace vorn::render {
namespace {

// The screen a load runs on.
struct Screen {
  int16_t width = 0, height = 0;
  int16_t x = 0, y = 0;  // where the picture's top-left corner goes
};

// The bytes of a pixel at `depth` bits.
uint64_t PixelBytes(int depth) { return depth == 8 ? 1 : depth <= 16 ? 2 : depth == 24 ? 3 : 4; }

// Video memory for one page of `width` x `height` at `depth` bits, in whole 64 KB blocks.
uint32_t PageMemory(int width, int height, int depth) {
  const uint64_t page =
      PixelBytes(depth) * uint64_t(std::max(width, 1)) * uint64_t(std::max(height, 1));
  return uint32_t(std::min<uint64_t>((page + 0xFFFF) & ~uint64_t(0xFFFF), UINT32_MAX & ~0xFFFFu));
}

// The machine of the mode's screen, made at the first picture and kept for the next, with
// video memory for the mode's page (and no more: a worker clears what it draws on, and a
// machine's memory is touched once, when it is made).
pc::Machine& ModeMachine(const DrawRequest& request) {
  static std::unique_ptr<pc::Machine> machine;
  static uint32_t memory_bytes = 0;
  const uint32_t wanted = PageMemory(request.width, request.height, request.depth);
  if (!machine || memory_bytes != wanted) {
    machine.reset();
    pc::MachineConfig config;
    config.adapter.memory_bytes = memory_bytes = wanted;
    machine = std::make_unique<pc::Machine>(config);
  }
  return *machine;
}

// The pixel at the start of video memory, a pixel's bytes of it.
std::vector<uint8_t> FirstPixel(pc::Machine& machine, int16_t depth) {
  const pc::VideoAdapter& video = machine.video();
  const std::span<const uint8_t> memory = video.memory();
  return std::vector<uint8_t>(memory.begin(), memory.begin() + ptrdiff_t(PixelBytes(depth)));
}

// Whether every pixel of the frame is `pixel` (the cleared screen).
bool AllPixelsAre(const pc::Frame& frame, const std::vector<uint8_t>& pixel) {
  const size_t bytes = pixel.size();
  if (bytes == 0 || frame.pixels.size() % bytes != 0) return false;
  for (size_t i = 0; i < frame.pixels.size(); i += bytes) {
    if (std::memcmp(frame.pixels.data() + i, pixel.data(), bytes) != 0) return false;
  }
  return true;
}

// One load on `machine`, reset first, on a screen of `screen`'s size cleared to the
// request's background.
Drawing RunLoad(pc::Machine& machine, const DrawRequest& request, const Screen& screen) {
  const pc::MachineInstall installed(machine);
  machine.Reset();
  host::HeadlessFrontend frontend(machine);
  if (request.input_descriptor >= 0) {
    pc::AddDescriptorFile(request.dos_name, request.input_descriptor);
  }

  Drawing drawing;
  bool loading = false;
  std::vector<uint8_t> cleared;
  drawing.status = pc::RunProgram([&] {
    int16_t width = screen.width, height = screen.height, depth = request.depth;
    SetModeBySize(width, height, depth);
    ClearScreen(request.background);
    cleared = FirstPixel(machine, request.depth);
    drawing.screen_width = GetScreenWidth();
    drawing.screen_height = GetScreenHeight();
    // There is no keyboard: a key in the buffer ends the failure's key wait at once.
    frontend.Type(pc::CharKey(' '));
    loading = true;
    std::string name = request.dos_name;
    int16_t x = screen.x, y = screen.y;
    switch (request.loader) {
      case Loader::kImage: LoadImage(name, x, y); break;
      case Loader::kPcx: LoadPcx(name, x, y); break;
      case Loader::kGif: LoadGif(name, x, y); break;
    }
  });
  drawing.mode_missing = drawing.status != pc::kExitOk && !loading;
  drawing.echoed = frontend.echoed();
  drawing.reason = LoadReason();
  drawing.place = LoadedPlace();
  drawing.frame = machine.Snapshot();
  drawing.drawn = !cleared.empty() && !AllPixelsAre(drawing.frame, cleared);
  if (request.input_descriptor >= 0) pc::ForgetDescriptorFile(request.dos_name);
  return drawing;
}

// The mode of the standard table at 640x480 and `depth` bits, made `width` x `height`.
std::optional<pc::ModeSpec> ModeOfSize(int16_t depth, uint16_t width, uint16_t height) {
  for (pc::ModeSpec mode : pc::StandardModeTable()) {
    if (mode.width != 640 || mode.height != 480 || mode.bits_per_pixel != depth) continue;
    mode.width = width;
    mode.height = height;
    mode.bytes_per_scan_line = 0;
    return mode;
  }
  return std::nullopt;
}

// A machine whose one mode is `width` x `height` at `depth` bits, with video memory for one
// page of it.
std::unique_ptr<pc::Machine> MachineOfSize(int16_t depth, uint16_t width, uint16_t height) {
  const std::optional<pc::ModeSpec> mode = ModeOfSize(depth, width, height);
  if (!mode) return nullptr;
  pc::MachineConfig config;
  config.adapter.memory_bytes = PageMemory(width, height, depth);
  config.adapter.modes = std::vector<pc::ModeSpec>{*mode};
  return std::make_unique<pc::Machine>(config);
}

// Why a picture of the place's size gets no screen of its own, or "" when it does.
std::string TooLargeToFit(const LoadPlace& place, int16_t depth) {
  const uint64_t row = uint64_t(place.width) * PixelBytes(depth);
  const uint64_t page = row * uint64_t(place.height);
  if (place.width <= 32767 && place.height <= 32767 && row <= 0xFFFF &&
      page <= kLargestFitScreenBytes) {
    return "";
  }
  return "a picture of " + std::to_string(place.width) + " x " + std::to_string(place.height) +
         " needs a screen of " + std::to_string(page >> 20) + " MB at " + std::to_string(depth) +
         " bits; --fit makes screens of up to " + std::to_string(kLargestFitScreenBytes >> 20) +
         " MB with rows of up to 65535 bytes";
}

}  // namespace

Drawing Draw(const DrawRequest& request) {
  const Screen mode_screen{request.width, request.height, request.x, request.y};
  if (!request.fit) return RunLoad(ModeMachine(request), request, mode_screen);

  // The readers note the picture's place before they draw a pixel, and draw little of it on
  // a screen this small.
  constexpr uint16_t kProbeSize = 16;
  std::unique_ptr<pc::Machine> probe_machine = MachineOfSize(request.depth, kProbeSize, kProbeSize);
  if (!probe_machine) return RunLoad(ModeMachine(request), request, mode_screen);
  Drawing probe = RunLoad(*probe_machine, request, Screen{kProbeSize, kProbeSize, 0, 0});
  probe_machine.reset();
  if (probe.mode_missing) return probe;
  if (!probe.place || probe.place->width <= 0 || probe.place->height <= 0) {
    return RunLoad(ModeMachine(request), request, mode_screen);
  }
  const LoadPlace place = *probe.place;
  if (std::string why = TooLargeToFit(place, request.depth); !why.empty()) {
    probe.too_large = std::move(why);
    return probe;
  }
  const std::unique_ptr<pc::Machine> machine =
      MachineOfSize(request.depth, uint16_t(place.width), uint16_t(place.height));
  return RunLoad(*machine, request, Screen{int16_t(place.width), int16_t(place.height), 0, 0});
}

}  // namespace vorn::render
