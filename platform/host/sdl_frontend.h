// The window frontend (SDL2): shows the emulated display in a window and feeds the window's
// mouse and keyboard into the machine.
//
// Threads: the frontend owns the calling (main) thread, which SDL requires: window, event
// pump, presentation at the display's refresh. The program runs on a second thread. Mouse and
// key events are delivered from the frontend thread into the mouse driver and the keyboard
// buffer, so the event routine runs asynchronously, as on a DOS machine. Video memory belongs
// to the program thread alone: the picture reaches the window only through frames the program
// thread publishes at its safe points (asked for with kFrameDue at each refresh while it runs,
// and taken whenever it begins to wait).
//
// Window keys: Alt+Enter toggles full screen; F12 saves the visible frame as a PNG in the
// current directory. Closing the window ends the program at its next safe point.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.h"
#include "platform/machine.h"

namespace vorn::pc {

class SdlFrontend final : public Frontend {
 public:
  // Main thread: opens the window for `machine`. Returns null, with the reason in `error`,
  // when there is no display.
  static std::unique_ptr<SdlFrontend> Open(Machine& machine, std::string_view title,
                                           std::string& error);
  ~SdlFrontend() override;
  SdlFrontend(const SdlFrontend&) = delete;
  SdlFrontend& operator=(const SdlFrontend&) = delete;

  // Main thread: runs `flow` as the program (RunProgram) on a second thread while this thread
  // pumps events and presents frames; returns the program's exit status once it has ended.
  int Run(const std::function<void()>& flow);

  // For measurements: called on the frontend thread after a frame is on screen, with the
  // frame and the time it was presented.
  using PresentObserver = std::function<void(const Frame&, Clock::time_point)>;
  void SetPresentObserver(PresentObserver observer) { observer_ = std::move(observer); }
  // For measurements: delivers a mouse event as the window does, from the frontend thread's
  // event queue (x, y in window pixels). Any thread.
  static void PushMouseEvent(int window_x, int window_y, bool left_down);
  // The window's size in window pixels (main thread).
  void WindowSize(int& width, int& height) const;
  // The display's refresh rate, at which frames are presented.
  int RefreshHz() const;

  // The window's scale and the mapping from window pixels to mode pixels (frontend thread).
  struct Viewport {
    int x = 0, y = 0, w = 0, h = 0;  // the frame's place in the window, letterboxed
  };
  static Viewport Letterbox(int window_w, int window_h, int frame_w, int frame_h);
  static void WindowToFrame(const Viewport& v, int frame_w, int frame_h, int wx, int wy,
                            int& fx, int& fy);
  // The frame's pixels in the window texture's format (0x00RRGGBB words, rows `pitch_bytes`
  // apart): a 32-bit page as it is, anything else converted by ScanOut into `scratch`.
  static const void* WindowPixels(const Frame& frame, std::vector<uint32_t>& scratch,
                                  int& pitch_bytes);
  // The largest integer scale at which a frame fits the desktop (at least 1).
  static int FittingScale(int desktop_w, int desktop_h, int frame_w, int frame_h);

  // Frontend (program thread).
  void Publish(Frame frame) override;
  void WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                    Clock::time_point deadline) override;
  void EchoText(std::string_view line) override;

 private:
  struct Sdl;
  explicit SdlFrontend(Machine& machine);

  void Pump(Clock::time_point until);
  void HandleEvent(const void* event);
  void Present(bool new_frame);
  void SaveScreenshot();
  void WakeProgram();
  void WakeFrontend();  // any thread: the event pump returns at once

  Machine& machine_;
  std::unique_ptr<Sdl> sdl_;
  PresentObserver observer_;

  // Between the threads.
  std::mutex lock_;
  std::condition_variable input_arrived_;
  std::condition_variable program_caught_up_;
  uint64_t program_seen_events_ = 0;  // mouse events a finished pass of the program had seen
  Frame staged_;              // the latest published frame
  bool staged_fresh_ = false;
  bool program_waiting_ = false;
  bool quit_ = false;
  bool program_done_ = false;

  // Frontend thread only.
  Frame shown_;
  uint16_t buttons_ = 0;
  uint64_t last_button_event_ = 0;  // the driver's event count after the last button change
  int screenshots_ = 0;
};

}  // namespace vorn::pc
