// The video adapter: video memory, the current mode, the 64 KB window at A000h and the
// display start.
//
// Video memory is one linear array. A mode's pages are stacked in it from address 0; the
// window at A000h is a pointer into it at window A's position x WinGranularity, so a store
// through the window is a store into video memory and positioning the window copies
// nothing. Window B is kept but not shown at A000h (the library positions both alike).
// Tests and sanitizer builds may put a guarded window of exactly 64 KB in its place
// (video_adapter_window.cpp).
#include <algorithm>
#include <cstring>

#include "platform/bios.h"
#include "platform/video_adapter.h"
#include "platform/video_adapter_state.h"

namespace vorn::pc {
namespace {

std::chrono::nanoseconds SteadyNow() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

// The 24-step hue circle of the VGA palette: from blue through magenta, red, yellow, green
// and cyan back towards blue, at five levels from `low` to `high`.
void HueCircle(uint8_t* out, uint8_t low, uint8_t high) {
  const uint8_t l[5] = {low, uint8_t(low + (high - low) / 4), uint8_t(low + (high - low) / 2),
                        uint8_t(low + 3 * (high - low) / 4), high};
  // For each step: indices into l[] of red, green, blue.
  static const uint8_t steps[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
  };
  for (int i = 0; i < 24; ++i) {
    for (int c = 0; c < 3; ++c) out[i * 3 + c] = l[steps[i][c]];
  }
}

}  // namespace

std::array<uint8_t, 768> DefaultDacPalette() {
  std::array<uint8_t, 768> p{};
  // 0..15: the sixteen text colours.
  static const uint8_t text[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  };
  for (int i = 0; i < 16; ++i) std::memcpy(&p[i * 3], text[i], 3);
  // 16..31: a grey ramp.
  static const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[(16 + i) * 3] = p[(16 + i) * 3 + 1] = p[(16 + i) * 3 + 2] = grey[i];
  // 32..247: the hue circle at three intensities, each at three saturations; 248..255 black.
  static const uint8_t circles[9][2] = {{0, 63},  {31, 63}, {45, 63}, {0, 28}, {14, 28},
                                        {20, 28}, {0, 16},  {8, 16},  {11, 16}};
  for (int i = 0; i < 9; ++i) HueCircle(&p[(32 + 24 * i) * 3], circles[i][0], circles[i][1]);
  return p;
}

VideoAdapter::VideoAdapter(const AdapterConfig& config) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.config = config;
  s.memory_bytes = config.memory_bytes;
  s.memory.assign(size_t(config.memory_bytes) + kWindowBytes, 0);
  s.open_bus.assign(kWindowBytes, 0);
  // The adapter offers the modes whose first page fits in its memory.
  for (const ModeSpec& m : config.modes ? *config.modes : StandardModeTable()) {
    uint64_t page = uint64_t(ScanLineBytes(m)) * m.height;
    uint64_t room = m.bits_per_pixel == 4 ? s.memory_bytes / 4 : s.memory_bytes;
    if (page <= room) s.modes.push_back(m);
  }
  s.dac = DefaultDacPalette();
  s.retrace_clock = SteadyNow;
  s.text.Reset(80, 25);
  if (config.guarded_window) s.guarded = std::make_unique<GuardedWindow>();
  PositionWindow(s, 0, 0);
}

VideoAdapter::~VideoAdapter() { detail::ForgetVideoWindow(); }

bool SetAdapterMode(VideoAdapter::State& s, uint16_t mode, bool clear_memory) {
  const ModeSpec* entry = nullptr;
  switch (mode) {
    case kModeText40: s.text.Reset(40, 25); break;
    case kModeText80: s.text.Reset(80, 25); break;
    case kModeCga320: break;
    case kModePlanar640: break;
    case kModeVga320: entry = &Mode13Spec(); break;
    default: {
      auto it = std::find_if(s.modes.begin(), s.modes.end(),
                             [&](const ModeSpec& m) { return m.number == mode; });
      if (it == s.modes.end()) return false;
      entry = &*it;
    }
  }
  s.mode = mode;
  s.entry = entry;
  s.display_start_x = s.display_start_y = 0;
  s.dac = DefaultDacPalette();
  s.dac_write_component = s.dac_read_component = 0;
  if (clear_memory) {
    s.guarded_filled = false;  // its bytes lie in the cleared range
    detail::ForgetVideoWindow();
    std::memset(s.memory.data(), 0, s.dirty_end);
    std::memset(s.open_bus.data(), 0, s.open_bus.size());
    // The window stays where it is, and the program may store through it again without
    // positioning it: what it shows counts as written from now on.
    s.dirty_end = WindowEnd(s);
  }
  return true;
}

void VideoAdapter::Reset() {
  State& s = *state_;
  PositionWindow(s, 1, 0);
  PositionWindow(s, 0, 0);
  SetAdapterMode(s, kModeText80, /*clear_memory=*/true);
  s.window_calls = 0;
  s.dac_write_index = s.dac_read_index = 0;
  s.dac_reading = false;
}

uint8_t* VideoAdapter::Window() {
  State& s = *state_;
  return s.guarded ? FilledGuardedWindow(s) : s.window;
}
std::span<uint8_t> VideoAdapter::memory() {
  ReleaseGuardedWindow(*state_);              // the caller may write what the window shows
  state_->dirty_end = state_->memory.size();  // or anywhere else
  return {state_->memory.data(), state_->memory_bytes};
}
std::span<const uint8_t> VideoAdapter::memory() const {
  StoreGuardedWindow(*state_);
  return {state_->memory.data(), state_->memory_bytes};
}
uint16_t VideoAdapter::current_mode() const { return state_->mode; }
const ModeSpec* VideoAdapter::current_spec() const { return state_->entry; }
uint16_t VideoAdapter::window_position(int window) const {
  return state_->window_position[window & 1];
}
uint32_t VideoAdapter::window_calls() const { return state_->window_calls; }
uint16_t VideoAdapter::display_start_x() const { return state_->display_start_x; }
uint16_t VideoAdapter::display_start_y() const { return state_->display_start_y; }
std::array<uint8_t, 768> VideoAdapter::dac() const { return state_->dac; }
const std::vector<ModeSpec>& VideoAdapter::modes() const { return state_->modes; }
TextScreen& VideoAdapter::text() { return state_->text; }
const TextScreen& VideoAdapter::text() const { return state_->text; }
void VideoAdapter::set_retrace_clock(std::function<std::chrono::nanoseconds()> now) {
  state_->retrace_clock = std::move(now);
}

}  // namespace vorn::pc
