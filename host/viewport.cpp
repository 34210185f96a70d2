// A frame's place on a host's screen: see viewport.h.
#include "host/viewport.h"

#include <algorithm>

namespace vorn::host {

Viewport Letterbox(int window_w, int window_h, int frame_w, int frame_h) {
  Viewport v;
  if (window_w <= 0 || window_h <= 0 || frame_w <= 0 || frame_h <= 0) return v;
  // Cross-multiplied in 64 bits, so the aspect ratios compare exactly without overflow. A 640x480
  // frame in a 1000x600 window gives 480000 > 384000: height limits, so the picture is 800x600 at
  // x = 100.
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
  // The check above leaves both quotients at least 1, so the scaled frame never exceeds the
  // window.
  const int scale = FittingScale(window_w, window_h, frame_w, frame_h);
  Viewport v;
  v.w = frame_w * scale;
  v.h = frame_h * scale;
  v.x = (window_w - v.w) / 2;
  v.y = (window_h - v.h) / 2;
  return v;
}

Viewport PageFit(int stage_w, int stage_h, int css_w, int css_h, int frame_w, int frame_h) {
  // CSS pixels only choose the method; the fit itself is in device pixels. A stage 1170 wide at
  // 390 CSS pixels takes Letterbox for a 640-wide frame, although one whole step would fit.
  if (css_w >= frame_w && css_h >= frame_h) {
    return WholeStepLetterbox(stage_w, stage_h, frame_w, frame_h);
  }
  return Letterbox(stage_w, stage_h, frame_w, frame_h);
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
    // The clamp needs `frame` to be at least 1. With origin 100 and size 800, window x 500 maps to
    // 400 * 640 / 800 = 320.
    return int(std::clamp<int64_t>(q, 0, frame - 1));
  };
  fx = map(wx, v.x, v.w, frame_w);
  fy = map(wy, v.y, v.h, frame_h);
}

int FittingScale(int desktop_w, int desktop_h, int frame_w, int frame_h) {
  if (frame_w <= 0 || frame_h <= 0) return 1;
  // The smaller quotient wins: 1920x1080 over 640x480 gives min(3, 2) = 2.
  return std::max(1, std::min(desktop_w / frame_w, desktop_h / frame_h));
}

const void* XrgbPixels(const pc::Frame& frame, std::vector<uint32_t>& scratch, int& pitch_bytes) {
  const int w = pc::FrameWidth(frame), h = pc::FrameHeight(frame);
  if (w <= 0 || h <= 0) return nullptr;
  // Returned without a copy only when the pitch and buffer size cover every row; `scratch` then
  // stays untouched.
  if (frame.kind == pc::Frame::Kind::kGraphics && frame.bits_per_pixel == 32 &&
      frame.pitch >= size_t(w) * 4 && frame.pixels.size() >= size_t(frame.pitch) * h) {
    pitch_bytes = frame.pitch;
    return frame.pixels.data();
  }
  // The result points into `scratch`, so it holds only until that vector is next resized or
  // destroyed.
  scratch.resize(size_t(w) * h);
  pc::ScanOut(frame, scratch);
  pitch_bytes = w * 4;
  return scratch.data();
}

}  // namespace vorn::host
