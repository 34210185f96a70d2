// Lines, spans, boxes and circles on the active page, clipped to the clip rectangle.
//
// Each primitive turns its colour into the mode's pixel value once. Lines, box sides and
// circle outlines go pixel by pixel; spans, and with them filled boxes and circles, are
// filled as runs.
#include "draw/shapes.h"

#include <algorithm>
#include <cstdlib>

#include "video/frame_access.h"
#include "video/pixels.h"
#include "video/screen_state.h"

namespace vorn {

namespace {

// The colour as the mode stores it: the packed value cut to the pixel's width.
uint32_t PixelValueOf(int32_t colour) {
  const uint32_t v = uint32_t(PackColour(colour));
  switch (Screen.BytesPerPixel) {
    case 1: return v & 0xFFu;
    case 2: return v & 0xFFFFu;
    case 3: return v & 0xFFFFFFu;
    default: return v;
  }
}

bool InsideClip(int x, int y) {
  return x >= Screen.ClipLeft && x < Screen.ClipRight && y >= Screen.ClipTop &&
         y < Screen.ClipBottom;
}

void Plot(int x, int y, uint32_t value) {
  if (InsideClip(x, y)) StorePixel(LinearAddress(int16_t(x), int16_t(y)), value);
}

// The span of row y from a to b (a <= b), clipped, in a pattern laid out once per figure.
void FillSpan(int y, int a, int b, const RunPattern& pattern) {
  if (b >= Screen.ClipRight) b = Screen.ClipRight - 1;
  if (a < Screen.ClipLeft) a = Screen.ClipLeft;
  if (b < Screen.ClipLeft || a >= Screen.ClipRight || y < Screen.ClipTop ||
      y >= Screen.ClipBottom) {
    return;
  }
  FillPixels(LinearAddress(int16_t(a), int16_t(y)), pattern, size_t(b - a + 1));
}

void Span(int y, int x1, int x2, const RunPattern& pattern) {
  FillSpan(int16_t(y), std::min<int>(int16_t(x1), int16_t(x2)),
           std::max<int>(int16_t(x1), int16_t(x2)), pattern);
}

RunPattern PatternOf(int32_t colour) {
  return RunPattern(PixelValueOf(colour), Screen.BytesPerPixel);
}

// The integer walk of the circles: one step along a quarter of radius r.
struct CircleWalk {
  explicit CircleWalk(int r) : d(-2 * r), i(0), j(r) {}
  void Step() {
    ++i;
    if (d < 0) {
      d += 4 * i;
    } else {
      d += 4 * (i - j);
      --j;
    }
  }
  int d, i, j;
};

// A line along a row: the same pixels and pattern bits as the walk below, with each run of
// set bits filled as a span.
void DrawRowLine(int y, int x1, int x2, int32_t colour, uint16_t pattern) {
  const RunPattern fill = PatternOf(colour);
  const int step = x1 > x2 ? -1 : 1;
  uint32_t bits = pattern;
  int run_start = 0;
  bool in_run = false;
  for (int x = x1;; x += step) {
    bits = ((bits << 1) | (bits >> 15)) & 0xFFFFu;
    const bool on = bits & 1u;
    if (on && !in_run) run_start = x;
    if (!on && in_run) Span(y, run_start, x - step, fill);
    in_run = on;
    if (x == x2) break;
  }
  if (in_run) Span(y, run_start, x2, fill);
}

}  // namespace

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour,
              uint16_t pattern) {
  // Along a row, runs pay off once the line is long enough to amortise laying out the fill.
  constexpr int kShortestRowLine = 32;
  if (y1 == y2 && std::abs(int(x2) - int(x1)) >= kShortestRowLine) {
    DrawRowLine(y1, x1, x2, colour, pattern);
    return;
  }
  const uint32_t value = PixelValueOf(colour);
  const int dx = std::abs(int(x2) - int(x1));
  const int dy = std::abs(int(y2) - int(y1));
  const int sx = x1 > x2 ? -1 : 1;
  const int sy = y1 > y2 ? -1 : 1;
  const bool x_major = dy < dx;
  const int major = x_major ? dx : dy;
  const int minor = x_major ? dy : dx;
  // A straight step moves along the major axis only.
  const int straight_x = x_major ? sx : 0;
  const int straight_y = x_major ? 0 : sy;

  int x = x1, y = y1;
  int d = 2 * minor - major;
  uint32_t bits = pattern;
  for (int k = 0; k <= major; ++k) {
    // Every pixel takes the next bit from the top, whether or not it is inside the clip.
    bits = ((bits << 1) | (bits >> 15)) & 0xFFFFu;
    if (bits & 1u) Plot(x, y, value);
    if (d >= 0) {
      x += sx;
      y += sy;
      d += 2 * (minor - major);
    } else {
      x += straight_x;
      y += straight_y;
      d += 2 * minor;
    }
  }
}

void DrawHLine(int16_t y, int16_t x1, int16_t x2, int32_t colour) {
  Span(y, x1, x2, PatternOf(colour));
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  const RunPattern pattern = PatternOf(colour);
  const int left = std::max(int(std::min(x1, x2)), int(Screen.ClipLeft));
  const int right = std::min(int(std::max(x1, x2)), Screen.ClipRight - 1);
  const int top = std::max(int(std::min(y1, y2)), int(Screen.ClipTop));
  const int bottom = std::min(int(std::max(y1, y2)), Screen.ClipBottom - 1);
  if (left > right || top > bottom) return;
  FillRows(LinearAddress(int16_t(left), int16_t(top)), pattern, size_t(right - left + 1),
           size_t(bottom - top + 1));
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  const uint32_t value = PixelValueOf(colour);
  const RunPattern pattern(value, Screen.BytesPerPixel);
  const int xa = std::min(x1, x2), xb = std::max(x1, x2);
  const int ya = std::min(y1, y2), yb = std::max(y1, y2);
  FillSpan(ya, xa, xb, pattern);
  for (int y = ya + 1; y <= yb - 1; ++y) {
    Plot(xa, y, value);
    if (xb != xa) Plot(xb, y, value);
  }
  if (yb != ya) FillSpan(yb, xa, xb, pattern);
}

void DrawCircle(int16_t cx, int16_t cy, int16_t r, int32_t colour) {
  if (r <= 0) return;
  const uint32_t value = PixelValueOf(colour);
  auto plot = [&](int x, int y) { Plot(int16_t(x), int16_t(y), value); };

  // Top: from the top pixel out to the diagonal.
  int top = cy - r;
  {
    CircleWalk w(r);
    plot(cx, cy - r);
    do {
      w.Step();
      plot(cx - w.i, cy - w.j);
      plot(cx + w.i, cy - w.j);
      top = cy - w.j;
    } while (w.i < w.j);
  }
  // Upper sides: from the side pixels up to the rows the top walk has written.
  {
    CircleWalk w(r);
    plot(cx - r, cy);
    plot(cx + r, cy);
    do {
      w.Step();
      if (cy - w.i <= top) break;
      plot(cx - w.j, cy - w.i);
      plot(cx + w.j, cy - w.i);
    } while (w.i <= w.j);
  }
  // Lower sides: the bottom pixel, then the sides from the centre row down to the diagonal.
  int px = cx + r, py = cy;
  {
    CircleWalk w(r);
    plot(cx, cy + r);
    do {
      w.Step();
      px = cx + w.j;
      py = cy + w.i;
      plot(cx + w.j, cy + w.i);
      plot(cx - w.j, cy + w.i);
    } while (w.i < w.j);
  }
  // Bottom: from the bottom pixel out until the point the side walk ended on.
  {
    CircleWalk w(r);
    do {
      w.Step();
      if (cx + w.i == px && cy + w.j == py) break;
      plot(cx + w.i, cy + w.j);
      plot(cx - w.i, cy + w.j);
    } while (w.i < w.j);
  }
}

namespace {

// A cap of a filled circle: the rows the walk crosses beyond the middle walks, above the
// centre (side -1) or below it (side +1). A row's span is drawn once the walk leaves the
// row, so the row it ends on is left to the middle walk; `stop(right, row)` ends it early at
// a row already drawn. Returns the last row the walk reached.
template <typename SpanFn, typename StopFn>
int FillCap(int cx, int cy, int r, int side, const SpanFn& span, const StopFn& stop) {
  CircleWalk w(r);
  int row = cy, left = 0, right = 0;
  bool remembered = false;
  do {
    ++w.i;
    if (w.d < 0) {
      w.d += 4 * w.i;
    } else {
      if (remembered) span(row, left, right);
      w.d += 4 * (w.i - w.j);
      --w.j;
    }
    row = cy + side * w.j;
    left = cx - w.i;
    right = cx + w.i;
    remembered = true;
    if (stop(right, row)) break;
  } while (w.i < w.j);
  return row;
}

}  // namespace

void FillCircle(int16_t cx, int16_t cy, int16_t r, int32_t colour) {
  if (r <= 0) return;
  const RunPattern pattern = PatternOf(colour);
  auto span = [&](int y, int xa, int xb) { Span(y, xa, xb, pattern); };

  // Top cap: the rows above the upper middle; the last one is left to the middle walk.
  const int top = FillCap(cx, cy, r, -1, span, [](int, int) { return false; });
  // Upper middle: the centre row, then the rows above it up to the cap.
  {
    CircleWalk w(r);
    span(cy, cx - r, cx + r);
    do {
      w.Step();
      span(cy - w.i, cx - w.j, cx + w.j);
      if (cy - w.i <= top) break;
    } while (w.i <= w.j);
  }
  // Lower middle: the rows below the centre down to the diagonal.
  int px = cx + r, py = cy;
  {
    CircleWalk w(r);
    do {
      w.Step();
      px = cx + w.j;
      py = cy + w.i;
      span(cy + w.i, cx - w.j, cx + w.j);
    } while (w.i < w.j);
  }
  // Bottom cap: as the top cap, mirrored, until it meets the lower middle's last row.
  FillCap(cx, cy, r, +1, span, [&](int right, int row) { return right == px && row == py; });
}

}  // namespace vorn
