// The text screen as text: see screen_text.h.
#include "host/screen_text.h"

#include <vector>

namespace vorn::host {

// Reads the frame's cells row by row, cuts each row's trailing blanks, then drops the empty rows
// at the end. Empty rows in between stay: "AB", "", "C", "" becomes "AB\n\nC".
std::string ScreenText(const pc::Frame& frame) {
  if (frame.kind != pc::Frame::Kind::kText) return {};
  std::vector<std::string> rows;
  for (size_t row = 0; row < frame.rows; ++row) {
    std::string line;
    for (size_t column = 0; column < frame.columns; ++column) {
      const size_t at = row * frame.columns + column;
      // The character is the cell's low byte; a cell beyond the end of `cells` counts as 0 and so
      // becomes a blank.
      const uint8_t ch = at < frame.cells.size() ? uint8_t(frame.cells[at] & 0xFF) : 0;
      line += (ch > 0x20 && ch < 0x7F) ? char(ch) : ' ';
    }
    line.erase(line.find_last_not_of(' ') + 1);  // npos + 1 is 0: a blank row becomes empty
    rows.push_back(std::move(line));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) text += '\n';
    text += rows[i];
  }
  return text;
}

}  // namespace vorn::host
