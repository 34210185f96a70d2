// The window frontend (SDL2): shows the emulated display in a window and feeds the window's
// mouse and keyboard into the machine. A threaded host of the frontend protocol
// (frontend_protocol.h): the window, its event pump and the presentation own the main thread,
// which SDL requires; the program runs on a second thread.
//
// Window keys: Alt+Enter toggles full screen; F12 saves the visible frame as a PNG in the
// current directory and prints its full path. A key held down is one press (no auto-repeat).
// Closing the window ends the program at its next safe point.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "frontend_protocol.h"
#include "../platform/machine.h"

namespace vorn::host {

class SdlFrontend final : public ThreadedFrontend {
 public:
  // Main thread: opens the window for `machine`. Returns null, with the reason in `error`,
  // when there is no display.
  static std::unique_ptr<SdlFrontend> Open(pc::Machine& machine, std::string_view title,
                                           std::string& error);
  ~SdlFrontend() override;

  // For measurements: delivers a mouse event as the window does, from the frontend thread's
  // event queue (x, y in window pixels). Any thread.
  static void PushMouseEvent(int window_x, int window_y, bool left_down);
  // The window's size in window pixels (main thread).
  void WindowSize(int& width, int& height) const;
  // The window's icon: width x height pixels, 0xAARRGGBB, rows from the top (main thread).
  void SetIcon(int width, int height, std::span<const uint32_t> argb);
  int RefreshHz() const override;

 private:
  struct Sdl;
  explicit SdlFrontend(pc::Machine& machine);

  // ThreadedFrontend
  void Pump(pc::Clock::time_point until) override;
  void Wake() override;
  void Present(const pc::Frame& frame) override;

  void HandleEvent(const void* event);
  void Redraw();  // the texture again, after the window was exposed or resized
  void ToggleFullScreen();
  void SaveScreenshot();

  std::unique_ptr<Sdl> sdl_;
};

}  // namespace vorn::host
