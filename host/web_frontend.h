// The web page frontend: the program compiled to WebAssembly runs on the page's one thread, a
// cooperative host of the frontend protocol (frontend_protocol.h). Its waits give the page its
// turn (Asyncify unwinds the program until the next input event or the wait's deadline, so an
// idle tab uses no processor time); the page's event handlers deliver pointer and key input
// into the mouse driver and the keyboard buffer in that turn, so the mouse event routine runs
// outside the program's flow, as on a DOS machine.
//
// The page (web/vorn_element.js) is the other half: it draws each presented frame into its
// canvas, places the canvas where PageFitArea says (on a text screen, only the part that holds
// text unless the page asks for the whole screen; smoothed where it is shrunk), shows the last
// echoed line and the exit status, and keeps the text screen as text for screen readers.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "frontend_protocol.h"
#include "text_crop.h"
#include "viewport.h"
#include "web_event.h"

namespace vorn::host {

class WebFrontend final : public CooperativeFrontend {
 public:
  explicit WebFrontend(pc::Machine& machine);
  ~WebFrontend() override;

  // Runs the program; then shows the screen it left and tells the page its exit status.
  int RunOnPage(const std::function<void()>& flow);

  // Tells the page of something the program did besides drawing: a CustomEvent `name` with
  // `detail` on the program's element.
  void SendEvent(std::string_view name, const EventDetail& detail);
  // Called at each of the program's waits, once the frame it drew is on the page: where a
  // program's own state (a result, the slide on screen) becomes the page's events.
  void SetWaitWatch(std::function<void()> watch) { wait_watch_ = std::move(watch); }
  // The cells the program is known to write on its text screens, shown from the start.
  void ExpectText(const CellBox& cells) { crop_.Expect(cells); }

  // The page's input, at device pixels of its stage (the area the canvas is placed in); the
  // stage's size also in CSS pixels, for the scale rule (PageFit).
  void PageResized(int stage_w, int stage_h, int css_w, int css_h);
  void PageWholeScreen(bool whole);  // the whole text screen, or only the part with text
  void PagePointer(int x, int y);
  void PageButton(int x, int y, int button, bool down);  // button: 0 left, 1 middle, 2 right
  bool PageKeyDown(std::string_view name, bool ctrl, bool alt_or_meta);  // false: not a PC key

  void EchoText(std::string_view line) override;
  void KeyWait(bool waiting) override { key_wait_ = waiting; }
  // Holds a DOS open until the page has the file (web_drive.cpp).
  void AwaitFile(const std::filesystem::path& host_path) override;

  // The page's frontend while a program runs, or null.
  static WebFrontend* current();

 private:
  void Present(const pc::Frame& frame) override;
  void Yield(pc::Clock::time_point until) override;
  void WaitBegins() override;
  void Layout();  // places the canvas for the stage and the frame size
  void ToFrame(int x, int y, int& fx, int& fy) const;

  int stage_w_ = kBaseFrameWidth, stage_h_ = kBaseFrameHeight;
  int css_w_ = kBaseFrameWidth, css_h_ = kBaseFrameHeight;
  int frame_w_ = kBaseFrameWidth, frame_h_ = kBaseFrameHeight;
  Viewport viewport_{0, 0, kBaseFrameWidth, kBaseFrameHeight};
  TextCrop crop_;
  bool whole_screen_ = false;
  std::vector<uint32_t> rgba_;
  std::function<void()> wait_watch_;
  bool key_wait_ = false;  // the program waits for a key press
};

}  // namespace vorn::host
