// The adapter's text screen: columns x rows cells of character and attribute, and the cursor.
// The console services (console.h) write here; frames of the text modes are taken from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::pc {

class TextScreen {
 public:
  static constexpr uint8_t kDefaultAttribute = 0x07;  // light grey on black

  TextScreen();

  // A fresh, blank screen of that size (what a text mode set does).
  void Reset(int columns, int rows);
  void Clear();                        // blank cells, cursor to the top-left cell
  void MoveCursor(int row, int column);  // 0-based, kept inside the screen
  // Writes the characters from the cursor on (wrapping at the right edge, scrolling at the
  // bottom; CR returns to column 0 and LF goes down a row, as the BIOS teletype does), then
  // moves the cursor to column 0 of the next row.
  void WriteLine(std::string_view text);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  uint8_t character(int row, int column) const;
  uint8_t attribute(int row, int column) const;
  std::string RowText(int row) const;  // the row's characters, trailing blanks removed
  const std::vector<uint16_t>& cells() const { return cells_; }  // char | attribute << 8
  uint64_t changes() const { return changes_; }  // increases with every change

 private:
  void Put(uint8_t ch);
  void NewLine();

  int columns_ = 80, rows_ = 25;
  int cursor_row_ = 0, cursor_column_ = 0;
  std::vector<uint16_t> cells_;
  uint64_t changes_ = 0;
};

}  // namespace vorn::pc
