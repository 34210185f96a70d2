// A frame on a host's screen: the scale a window opens at, the letterboxed place of the frame, and the
// mapping of window pixels back to mode pixels that mouse input takes.
#include <gtest/gtest.h>

#include "host/viewport.h"

namespace vorn {

namespace {

using host::Viewport;

// Each side of the place found against the one expected, named by the window's size.
void ExpectViewport(const Viewport& v, const Viewport& expected, int window_w, int window_h) {
  EXPECT_EQ(v.x, expected.x) << window_w << "x" << window_h;
  EXPECT_EQ(v.y, expected.y) << window_w << "x" << window_h;
  EXPECT_EQ(v.w, expected.w) << window_w << "x" << window_h;
  EXPECT_EQ(v.h, expected.h) << window_w << "x" << window_h;
}

TEST(ViewportTest, OpensAtTheLargestIntegerScaleThatFits) {
  EXPECT_EQ(host::FittingScale(1280, 1024, 640, 480), 2);
  EXPECT_EQ(host::FittingScale(1920, 1080, 640, 480), 2);  // 3 x 480 = 1440 > 1080
  EXPECT_EQ(host::FittingScale(2560, 1440, 640, 480), 3);
  EXPECT_EQ(host::FittingScale(3840, 2160, 640, 480), 4);
  EXPECT_EQ(host::FittingScale(1279, 959, 640, 480), 1);
  EXPECT_EQ(host::FittingScale(600, 400, 640, 480), 1);    // never below 1
}

TEST(ViewportTest, LetterboxKeepsTheAspectRatio) {
  struct Case {
    int window_w, window_h, frame_w, frame_h;
    Viewport expected;
  } cases[] = {
      {1280, 960, 640, 480, {0, 0, 1280, 960}},     // the window as it opens
      {1000, 600, 640, 480, {100, 0, 800, 600}},    // too wide: bars left and right
      {800, 1000, 640, 480, {0, 200, 800, 600}},    // too tall: bars above and below
      {1280, 960, 640, 400, {0, 80, 1280, 800}},    // the 80x25 text screen in that window
  };
  for (const Case& c : cases) {
    ExpectViewport(host::Letterbox(c.window_w, c.window_h, c.frame_w, c.frame_h), c.expected,
                   c.window_w, c.window_h);
  }
}

TEST(ViewportTest, WholeStepsKeepEveryModePixelTheSameSquare) {
  struct Case {
    int window_w, window_h, frame_w, frame_h;
    Viewport expected;
  } cases[] = {
      {1280, 960, 640, 480, {0, 0, 1280, 960}},      // exactly 2
      {1920, 1000, 640, 480, {320, 20, 1280, 960}},  // 2.08 tall, 3 wide: 2, centred
      {1000, 600, 640, 480, {180, 60, 640, 480}},    // 1.25 fits: 1, not 1.25
      {1280, 960, 640, 400, {0, 80, 1280, 800}},     // the text screen
      {480, 360, 640, 480, {0, 0, 480, 360}},        // smaller than the frame: shrunk to fit
  };
  for (const Case& c : cases) {
    ExpectViewport(host::WholeStepLetterbox(c.window_w, c.window_h, c.frame_w, c.frame_h),
                   c.expected, c.window_w, c.window_h);
  }
}

TEST(ViewportTest, PageFitsWholeStepsWhereTheFrameFitsAndFillsANarrowScreen) {
  struct Case {
    int stage_w, stage_h, css_w, css_h, frame_w, frame_h;
    Viewport expected;
  } cases[] = {
      {1400, 1000, 1400, 1000, 640, 480, {60, 20, 1280, 960}},     // a desktop: 2
      {2800, 2000, 1400, 1000, 640, 480, {120, 40, 2560, 1920}},    // at ratio 2: 4 device pixels
      {1050, 750, 700, 500, 640, 480, {205, 135, 640, 480}},       // ratio 1.5: 1, sharp
      {1170, 2200, 390, 733, 640, 480, {0, 661, 1170, 877}},       // a phone upright, ratio 3
      {1170, 2200, 390, 733, 640, 400, {0, 734, 1170, 731}},       // the text screen there
      {2100, 1062, 700, 354, 640, 400, {200, 0, 1699, 1062}},      // the phone on its side
      {1280, 1600, 640, 800, 640, 480, {0, 320, 1280, 960}},       // exactly one CSS step wide
  };
  for (const Case& c : cases) {
    ExpectViewport(host::PageFit(c.stage_w, c.stage_h, c.css_w, c.css_h, c.frame_w, c.frame_h),
                   c.expected, c.css_w, c.css_h);
  }
}

// A part of the frame placed as PageFit places a frame of its size, the whole frame around it;
// below one device pixel per mode pixel the frame counts as shrunk (the page smooths it).
TEST(ViewportTest, PageFitsAPartOfTheFrameAndTellsWhenItIsShrunk) {
  const host::FrameArea text{-4, -4, 496, 72};  // 61 columns and 4 rows of 80x25, a margin
  struct Case {
    int stage_w, stage_h, css_w, css_h;
    host::FrameArea shown;
    Viewport expected;
    bool shrunk;
  } cases[] = {
      // A phone upright at ratio 3: the part fills the width, 2.36 device pixels a mode pixel.
      {1170, 173, 390, 57, text, {10, 12, 1509, 943}, false},
      // A 500 CSS pixel element at ratio 1: the part fits at one step, the frame does not.
      {500, 300, 500, 300, text, {6, 118, 640, 400}, false},
      {500, 300, 500, 300, {}, {10, 0, 480, 300}, true},
      // A 320 CSS pixel phone at ratio 1: the part too is shrunk.
      {320, 47, 320, 47, text, {3, 3, 412, 258}, true},
  };
  for (const Case& c : cases) {
    const Viewport v = host::PageFitArea(c.stage_w, c.stage_h, c.css_w, c.css_h, 640, 400, c.shown);
    ExpectViewport(v, c.expected, c.css_w, c.css_h);
    EXPECT_EQ(host::Shrunk(v, 640, 400), c.shrunk) << c.css_w << "x" << c.css_h;
  }
}

TEST(ViewportTest, PointerMapsBackThroughTheSameScale) {
  struct Case {
    Viewport v;
    int wx, wy, fx, fy;
  } cases[] = {
      {{0, 0, 1280, 960}, 0, 0, 0, 0},
      {{0, 0, 1280, 960}, 1, 1, 0, 0},          // both window pixels of mode pixel 0
      {{0, 0, 1280, 960}, 766, 774, 383, 387},  // stage 1's first inside pixel
      {{0, 0, 1280, 960}, 765, 773, 382, 386},  // and its limits
      {{0, 0, 1280, 960}, 1279, 959, 639, 479},
      {{100, 0, 800, 600}, 100, 0, 0, 0},       // letterboxed at 1.25
      {{100, 0, 800, 600}, 544, 447, 355, 357},
      {{100, 0, 800, 600}, 50, 300, 0, 240},    // on the left bar: held at the edge
      {{100, 0, 800, 600}, 950, 300, 639, 240}, // on the right bar
  };
  for (const Case& c : cases) {
    int fx = -1, fy = -1;
    host::WindowToFrame(c.v, 640, 480, c.wx, c.wy, fx, fy);
    EXPECT_EQ(fx, c.fx) << "window " << c.wx << ", " << c.wy;
    EXPECT_EQ(fy, c.fy) << "window " << c.wx << ", " << c.wy;
  }
}

}  // namespace

}  // namespace vorn
