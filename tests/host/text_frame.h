// Text frames for the tests of what hosts make of a text screen.
#pragma once

#include <string_view>

#include "platform/frame.h"

namespace vorn::test {

// A text frame of `columns` x `rows` blank cells with grey on black attributes.
inline pc::Frame TextFrame(uint16_t columns, uint16_t rows) {
  pc::Frame f;
  f.kind = pc::Frame::Kind::kText;
  f.columns = columns;
  f.rows = rows;
  f.cells.assign(size_t(columns) * rows, uint16_t(' ' | 0x07 << 8));
  return f;
}

// Writes `text` at (row, column), counted from 0, in `attribute`.
inline void Put(pc::Frame& f, int row, int column, std::string_view text, uint8_t attribute = 0x07) {
  for (char c : text) f.cells[size_t(row) * f.columns + column++] = uint16_t(uint8_t(c) | attribute << 8);
}

}  // namespace vorn::test
