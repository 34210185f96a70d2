// The slide presentation of VORN: the title picture, the four rating pictures, each left by a
// left-button click inside its hot-spot, and the closing wait.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/keyboard.h"

namespace vorn {

namespace presenter {

// One stage: the picture on screen while it waits, and its hot-spot. A point is inside when
// left < x < right and top < y < bottom; the four limits themselves lie outside.
struct Stage {
  std::string_view picture;
  int16_t left, right, top, bottom;
};

inline constexpr std::array<Stage, 5> kStages{{
    {"C:\\VORN\\VORN.BMP", 382, 602, 386, 430},
    {"C:\\VORN\\G.BMP", 292, 600, 371, 479},
    {"C:\\VORN\\B.BMP", 326, 384, 321, 393},
    {"C:\\VORN\\A.BMP", 322, 352, 359, 465},
    {"C:\\VORN\\F.BMP", 304, 598, 325, 403},
}};

// Seconds the last picture stays up after its click, unless a key is pressed.
inline constexpr int kClosingWaitSeconds = 10;

// How the presentation takes its input.
struct PresentationOptions {
  // Keys act as a press on the current picture's button as well as clicks: Space, Enter,
  // Right and Page Down (what presentation clickers send). Each key press advances one
  // picture. Off: the pictures take only clicks, and keys change nothing until the closing
  // wait, which a key ends in either case.
  bool keys = false;
  // Told the stage's index (0 the title, 1 to 4 G, B, A, F) once its picture is drawn, before
  // the wait for its click: for a host that reports the slides (the web page's events).
  std::function<void(size_t stage)> picture_shown = {};
};

// The whole presentation on the current machine, from the mode switch to the return to text
// mode. Returns normally at the end; a failure inside the library ends the program there.
void RunPresentation(const PresentationOptions& options = {});

// Whether a key acts as a press on the button when keys are on.
bool IsButtonKey(const pc::Key& key);

}  // namespace presenter

}  // namespace vorn
