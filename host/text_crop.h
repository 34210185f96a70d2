// The part of a program's text screen that a page shows where the whole screen would be too
// small to read (a phone held upright): the cells that hold text, with a margin, as a box that
// only grows over the run, so that the screen neither jumps between the program's screens nor
// hides a character it wrote.
#pragma once

#include <cstdint>

#include "../platform/frame.h"
#include "viewport.h"

namespace vorn::host {

// Cells [left, right) x [top, bottom) of a text screen, counted from 0.
struct CellBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const CellBox&, const CellBox&) = default;
};

// The smallest box of the cells of a text frame that show something: a character other than
// a blank (0, 32 or 255), or a background other than black. Empty for a graphics frame.
CellBox WrittenCells(const pc::Frame& frame);

// The smallest box holding both; an empty box adds nothing.
CellBox Union(const CellBox& a, const CellBox& b);

class TextCrop {
 public:
  // The cells the program is known to write on its screens (its longest line, its lowest
  // row), shown from the start, before it has written them.
  void Expect(const CellBox& cells) { expected_ = cells; }

  // Takes in a frame the program presented; true when the area to show has changed.
  bool See(const pc::Frame& frame);

  // The area of the last frame seen to show: the expected and written cells and half a cell
  // around them, in mode pixels. Empty (the whole frame) for a graphics frame, or a text
  // screen with nothing expected or written yet.
  FrameArea Shown() const;

 private:
  CellBox expected_, written_;
  bool text_ = false;
  uint16_t columns_ = 0, rows_ = 0;
};

}  // namespace vorn::host
