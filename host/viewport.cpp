// A frame's place on a host's screen: see viewport.h.
#include "host/viewport.h"

#include <algorithm>

namespace vorn::host {

// Scales and centres frames in integer arithmetic, widening products to 64 bits where they are
// divided. PageFit picks between the fractional and the whole-step letterbox, and PageFitArea
// applies that choice to a part of a frame, then extends the same scale to the whole.
// WindowToFrame runs a resulting Viewport backwards for pointer positions. Nothing is kept between
// calls.
Viewport Letterbox(int window_w, int window_h, int frame_w, int frame_h) {
  Viewport v;
  if (window_w <= 0 || window_h <= 0 || frame_w <= 0 || frame_h <= 0) return v;
  // Cross-multiplied aspect ratios tell which side limits the fit. A 640x480 frame in a 1000x600
  // window is limited by height: 600 high, 800 wide, x = 100.
  if (int64_t(window_w) * frame_h <= int64_t(window_h) * frame_w) {
    v.w = window_w;
    v.h = int(int64_t(window_w) * frame_h / frame_w);
  } else {
    v.h = window_h;
    v.w = int(int64_t(window_h) * frame_w / frame_h);
  }
  v.x = (window_w - v.w) / 2;
  v.y = (window_h - v.h) / 2;
  return v;
}

Viewport WholeStepLetterbox(int window_w, int window_h, int frame_w, int frame_h) {
  if (frame_w <= 0 || frame_h <= 0 || window_w < frame_w || window_h < frame_h) {
    return Letterbox(window_w, window_h, frame_w, frame_h);
  }
  const int scale = FittingScale(window_w, window_h, frame_w, frame_h);
  Viewport v;
  v.w = frame_w * scale;
  v.h = frame_h * scale;
  v.x = (window_w - v.w) / 2;
  v.y = (window_h - v.h) / 2;
  return v;
}

Viewport PageFit(int stage_w, int stage_h, int css_w, int css_h, int frame_w, int frame_h) {
  // The CSS size only chooses the rule; the result is in device pixels either way.
  if (css_w >= frame_w && css_h >= frame_h) {
    return WholeStepLetterbox(stage_w, stage_h, frame_w, frame_h);
  }
  return Letterbox(stage_w, stage_h, frame_w, frame_h);
}

Viewport PageFitArea(int stage_w, int stage_h, int css_w, int css_h, int frame_w, int frame_h,
                     const FrameArea& shown) {
  if (shown.w <= 0 || shown.h <= 0) return PageFit(stage_w, stage_h, css_w, css_h, frame_w, frame_h);
  const Viewport part = PageFit(stage_w, stage_h, css_w, css_h, shown.w, shown.h);
  // The part's scale: the larger of its two ratios, since the fit rounds the other side down.
  const bool by_width = int64_t(part.w) * shown.h >= int64_t(part.h) * shown.w;
  const int64_t num = by_width ? part.w : part.h, den = by_width ? shown.w : shown.h;
  // Floor division keeps the part's left and top edges where the fit put them.
  auto scaled_floor = [&](int64_t n) {
    // Division truncates towards zero, so a negative remainder needs one step down: at scale 3/2,
    // -3 gives -4.5 and becomes -5.
    const int64_t p = n * num;
    int64_t q = p / den;
    if (p % den != 0 && p < 0) --q;
    return int(q);
  };
  Viewport v;
  // Moves the frame back by the scaled offset, so that the corner of `shown` lands on the corner
  // of `part`.
  v.x = part.x - scaled_floor(shown.x);
  v.y = part.y - scaled_floor(shown.y);
  v.w = scaled_floor(frame_w);
  v.h = scaled_floor(frame_h);
  return v;
}

bool Shrunk(const Viewport& v, int frame_w, int frame_h) {
  return v.w < frame_w || v.h < frame_h;
}

void WindowToFrame(const Viewport& v, int frame_w, int frame_h, int wx, int wy, int& fx,
                   int& fy) {
  if (v.w <= 0 || v.h <= 0) {
    fx = fy = 0;
    return;
  }
  // Floor division, so a point left of or above the picture does not round towards it.
  auto map = [](int w, int origin, int size, int frame) {
    const int64_t num = int64_t(w - origin) * frame;
    int64_t q = num / size;
    if (num < 0 && q * size != num) --q;
    // The clamp needs `frame` to be at least 1, or its bounds would be reversed.
    return int(std::clamp<int64_t>(q, 0, frame - 1));
  };
  fx = map(wx, v.x, v.w, frame_w);
  fy = map(wy, v.y, v.h, frame_h);
}

int FittingScale(int desktop_w, int desktop_h, int frame_w, int frame_h) {
  if (frame_w <= 0 || frame_h <= 0) return 1;
  return std::max(1, std::min(desktop_w / frame_w, desktop_h / frame_h));
}

const void* XrgbPixels(const pc::Frame& frame, std::vector<uint32_t>& scratch, int& pitch_bytes) {
  const int w = pc::FrameWidth(frame), h = pc::FrameHeight(frame);
  if (w <= 0 || h <= 0) return nullptr;
  // This path returns a pointer into the frame itself, valid only while its pixels are; the size
  // check ensures `h` full rows can be read.
  if (frame.kind == pc::Frame::Kind::kGraphics && frame.bits_per_pixel == 32 &&
      frame.pitch >= size_t(w) * 4 && frame.pixels.size() >= size_t(frame.pitch) * h) {
    pitch_bytes = frame.pitch;
    return frame.pixels.data();
  }
  scratch.resize(size_t(w) * h);
  pc::ScanOut(frame, scratch);
  pitch_bytes = w * 4;
  return scratch.data();
}

}  // namespace vorn::host
