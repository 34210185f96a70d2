// The SDL2 window frontend: see sdl_frontend.h.
#include "host/sdl_frontend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef VORN_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/png_file.h"
#include "host/viewport.h"
#include "platform/program_end.h"

namespace vorn::host {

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

// Whether a window manager runs that can make a window full screen. On a bare X server (no
// window manager) SDL's request for full screen goes unanswered, yet SDL takes the window for
// the display's size from then on: the picture was drawn for a size the window does not have.
bool WindowManagerRuns(SDL_Window* window) {
#ifdef VORN_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  // A window manager that follows the EWMH names its own window on the root window.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after,
                                        &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return named;
#else
  (void)window;
  return true;  // Wayland, or a build without X11: the compositor manages the windows
#endif
}

uint16_t ButtonBit(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return pc::kLeftButton;
    case SDL_BUTTON_RIGHT: return pc::kRightButton;
    case SDL_BUTTON_MIDDLE: return pc::kMiddleButton;
    default: return 0;
  }
}

// Whether a Wayland compositor could be reached at all: libwayland finds its socket in
// XDG_RUNTIME_DIR (a full path) unless WAYLAND_DISPLAY is a full path itself or
// WAYLAND_SOCKET hands one over.
bool WaylandReachable() {
  const auto full_path = [](const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && value[0] == '/';
  };
  return SDL_getenv("WAYLAND_SOCKET") != nullptr || full_path("WAYLAND_DISPLAY") ||
         full_path("XDG_RUNTIME_DIR");
}

// Without a display SDL tries its Wayland driver too, and where no compositor can be reached
// libwayland prints "XDG_RUNTIME_DIR is invalid or not set" before the program can say
// there is no display. Then SDL chooses among its other drivers, in their own order, unless
// the user chose with SDL_VIDEODRIVER.
void PassOverUnreachableWayland() {
  if (WaylandReachable() || SDL_getenv("SDL_VIDEODRIVER") != nullptr) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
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
  // Full screen without a window manager: the window covers the display itself, and this is
  // where it stood before.
  bool covering = false;
  SDL_Rect windowed{};

  ~Sdl() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();  // also lets go of what SDL holds beside the video subsystem (D-Bus)
  }
};

SdlFrontend::SdlFrontend(pc::Machine& machine)
    : ThreadedFrontend(machine), sdl_(std::make_unique<Sdl>()) {}

SdlFrontend::~SdlFrontend() = default;

std::unique_ptr<SdlFrontend> SdlFrontend::Open(pc::Machine& machine, std::string_view title,
                                               std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // SIGINT and SIGTERM are the program's entry's to handle (ending_signals.h), not an
  // SDL_QUIT like the window's close button.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  PassOverUnreachableWayland();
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
    scale = FittingScale(desktop.w, desktop.h, kBaseFrameWidth, kBaseFrameHeight);
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    s.refresh_hz = mode.refresh_rate;
  }
  const std::string name(title);
  s.window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kBaseFrameWidth * scale, kBaseFrameHeight * scale,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (s.window) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  if (!s.renderer) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(s.window, 320, 240);
  // The program draws its own pointer (the software cursor); the host's would stand beside it.
  SDL_ShowCursor(SDL_DISABLE);
  return f;
}

void SdlFrontend::Wake() {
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

void SdlFrontend::ToggleFullScreen() {
  Sdl& s = *sdl_;
  if (!s.covering && WindowManagerRuns(s.window)) {
    const bool full = SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(s.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // No window manager: the window itself is moved over the whole display, and back.
  if (!s.covering) {
    SDL_Rect display;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(s.window)), &display) != 0) {
      return;
    }
    SDL_GetWindowPosition(s.window, &s.windowed.x, &s.windowed.y);
    SDL_GetWindowSize(s.window, &s.windowed.w, &s.windowed.h);
    SDL_SetWindowBordered(s.window, SDL_FALSE);
    SDL_SetWindowPosition(s.window, display.x, display.y);
    SDL_SetWindowSize(s.window, display.w, display.h);
    s.covering = true;
  } else {
    SDL_SetWindowSize(s.window, s.windowed.w, s.windowed.h);
    SDL_SetWindowPosition(s.window, s.windowed.x, s.windowed.y);
    SDL_SetWindowBordered(s.window, SDL_TRUE);
    s.covering = false;
  }
}

void SdlFrontend::SetIcon(int width, int height, std::span<const uint32_t> argb) {
  if (width <= 0 || height <= 0 || argb.size() < size_t(width) * size_t(height)) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(argb.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(sdl_->window, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

void SdlFrontend::Pump(pc::Clock::time_point until) {
  // Rounded up: a wait of 0 ms would only poll, and the loop would spin until `until`.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - pc::Clock::now());
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, int(std::max<int64_t>(left.count(), 0)))) {
    HandleEvent(&e);
    while (SDL_PollEvent(&e)) HandleEvent(&e);
  }
}

void SdlFrontend::HandleEvent(const void* event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  Sdl& s = *sdl_;
  // Window points to mode pixels: through drawable pixels (they differ on high-density
  // displays), then back through the letterbox.
  auto to_frame = [&](int wx, int wy, int& fx, int& fy) {
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(s.window, &win_w, &win_h);
    SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h);
    if (win_w > 0 && win_h > 0) {
      wx = int(int64_t(wx) * out_w / win_w);
      wy = int(int64_t(wy) * out_h / win_h);
    }
    int fw = pc::FrameWidth(shown()), fh = pc::FrameHeight(shown());
    if (fw == 0 || fh == 0) fw = kBaseFrameWidth, fh = kBaseFrameHeight;
    WindowToFrame(Letterbox(out_w, out_h, fw, fh), fw, fh, wx, wy, fx, fy);
  };
  int fx = 0, fy = 0;
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window ends the program normally (a failure being reported keeps its
      // status); a quit for any other reason counts as an interrupt.
      RequestEnd(s.window_closed ? pc::kExitOk : pc::kExitInterrupted);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        s.window_closed = true;
        SDL_Event q{};
        q.type = SDL_QUIT;
        SDL_PushEvent(&q);
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Redraw();
      }
      break;
    case SDL_MOUSEMOTION:
      to_frame(e.motion.x, e.motion.y, fx, fy);
      DeliverMotion(fx, fy);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const uint16_t bit = ButtonBit(e.button.button)) {
        to_frame(e.button.x, e.button.y, fx, fy);
        DeliverButton(fx, fy, bit, e.type == SDL_MOUSEBUTTONDOWN);
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& sym = e.key.keysym;
      if ((sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER) && (sym.mod & KMOD_ALT)) {
        if (!e.key.repeat) ToggleFullScreen();
        break;
      }
      if (sym.sym == SDLK_F12) {
        if (!e.key.repeat) SaveScreenshot();
        break;
      }
      if (e.key.repeat) break;  // a key held down is one press, not a stream of them
      if (const uint8_t ch = KeyCharacter(sym)) {
        DeliverKey(pc::CharKey(char(ch)));
      } else if (const uint8_t scan = ExtendedScan(sym.sym)) {
        DeliverKey(pc::ExtendedKey(scan));
      }  // else a modifier alone, or a key the PC keyboard does not have
      break;
    }
    default:
      break;
  }
}

void SdlFrontend::Present(const pc::Frame& frame) {
  Sdl& s = *sdl_;
  const int fw = pc::FrameWidth(frame), fh = pc::FrameHeight(frame);
  if (fw > 0 && fh > 0) {
    if (!s.texture || s.texture_w != fw || s.texture_h != fh) {
      if (s.texture) SDL_DestroyTexture(s.texture);
      s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, fw, fh);
      s.texture_w = fw;
      s.texture_h = fh;
    }
    int pitch = 0;
    const void* pixels = XrgbPixels(frame, s.xrgb, pitch);
    if (s.texture && pixels) SDL_UpdateTexture(s.texture, nullptr, pixels, pitch);
  } else if (s.texture) {
    SDL_DestroyTexture(s.texture);  // a blank frame shows black
    s.texture = nullptr;
  }
  Redraw();
}

void SdlFrontend::Redraw() {
  Sdl& s = *sdl_;
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  if (s.texture && s.texture_w > 0 && s.texture_h > 0) {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h);
    const Viewport v = Letterbox(out_w, out_h, s.texture_w, s.texture_h);
    const SDL_Rect dst{v.x, v.y, v.w, v.h};
    SDL_RenderCopy(s.renderer, s.texture, nullptr, &dst);
  }
  SDL_RenderPresent(s.renderer);
}

void SdlFrontend::SaveScreenshot() {
  std::error_code ec;
  const std::filesystem::path name = NextScreenshotName(std::filesystem::current_path(ec));
  std::string error;
  if (WritePng(name, shown(), error)) {
    std::fprintf(stderr, "Screenshot saved: %s\n", name.c_str());
  } else {
    std::fprintf(stderr, "Screenshot not saved: %s\n", error.c_str());
  }
}

}  // namespace vorn::host
