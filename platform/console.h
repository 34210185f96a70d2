// The text console: the text screen services both programs take from the platform.
//
// vorntst runs them on the terminal it was started from; vorn on the emulated text screen of
// the video adapter (whose lines are echoed to the terminal vorn was started from).
#pragma once

#include <string_view>

namespace vorn::pc {

void ConsoleClear();                  // blank screen, cursor to row 1, column 1
void ConsoleSelectTextScreen();       // show the text screen (no change when shown)
void ConsoleSelectCgaScreen();        // the 320x200 four-colour screen, a passing state
void ConsoleSetTextSize(int columns, int rows);  // 40 or 80 columns, 25 rows
void ConsoleMoveCursor(int row, int column);     // 1-based
void ConsoleWriteLine(std::string_view text);    // text, then cursor to column 1 of next row

}  // namespace vorn::pc
