// The console services on the adapter's text screen. Screens are switched through the video
// BIOS (INT 10h AH=00h) as a DOS program switches them; lines written are also echoed
// through the frontend, so the text reaches the terminal the program was started from.
// While a console backend is installed (console_backend.h), every operation goes to it.
#include "platform/console.h"

#include "platform/bios.h"
#include "platform/console_backend.h"
#include "platform/machine.h"
#include "platform/safe_point.h"

namespace vorn::pc {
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
  if (ConsoleBackend* b = InstalledConsoleBackend()) return b->Clear();
  Pc().text().Clear();
}

void ConsoleSelectTextScreen() {
  if (ConsoleBackend* b = InstalledConsoleBackend()) return b->SelectTextScreen();
  if (!InTextMode()) SetVgaMode(kModeText80);
  SafePoint();
}

void ConsoleSelectCgaScreen() {
  if (ConsoleBackend* b = InstalledConsoleBackend()) return b->SelectCgaScreen();
  SetVgaMode(kModeCga320);
}

void ConsoleSetTextSize(int columns, int rows) {
  if (ConsoleBackend* b = InstalledConsoleBackend()) return b->SetTextSize(columns, rows);
  (void)rows;  // both text modes have 25 rows
  SetVgaMode(columns == 40 ? kModeText40 : kModeText80);
}

void ConsoleMoveCursor(int row, int column) {
  SafePoint();
  if (ConsoleBackend* b = InstalledConsoleBackend()) return b->MoveCursor(row, column);
  Pc().text().MoveCursor(row - 1, column - 1);
}

void ConsoleWriteLine(std::string_view text) {
  SafePoint();
  if (ConsoleBackend* b = InstalledConsoleBackend()) return b->WriteLine(text);
  Machine& m = Pc();
  m.text().WriteLine(text);
  // A headless machine shows no text screen: a failure's line ("VESA: Mode not found") goes
  // to standard error, the program's other lines nowhere.
  if (Frontend* f = m.frontend()) {
    f->EchoText(text);
  } else if (ReportingFailure()) {
    EchoLine(text);
  }
}

}  // namespace vorn::pc
