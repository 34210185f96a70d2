// Where the text console's operations go when a program runs on a real text terminal.
//
// The functions of console.h act on the current machine's emulated text screen. A program
// that runs on the terminal it was started from (vorntst) installs a backend here for its
// run; while one is installed, every console operation goes to it instead. Tests install a
// recording backend the same way.
#pragma once

#include <string_view>

namespace vorn::pc {

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  virtual void Clear() = 0;                          // blank screen, cursor to row 1, column 1
  virtual void SelectTextScreen() = 0;               // show the text screen
  virtual void SelectCgaScreen() = 0;                // the 320x200 four-colour screen
  virtual void SetTextSize(int columns, int rows) = 0;
  virtual void MoveCursor(int row, int column) = 0;  // 1-based
  virtual void WriteLine(std::string_view text) = 0; // text, then column 1 of the next row
};

namespace detail {
inline ConsoleBackend* console_backend = nullptr;
}  // namespace detail

// The installed backend, or null when the console acts on the emulated text screen.
inline ConsoleBackend* InstalledConsoleBackend() { return detail::console_backend; }

// Installs a backend for the scope's lifetime (program thread only).
class ConsoleBackendScope {
 public:
  explicit ConsoleBackendScope(ConsoleBackend& backend) : previous_(detail::console_backend) {
    detail::console_backend = &backend;
  }
  ~ConsoleBackendScope() { detail::console_backend = previous_; }
  ConsoleBackendScope(const ConsoleBackendScope&) = delete;
  ConsoleBackendScope& operator=(const ConsoleBackendScope&) = delete;

 private:
  ConsoleBackend* previous_;
};

}  // namespace vorn::pc
