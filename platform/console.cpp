// The console services on the adapter's text screen. Screens are switched through the video
// BIOS (INT 10h AH=00h) as a DOS program switches them; lines written are also echoed
// through the frontend, so the text reaches the terminal the program was started from.
#include "platform/console.h"

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/safe_point.h"

namespace pc {
namespace {

void SetVgaMode(uint8_t mode) {
  Registers r;
  r.ax = mode;  // AH = 00h
  Int10(r);
}

bool InTextMode() {
  const uint16_t mode = Pc().video().current_mode();
  return mode == kModeText40 || mode == kModeText80;
}

}  // namespace

void ConsoleClear() {
  SafePoint();
  Pc().text().Clear();
}

void ConsoleSelectTextScreen() {
  if (!InTextMode()) SetVgaMode(kModeText80);
  SafePoint();
}

void ConsoleSelectCgaScreen() { SetVgaMode(kModeCga320); }

void ConsoleSetTextSize(int columns, int rows) {
  (void)rows;  // both text modes have 25 rows
  SetVgaMode(columns == 40 ? kModeText40 : kModeText80);
}

void ConsoleMoveCursor(int row, int column) {
  SafePoint();
  Pc().text().MoveCursor(row - 1, column - 1);
}

void ConsoleWriteLine(std::string_view text) {
  SafePoint();
  Machine& m = Pc();
  m.text().WriteLine(text);
  if (Frontend* f = m.frontend()) f->EchoText(text);
}

}  // namespace pc
