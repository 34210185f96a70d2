// The text screen of the text modes: cells of character and attribute, written the way the
// BIOS teletype writes them.
#include "platform/text_screen.h"

#include <algorithm>

namespace vorn::pc {
namespace {

// Keeps the screen as 16-bit cells in row order, character in the low byte, attribute in the high
// one. WriteLine feeds Put, which wraps and scrolls through NewLine; these two helpers leave
// raising the change count to the public calls.
constexpr uint16_t Blank(uint8_t attribute = TextScreen::kDefaultAttribute) {
  return uint16_t(' ' | attribute << 8);
}

}  // namespace

TextScreen::TextScreen() { Reset(80, 25); }

void TextScreen::Reset(int columns, int rows) {
  columns_ = std::clamp(columns, 1, 132);
  rows_ = std::clamp(rows, 1, 60);
  cells_.assign(size_t(columns_) * rows_, Blank());
  cursor_row_ = cursor_column_ = 0;
  ++changes_;
}

void TextScreen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Blank());
  cursor_row_ = cursor_column_ = 0;
  ++changes_;
}

void TextScreen::MoveCursor(int row, int column) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_column_ = std::clamp(column, 0, columns_ - 1);
  ++changes_;
}

void TextScreen::NewLine() {
  cursor_column_ = 0;
  if (++cursor_row_ < rows_) return;
  // Scroll up one row.
  std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), Blank());
  cursor_row_ = rows_ - 1;
}

void TextScreen::Put(uint8_t ch) {
  switch (ch) {
    case '\r': cursor_column_ = 0; return;
    case '\n': {
      const int column = cursor_column_;
      NewLine();
      // NewLine went to column 0, but LF alone keeps its column.
      cursor_column_ = column;
      return;
    }
    default: break;
  }
  uint16_t& cell = cells_[size_t(cursor_row_) * columns_ + cursor_column_];
  // The cell keeps its attribute: 'A' over 0x0720 gives 0x0741.
  cell = uint16_t(ch | (cell & 0xFF00));
  // Wraps at once, so 80 characters from column 0 of an 80-column screen, then WriteLine's
  // NewLine, leave an empty row below.
  if (++cursor_column_ == columns_) NewLine();
}

void TextScreen::WriteLine(std::string_view text) {
  for (char c : text) Put(uint8_t(c));
  NewLine();
  ++changes_;
}

uint8_t TextScreen::character(int row, int column) const {
  return uint8_t(cells_[size_t(row) * columns_ + column]);
}

uint8_t TextScreen::attribute(int row, int column) const {
  return uint8_t(cells_[size_t(row) * columns_ + column] >> 8);
}

std::string TextScreen::RowText(int row) const {
  std::string s;
  for (int c = 0; c < columns_; ++c) s += char(character(row, c));
  // In a blank row the search gives npos, and npos + 1 is 0, so everything is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace vorn::pc
