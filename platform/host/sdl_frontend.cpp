// The SDL2 window frontend: see sdl_frontend.h.
#include "platform/host/sdl_frontend.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/host/sdl_screenshot.h"
#include "platform/program_end.h"
#include "platform/safe_point.h"

#ifdef VORN_HAVE_SDL
#include <SDL.h>
#endif

namespace vorn::pc {

// The frame size the window is made for: the kit's 640x480 graphics mode.
constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;

SdlFrontend::Viewport SdlFrontend::Letterbox(int window_w, int window_h, int frame_w,
                                             int frame_h) {
  Viewport v;
  if (window_w <= 0 || window_h <= 0 || frame_w <= 0 || frame_h <= 0) return v;
  // The largest size with the frame's aspect that fits; an integer scale when the window
  // is one (as it opens), a fractional one after the user resized it.
  if (int64_t(window_w) * frame_h <= int64_t(window_h) * frame_w) {
    v.w = window_w;
    v.h = int(int64_t(window_w) * frame_h / frame_w);
  } else {
    v.h = window_h;
    v.w = int(int64_t(window_h) * frame_w / frame_h);
  }
  v.x = (window_w - v.w) / 2;
  v.y = (window_h - v.h) / 2;
  return v;
}

void SdlFrontend::WindowToFrame(const Viewport& v, int frame_w, int frame_h, int wx, int wy,
                                int& fx, int& fy) {
  if (v.w <= 0 || v.h <= 0) {
    fx = fy = 0;
    return;
  }
  // Floor division, so a point left of or above the picture does not round towards it.
  auto map = [](int w, int origin, int size, int frame) {
    const int64_t num = int64_t(w - origin) * frame;
    int64_t q = num / size;
    if (num < 0 && q * size != num) --q;
    return int(std::clamp<int64_t>(q, 0, frame - 1));
  };
  fx = map(wx, v.x, v.w, frame_w);
  fy = map(wy, v.y, v.h, frame_h);
}

int SdlFrontend::FittingScale(int desktop_w, int desktop_h, int frame_w, int frame_h) {
  if (frame_w <= 0 || frame_h <= 0) return 1;
  return std::max(1, std::min(desktop_w / frame_w, desktop_h / frame_h));
}

const void* SdlFrontend::WindowPixels(const Frame& frame, std::vector<uint32_t>& scratch,
                                      int& pitch_bytes) {
  const int w = FrameWidth(frame), h = FrameHeight(frame);
  if (w <= 0 || h <= 0) return nullptr;
  // A 32-bit page already is the window's format: blue, green, red and an unused byte.
  if (frame.kind == Frame::Kind::kGraphics && frame.bits_per_pixel == 32 &&
      frame.pitch >= size_t(w) * 4 && frame.pixels.size() >= size_t(frame.pitch) * h) {
    pitch_bytes = frame.pitch;
    return frame.pixels.data();
  }
  scratch.resize(size_t(w) * h);
  ScanOut(frame, scratch);
  pitch_bytes = w * 4;
  return scratch.data();
}

void SdlFrontend::EchoText(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void SdlFrontend::Publish(Frame frame) {
  std::lock_guard<std::mutex> hold(lock_);
  staged_ = std::move(frame);
  staged_fresh_ = true;
}

void SdlFrontend::WaitForInput(uint64_t mouse_events_seen, uint64_t keys_seen,
                               Clock::time_point deadline) {
  // Nothing on the screen can change while the program sleeps, so the frame taken now is the
  // one to show until it wakes; no frame ticks are needed meanwhile.
  machine_.Publish();
  WakeFrontend();
  std::unique_lock<std::mutex> hold(lock_);
  if (mouse_events_seen > program_seen_events_) {
    program_seen_events_ = mouse_events_seen;
    program_caught_up_.notify_all();
  }
  auto ready = [&] {
    return quit_ || machine_.mouse().events() > mouse_events_seen ||
           machine_.keyboard().arrivals() > keys_seen;
  };
  program_waiting_ = true;
  if (deadline == Clock::time_point::max()) {
    input_arrived_.wait(hold, ready);
  } else {
    input_arrived_.wait_until(hold, deadline, ready);
  }
  program_waiting_ = false;
  hold.unlock();
  WakeFrontend();  // the program runs again: frames are due at the refresh from now on
}

void SdlFrontend::WakeProgram() {
  // Taking the lock orders the delivery before the waiting thread's test of its condition.
  { std::lock_guard<std::mutex> hold(lock_); }
  input_arrived_.notify_all();
}

#ifdef VORN_HAVE_SDL

namespace {

// PC scan codes of the keys that arrive as extended keys (character 0).
uint8_t ExtendedScan(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1: return 0x3B;
    case SDLK_F2: return 0x3C;
    case SDLK_F3: return 0x3D;
    case SDLK_F4: return 0x3E;
    case SDLK_F5: return 0x3F;
    case SDLK_F6: return 0x40;
    case SDLK_F7: return 0x41;
    case SDLK_F8: return 0x42;
    case SDLK_F9: return 0x43;
    case SDLK_F10: return 0x44;
    case SDLK_F11: return 0x85;
    case SDLK_HOME: return 0x47;
    case SDLK_UP: return 0x48;
    case SDLK_PAGEUP: return 0x49;
    case SDLK_LEFT: return 0x4B;
    case SDLK_RIGHT: return 0x4D;
    case SDLK_END: return 0x4F;
    case SDLK_DOWN: return 0x50;
    case SDLK_PAGEDOWN: return 0x51;
    case SDLK_INSERT: return 0x52;
    case SDLK_DELETE: return 0x53;
    default: return 0;
  }
}

// The character a key types, or 0 for keys that type none.
uint8_t KeyCharacter(const SDL_Keysym& sym) {
  const SDL_Keycode k = sym.sym;
  const bool shift = (sym.mod & KMOD_SHIFT) != 0;
  const bool caps = (sym.mod & KMOD_CAPS) != 0;
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: break;
  }
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return uint8_t('1' + (k - SDLK_KP_1));
  if (k == SDLK_KP_0) return '0';
  if (k >= 'a' && k <= 'z') {
    if (sym.mod & KMOD_CTRL) return uint8_t(k - 'a' + 1);
    return uint8_t((shift != caps) ? k - 'a' + 'A' : k);
  }
  if (k >= 32 && k < 127) {
    if (!shift) return uint8_t(k);
    static constexpr char kPlain[] = "1234567890-=[]\\;',./`";
    static constexpr char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    for (size_t i = 0; kPlain[i]; ++i) {
      if (kPlain[i] == char(k)) return uint8_t(kShifted[i]);
    }
    return uint8_t(k);
  }
  return 0;
}

uint16_t ButtonBit(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return kLeftButton;
    case SDL_BUTTON_RIGHT: return kRightButton;
    case SDL_BUTTON_MIDDLE: return kMiddleButton;
    default: return 0;
  }
}

}  // namespace

struct SdlFrontend::Sdl {
  uint32_t wake_event = 0;  // an event of our own that only wakes the event pump
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_w = 0, texture_h = 0;
  std::vector<uint32_t> xrgb;
  int refresh_hz = 60;
  bool window_closed = false;

  ~Sdl() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();  // also lets go of what SDL holds beside the video subsystem (D-Bus)
  }
};

SdlFrontend::SdlFrontend(Machine& machine) : machine_(machine), sdl_(std::make_unique<Sdl>()) {}

SdlFrontend::~SdlFrontend() {
  if (machine_.frontend() == this) machine_.AttachFrontend(nullptr);
}

std::unique_ptr<SdlFrontend> SdlFrontend::Open(Machine& machine, std::string_view title,
                                               std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to drivers that draw nowhere; a window no one can see
  // or click would wait for ever.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no X11 or Wayland display to open a window on";
    return nullptr;
  }
  std::unique_ptr<SdlFrontend> f(new SdlFrontend(machine));
  Sdl& s = *f->sdl_;
  s.wake_event = SDL_RegisterEvents(1);

  int scale = 1;
  SDL_Rect desktop;
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
    scale = FittingScale(desktop.w, desktop.h, kBaseWidth, kBaseHeight);
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    s.refresh_hz = mode.refresh_rate;
  }
  const std::string name(title);
  s.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kBaseWidth * scale, kBaseHeight * scale,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (s.window) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  if (!s.renderer) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(s.window, 320, 240);
  // The program draws its own pointer (the software cursor); the host's would stand beside it.
  SDL_ShowCursor(SDL_DISABLE);
  machine.AttachFrontend(f.get());
  return f;
}

void SdlFrontend::WakeFrontend() {
  if (sdl_->wake_event == uint32_t(-1) || sdl_->wake_event == 0) return;
  SDL_Event e{};
  e.type = sdl_->wake_event;
  SDL_PushEvent(&e);
}

void SdlFrontend::PushMouseEvent(int window_x, int window_y, bool left_down) {
  SDL_Event e{};
  e.type = left_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = left_down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = window_x;
  e.button.y = window_y;
  SDL_PushEvent(&e);
}

void SdlFrontend::WindowSize(int& width, int& height) const {
  SDL_GetWindowSize(sdl_->window, &width, &height);
}

int SdlFrontend::RefreshHz() const { return sdl_->refresh_hz; }

int SdlFrontend::Run(const std::function<void()>& flow) {
  int status = kExitFailure;
  std::thread program([&] {
    status = RunProgram(flow);
    {
      std::lock_guard<std::mutex> hold(lock_);
      program_done_ = true;
    }
    program_caught_up_.notify_all();
    WakeFrontend();
  });

  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / sdl_->refresh_hz));
  Clock::time_point next_tick = Clock::now() + period;
  bool waiting = false;
  for (;;) {
    // While the program sleeps in a wait nothing changes until input arrives, so there is no
    // need to tick: the pump sleeps until an event (the program wakes it when it resumes).
    Pump(waiting ? Clock::now() + std::chrono::seconds(1) : next_tick);
    const Clock::time_point now = Clock::now();
    const bool tick = now >= next_tick;
    if (tick) {
      next_tick += period;
      if (next_tick <= now) next_tick = now + period;  // fell behind: no burst of ticks
    }
    bool fresh, done;
    {
      std::lock_guard<std::mutex> hold(lock_);
      done = program_done_;
      waiting = program_waiting_;
      fresh = staged_fresh_;
      if (fresh) {
        shown_ = std::move(staged_);
        staged_fresh_ = false;
      }
    }
    if (done) break;
    // A running program may change the screen at any moment: ask it for the frame at its
    // next safe point. A waiting one published its frame as it began to wait, and woke this
    // thread to show it at once.
    if (tick && !waiting) RequestAttention(kFrameDue);
    if (fresh) Present(true);
  }
  program.join();
  return status;
}

void SdlFrontend::Pump(Clock::time_point until) {
  // Rounded up: a wait of 0 ms would only poll, and the loop would spin until `until`.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, int(std::max<int64_t>(left.count(), 0)))) {
    HandleEvent(&e);
    while (SDL_PollEvent(&e)) HandleEvent(&e);
  }
}

void SdlFrontend::HandleEvent(const void* event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  Sdl& s = *sdl_;
  auto deliver_mouse = [&](int wx, int wy) {
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(s.window, &win_w, &win_h);
    SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h);
    // Window points to drawable pixels (they differ on high-density displays).
    if (win_w > 0 && win_h > 0) {
      wx = int(int64_t(wx) * out_w / win_w);
      wy = int(int64_t(wy) * out_h / win_h);
    }
    int fw = FrameWidth(shown_), fh = FrameHeight(shown_);
    if (fw == 0 || fh == 0) fw = kBaseWidth, fh = kBaseHeight;
    int fx, fy;
    WindowToFrame(Letterbox(out_w, out_h, fw, fh), fw, fh, wx, wy, fx, fy);
    machine_.mouse().Deliver(fx, fy, buttons_);
    WakeProgram();
  };
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window ends the program normally; an interrupt from the terminal does not.
      RequestQuit(s.window_closed ? kExitOk : kExitInterrupted);
      {
        std::lock_guard<std::mutex> hold(lock_);
        quit_ = true;
      }
      input_arrived_.notify_all();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        s.window_closed = true;
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Present(false);
      }
      break;
    case SDL_MOUSEMOTION:
      deliver_mouse(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const uint16_t bit = ButtonBit(e.button.button);
      if (!bit) break;
      // The program reacts to the button state it reads in a pass. A tap (press and release
      // a few microseconds apart, as touchpads send them) must therefore stay down until the
      // program has made a pass that saw the press: a button change waits, at most a moment,
      // for the program to catch up with the one before it.
      {
        std::unique_lock<std::mutex> hold(lock_);
        program_caught_up_.wait_for(hold, std::chrono::milliseconds(100), [&] {
          return quit_ || program_done_ || program_seen_events_ >= last_button_event_;
        });
      }
      buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? uint16_t(buttons_ | bit)
                                               : uint16_t(buttons_ & ~bit);
      deliver_mouse(e.button.x, e.button.y);
      last_button_event_ = machine_.mouse().events();
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Keysym& sym = e.key.keysym;
      if ((sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER) && (sym.mod & KMOD_ALT)) {
        if (!e.key.repeat) {
          const bool full = SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(s.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        break;
      }
      if (sym.sym == SDLK_F12) {
        if (!e.key.repeat) SaveScreenshot();
        break;
      }
      Key key;
      if (const uint8_t ch = KeyCharacter(sym)) {
        key = CharKey(char(ch));
      } else if (const uint8_t scan = ExtendedScan(sym.sym)) {
        key = ExtendedKey(scan);
      } else {
        break;  // a modifier alone, or a key the PC keyboard does not have
      }
      machine_.keyboard().Deliver(key);
      WakeProgram();
      break;
    }
    default:
      break;
  }
}

void SdlFrontend::Present(bool new_frame) {
  Sdl& s = *sdl_;
  const int fw = FrameWidth(shown_), fh = FrameHeight(shown_);
  if (new_frame && fw > 0 && fh > 0) {
    if (!s.texture || s.texture_w != fw || s.texture_h != fh) {
      if (s.texture) SDL_DestroyTexture(s.texture);
      s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, fw, fh);
      s.texture_w = fw;
      s.texture_h = fh;
    }
    int pitch = 0;
    const void* pixels = WindowPixels(shown_, s.xrgb, pitch);
    if (s.texture && pixels) SDL_UpdateTexture(s.texture, nullptr, pixels, pitch);
  }
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  if (s.texture && fw > 0 && fh > 0) {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h);
    const Viewport v = Letterbox(out_w, out_h, fw, fh);
    const SDL_Rect dst{v.x, v.y, v.w, v.h};
    SDL_RenderCopy(s.renderer, s.texture, nullptr, &dst);
  }
  SDL_RenderPresent(s.renderer);
  if (new_frame && observer_) observer_(shown_, Clock::now());
}

void SdlFrontend::SaveScreenshot() {
  const int fw = FrameWidth(shown_), fh = FrameHeight(shown_);
  std::vector<uint32_t> xrgb(size_t(fw) * fh);
  if (fw > 0 && fh > 0) ScanOut(shown_, xrgb);
  std::error_code ec;
  const std::filesystem::path name = NextScreenshotName(std::filesystem::current_path(ec));
  // Written under another name and renamed when complete, so the file never shows half done.
  std::filesystem::path partial = name;
  partial += ".part";
  std::string error;
  bool saved = WritePng(partial, xrgb, fw, fh, error);
  if (saved) {
    std::filesystem::rename(partial, name, ec);
    if (ec) {
      saved = false;
      error = ec.message();
    }
  }
  if (!saved) std::filesystem::remove(partial, ec);
  if (saved) {
    std::fprintf(stderr, "Screenshot saved: %s\n", name.filename().c_str());
  } else {
    std::fprintf(stderr, "Screenshot not saved: %s\n", error.c_str());
  }
}

#else  // no SDL: a build without a window

struct SdlFrontend::Sdl {};
SdlFrontend::SdlFrontend(Machine& machine) : machine_(machine) {}
SdlFrontend::~SdlFrontend() = default;
std::unique_ptr<SdlFrontend> SdlFrontend::Open(Machine&, std::string_view, std::string& error) {
  error = "this build has no window support (SDL2 was not found)";
  return nullptr;
}
void SdlFrontend::PushMouseEvent(int, int, bool) {}
void SdlFrontend::WakeFrontend() {}
void SdlFrontend::WindowSize(int& width, int& height) const { width = height = 0; }
int SdlFrontend::RefreshHz() const { return 60; }
int SdlFrontend::Run(const std::function<void()>&) { return kExitFailure; }
void SdlFrontend::Pump(Clock::time_point) {}
void SdlFrontend::HandleEvent(const void*) {}
void SdlFrontend::Present(bool) {}
void SdlFrontend::SaveScreenshot() {}

#endif

}  // namespace vorn::pc
