// The web page frontend: see web_frontend.h. The page's side of each call is the object the
// page hands to the module as `page` (web/page.js).
#include "host/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "host/web_keys.h"
#include "host/screen_text.h"
#include "platform/mouse_driver.h"

namespace vorn::host {
namespace {

WebFrontend* current_page = nullptr;

// Calls into the page.
EM_JS(void, PageAttached, (), { Module.page.attached(); });
EM_JS(void, PagePresent, (const uint32_t* rgba, int width, int height, const char* text,
                         int graphics), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                      UTF8ToString(text), graphics != 0);
});
// The canvas's place in device pixels of the stage; whether to smooth its scaling; the part of
// the frame to be seen, in mode pixels, and whether it is a part (`part`: 0 the whole frame,
// and no part to choose; 1 a part; 2 the whole frame, asked for over a part).
EM_JS(void, PageLayout, (int x, int y, int width, int height, int smooth, int shown_x,
                         int shown_y, int shown_w, int shown_h, int part), {
  Module.page.layout(x, y, width, height, smooth != 0, shown_x, shown_y, shown_w, shown_h, part);
});
EM_JS(void, PageEcho, (const char* line), { Module.page.echo(UTF8ToString(line)); });
EM_JS(void, PageEnded, (int status), { Module.page.ended(status); });
EM_JS(void, PageEvent, (const char* name, const char* detail), {
  Module.page.event(UTF8ToString(name), JSON.parse(UTF8ToString(detail)));
});
// Sleeps until the page delivers input, or `ms` milliseconds (negative: no limit); `key_wait`:
// the program waits for a key press, which a tap then gives.
EM_ASYNC_JS(void, PageNextInput, (double ms, int key_wait), {
  await Module.page.nextInput(ms, key_wait != 0);
});

}  // namespace

WebFrontend::WebFrontend(pc::Machine& machine) : CooperativeFrontend(machine) {
  current_page = this;
  PageAttached();  // the page reports its stage's size
}

WebFrontend::~WebFrontend() {
  if (current_page == this) current_page = nullptr;
}

WebFrontend* WebFrontend::current() { return current_page; }

int WebFrontend::RunOnPage(const std::function<void()>& flow) {
  const int status = Run(flow);
  // The screen keeps what the program left on it.
  machine().Publish();
  ShowPublished();
  PageEnded(status);
  return status;
}

void WebFrontend::SendEvent(std::string_view name, const EventDetail& detail) {
  const std::string event(name);
  PageEvent(event.c_str(), detail.Json().c_str());
}

void WebFrontend::EchoText(std::string_view line) {
  const std::string text(line);
  PageEcho(text.c_str());
}

void WebFrontend::Present(const pc::Frame& frame) {
  const int w = pc::FrameWidth(frame), h = pc::FrameHeight(frame);
  rgba_.resize(size_t(w) * h);
  pc::ScanOut(frame, rgba_);
  // 0x00RRGGBB words to the canvas's bytes red, green, blue, alpha.
  for (uint32_t& p : rgba_) {
    p = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  }
  const std::string text = ScreenText(frame);
  PagePresent(rgba_.data(), w, h, text.c_str(), frame.kind == pc::Frame::Kind::kGraphics);
  const bool crop_changed = crop_.See(frame);
  if (w > 0 && h > 0 && (w != frame_w_ || h != frame_h_ || crop_changed)) {
    frame_w_ = w;
    frame_h_ = h;
    Layout();
  }
}

void WebFrontend::Yield(pc::Clock::time_point until) {
  double ms = -1;
  if (until != pc::Clock::time_point::max()) {
    // Rounded up: a wake a moment early would only sleep again.
    ms = double(std::max<int64_t>(
        0, std::chrono::ceil<std::chrono::milliseconds>(until - pc::Clock::now()).count()));
  }
  PageNextInput(ms, key_wait_ ? 1 : 0);
}

void WebFrontend::WaitBegins() {
  // Every picture on screen at a wait is told, also one that a press held through its load
  // moves on from at once.
  if (wait_watch_) wait_watch_();
}

void WebFrontend::PageResized(int stage_w, int stage_h, int css_w, int css_h) {
  stage_w_ = stage_w;
  stage_h_ = stage_h;
  css_w_ = css_w;
  css_h_ = css_h;
  Layout();
}

void WebFrontend::PageWholeScreen(bool whole) {
  whole_screen_ = whole;
  Layout();
}

void WebFrontend::Layout() {
  const FrameArea part = crop_.Shown();
  const bool cropped = part.w > 0 && !whole_screen_;
  viewport_ = PageFitArea(stage_w_, stage_h_, css_w_, css_h_, frame_w_, frame_h_,
                          cropped ? part : FrameArea{});
  const FrameArea shown = cropped ? part : FrameArea{0, 0, frame_w_, frame_h_};
  PageLayout(viewport_.x, viewport_.y, viewport_.w, viewport_.h,
             Shrunk(viewport_, frame_w_, frame_h_), shown.x, shown.y, shown.w, shown.h,
             cropped ? 1 : part.w > 0 ? 2 : 0);
}

void WebFrontend::ToFrame(int x, int y, int& fx, int& fy) const {
  WindowToFrame(viewport_, frame_w_, frame_h_, x, y, fx, fy);
}

void WebFrontend::PagePointer(int x, int y) {
  int fx, fy;
  ToFrame(x, y, fx, fy);
  DeliverMotion(fx, fy);
}

void WebFrontend::PageButton(int x, int y, int button, bool down) {
  static constexpr uint16_t kBits[] = {pc::kLeftButton, pc::kMiddleButton, pc::kRightButton};
  if (button < 0 || button > 2) return;
  int fx, fy;
  ToFrame(x, y, fx, fy);
  DeliverButton(fx, fy, kBits[button], down);
}

bool WebFrontend::PageKeyDown(std::string_view name, bool ctrl, bool alt_or_meta) {
  const std::optional<pc::Key> key = PageKey(name, ctrl, alt_or_meta);
  if (!key) return false;
  DeliverKey(*key);
  return true;
}

}  // namespace vorn::host

// The page's event handlers call these between the program's turns.
extern "C" {

EMSCRIPTEN_KEEPALIVE void vorn_page_resized(int stage_w, int stage_h, int css_w, int css_h) {
  if (auto* f = vorn::host::WebFrontend::current()) f->PageResized(stage_w, stage_h, css_w, css_h);
}

EMSCRIPTEN_KEEPALIVE void vorn_page_whole_screen(int whole) {
  if (auto* f = vorn::host::WebFrontend::current()) f->PageWholeScreen(whole != 0);
}

EMSCRIPTEN_KEEPALIVE void vorn_page_pointer(int x, int y) {
  if (auto* f = vorn::host::WebFrontend::current()) f->PagePointer(x, y);
}

EMSCRIPTEN_KEEPALIVE void vorn_page_button(int x, int y, int button, int down) {
  if (auto* f = vorn::host::WebFrontend::current()) f->PageButton(x, y, button, down != 0);
}

EMSCRIPTEN_KEEPALIVE int vorn_page_key(const char* name, int ctrl, int alt_or_meta) {
  auto* f = vorn::host::WebFrontend::current();
  return f && f->PageKeyDown(name, ctrl != 0, alt_or_meta != 0) ? 1 : 0;
}

}  // extern "C"
