// Where a frame goes on a host's screen: its letterboxed place in a window, the mapping of
// pointer positions back to mode pixels through the same scale, and its pixels as 0x00RRGGBB
// words for a host's texture.
#pragma once

#include <cstdint>
#include <vector>

#include "../platform/frame.h"

namespace vorn::host {

// The frame size hosts open for: the kit's 640x480 graphics mode.
constexpr int kBaseFrameWidth = 640;
constexpr int kBaseFrameHeight = 480;

struct Viewport {
  int x = 0, y = 0, w = 0, h = 0;  // the frame's place in the window
};

// The largest size with the frame's aspect that fits the window, centred: an integer scale
// when the window is one, a fractional one otherwise.
Viewport Letterbox(int window_w, int window_h, int frame_w, int frame_h);

// The largest whole-step scale of the frame that fits the window, centred, so every mode
// pixel is a square of the same size; a window smaller than the frame gets Letterbox.
Viewport WholeStepLetterbox(int window_w, int window_h, int frame_w, int frame_h);

// The frame's place on a web page's stage of stage_w x stage_h device pixels, which are
// css_w x css_h CSS pixels. Where the frame fits at one mode pixel per CSS pixel, whole steps
// of device pixels (WholeStepLetterbox); where it does not (a phone's screen), the largest
// size that fits (Letterbox), which fills the narrow side, so the text stays as large as the
// screen allows rather than one device pixel per mode pixel.
Viewport PageFit(int stage_w, int stage_h, int css_w, int css_h, int frame_w, int frame_h);

// A part of a frame, in mode pixels; it may reach past the frame's edges (a margin there
// shows the stage's black).
struct FrameArea {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const FrameArea&, const FrameArea&) = default;
};

// The whole frame's place on the stage when only `shown` of it is to be seen: `shown` placed
// by PageFit as if it were the frame, the rest of the frame beyond it (reaching past the
// stage, which clips it). An empty `shown` is the whole frame.
Viewport PageFitArea(int stage_w, int stage_h, int css_w, int css_h, int frame_w, int frame_h,
                     const FrameArea& shown);

// Whether a frame placed at `v` has fewer device pixels than mode pixels across or down, so
// that a scaling that picks one mode pixel per device pixel would drop whole strokes of the
// font; the page then smooths the scaling instead.
bool Shrunk(const Viewport& v, int frame_w, int frame_h);

// The mode pixel under window pixel (wx, wy), held at the frame's edges.
void WindowToFrame(const Viewport& v, int frame_w, int frame_h, int wx, int wy, int& fx,
                   int& fy);

// The largest integer scale at which a frame fits the desktop (at least 1).
int FittingScale(int desktop_w, int desktop_h, int frame_w, int frame_h);

// The frame's pixels as 0x00RRGGBB words, rows `pitch_bytes` apart: a 32-bit page as it is
// (blue, green, red and an unused byte already), anything else converted by ScanOut into
// `scratch`. Null for a blank frame.
const void* XrgbPixels(const pc::Frame& frame, std::vector<uint32_t>& scratch, int& pitch_bytes);

}  // namespace vorn::host
