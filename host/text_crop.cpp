// The part of a text screen a page shows: see text_crop.h.
#include "host/text_crop.h"

#include <algorithm>

namespace vorn::host {
namespace {

constexpr int kCellWidth = 8, kCellHeight = 16;

bool Blank(uint16_t cell) {
  // The low byte is the character and bits 12 to 14 the background; bit 15 and the foreground are
  // ignored. So 0x0720 is blank, but 0x1720, a space on background 1, counts as written.
  const uint8_t ch = cell & 0xFF, background = (cell >> 12) & 0x07;
  return (ch == 0 || ch == ' ' || ch == 0xFF) && background == 0;
}

}  // namespace

CellBox WrittenCells(const pc::Frame& frame) {
  CellBox box;
  if (frame.kind != pc::Frame::Kind::kText) return box;
  // Bounds the loop when the frame holds fewer cells than its size claims; zero columns give zero
  // cells, so the division below is never reached.
  const size_t cells = std::min(frame.cells.size(), size_t(frame.columns) * frame.rows);
  for (size_t i = 0; i < cells; ++i) {
    if (Blank(frame.cells[i])) continue;
    const int row = int(i / frame.columns), column = int(i % frame.columns);
    // Right and bottom are exclusive: in 80 columns, cell 85 gives {5, 1, 6, 2}.
    box = Union(box, CellBox{column, row, column + 1, row + 1});
  }
  return box;
}

CellBox Union(const CellBox& a, const CellBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool TextCrop::See(const pc::Frame& frame) {
  const FrameArea before = Shown();
  text_ = frame.kind == pc::Frame::Kind::kText;
  if (text_) {
    if (frame.columns != columns_ || frame.rows != rows_) {
      // Another text size: what was written on the old one says nothing of this one.
      columns_ = frame.columns;
      rows_ = frame.rows;
      written_ = {};
    }
    // Only grows while the size stays the same, so erasing text does not shrink the area.
    written_ = Union(written_, WrittenCells(frame));
  }
  return Shown() != before;
}

FrameArea TextCrop::Shown() const {
  if (!text_) return {};
  CellBox box = Union(expected_, written_);
  box.left = std::max(box.left, 0);
  box.top = std::max(box.top, 0);
  box.right = std::min(box.right, int(columns_));
  box.bottom = std::min(box.bottom, int(rows_));
  if (box.empty()) return {};
  const int margin_x = kCellWidth / 2, margin_y = kCellWidth / 2;
  // Box {2, 1, 5, 2} gives x 12, y 12, width 32, height 24; a box at column 0 starts at x -4.
  return {box.left * kCellWidth - margin_x, box.top * kCellHeight - margin_y,
          (box.right - box.left) * kCellWidth + 2 * margin_x,
          (box.bottom - box.top) * kCellHeight + 2 * margin_y};
}

}  // namespace vorn::host
