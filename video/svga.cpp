// The mode module: finds a VBE mode by resolution and depth by asking the BIOS about every
// mode number in turn, sets it, keeps the pixel-format code, lists the usable modes, and
// puts the machine back into text mode.
//
//   INT 10h AX=4F01h  mode information (CX = number, ES:DI = 256-byte buffer)
//   INT 33h 000Ch     event mask 0: the driver stops calling the event routine
#include "video/svga.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "draw/text.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "video/mode_switch.h"
#include "video/screen_state.h"

namespace vorn {

int16_t CurrentPixelFormat = 0;

namespace {

constexpr uint16_t kFirstMode = 0x100;
constexpr uint16_t kLastMode = 0x400;

struct ChannelSizes {
  uint8_t red, green, blue;
};

// The mode information buffer of one search. It is all zeros before the first query and
// is cleared again from a zero buffer after every query that does not end the search, so a
// number the BIOS does not describe reads as width 0 and depth 0.
class ModeQuery {
 public:
  void Ask(uint16_t mode) {
    pc::Registers r;
    r.ax = 0x4F01;
    r.cx = mode;
    r.es_di = info_.data();
    pc::Int10(r);
  }
  void Clear() { std::memcpy(info_.data(), kZeros.data(), kZeros.size()); }
  const vbe::ModeBlock& info() const { return info_; }
  int16_t width() const { return int16_t(info_.XResolution()); }
  int16_t height() const { return int16_t(info_.YResolution()); }

 private:
  static constexpr std::array<uint8_t, 256> kZeros{};
  vbe::ModeBlock info_;
};

[[noreturn]] void FailNoVesa() {
  const pc::FailureReport report(pc::kExitFailure);
  RestoreTextMode();
  pc::ConsoleWriteLine("VESA not supported");
  pc::KeyboardWaitPress();
  pc::EndProgram(pc::kExitFailure);
}

[[noreturn]] void FailNoMode() {
  const pc::FailureReport report(pc::kExitFailure);
  RestoreTextMode();
  pc::ConsoleWriteLine("VESA: Mode not found");
  pc::EndProgram(pc::kExitFailure);
}

bool Matches(const ModeQuery& query, int16_t width, int16_t height, int16_t depth,
             ChannelSizes wanted) {
  const vbe::ModeBlock& info = query.info();
  if (query.width() == 0 || query.width() != width || query.height() != height) return false;
  if (depth == 8) return info.BitsPerPixel() == 8 && info.MemoryModel() >= 4;
  return info.BitsPerPixel() == depth && info.RedMaskSize() == wanted.red &&
         info.GreenMaskSize() == wanted.green && info.BlueMaskSize() == wanted.blue;
}

void SetModeOf(int16_t width, int16_t height, int16_t& depth) {
  SetModeBySize(width, height, depth);
}

void SetNarrowModeOf(int16_t width, int16_t height, int16_t& depth) {
  SetModeBySize(width, height, depth);
  SelectFont(0);  // the 320-wide modes take the 8x8 font
}

}  // namespace

void SetModeBySize(int16_t& width, int16_t& height, int16_t& depth) {
  if (VesaDetect() == 0) FailNoVesa();

  ChannelSizes wanted{0, 0, 0};
  switch (depth) {
    case 8: break;
    case 15: wanted = {5, 5, 5}; break;
    case 16: wanted = {5, 6, 5}; break;
    case 24:
    case 32: wanted = {8, 8, 8}; break;
    default: depth = -1; break;  // no mode can match
  }
  SelectPixelFormat(depth);

  ModeQuery query;
  int16_t found = 0;
  for (uint16_t mode = kFirstMode; mode <= kLastMode; ++mode) {
    query.Ask(mode);
    if (Matches(query, width, height, depth, wanted)) {
      found = int16_t(mode);
      break;
    }
    query.Clear();
  }
  if (found == 0) {
    if (width == 320 && height == 200 && depth == 8) {
      found = 0x13;  // the VGA's own 256-colour mode
    } else {
      FailNoMode();
    }
  }
  SetVideoMode(found);
  SelectFont(1);
}

void SelectPixelFormat(int16_t& depth) {
  int16_t code;
  switch (depth) {
    case 8: code = 0; break;
    case 15: code = 1; break;
    case 16: code = 2; break;
    case 32: code = 3; break;
    case 24: code = 4; break;
    default: return;
  }
  CurrentPixelFormat = code;
  SetPixelFormat(code);
}

int16_t GetPixelFormat() { return CurrentPixelFormat; }

std::string ModeDescription(int16_t& n) {
  if (VesaDetect() == 0) FailNoVesa();
  ModeQuery query;
  int16_t count = 0;
  for (uint16_t mode = kFirstMode; mode <= kLastMode; ++mode) {
    query.Ask(mode);
    const uint8_t depth = query.info().BitsPerPixel();
    if (depth == 4 || depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32) {
      if (count == n) {
        char text[64];
        std::snprintf(text, sizeof text, "%dx%d %d Bits (%Xh)", query.width(), query.height(),
                      depth, unsigned(mode));
        return text;
      }
      ++count;
    }
    query.Clear();
  }
  return {};
}

void RestoreTextMode() {
  pc::Registers r;
  r.ax = 0x000C;
  r.cx = 0;  // empty event mask
  pc::Int33(r);
  pc::ConsoleSelectCgaScreen();
  pc::ConsoleSelectTextScreen();
  pc::ConsoleSetTextSize(40, 25);
  pc::ConsoleSetTextSize(80, 25);
}

void SetMode1024x768(int16_t& depth) { SetModeOf(1024, 768, depth); }
void SetMode1152x864(int16_t& depth) { SetModeOf(1152, 864, depth); }
void SetMode1280x1024(int16_t& depth) { SetModeOf(1280, 1024, depth); }
void SetMode1280x960(int16_t& depth) { SetModeOf(1280, 960, depth); }
void SetMode1600x1200(int16_t& depth) { SetModeOf(1600, 1200, depth); }
void SetMode1920x1080(int16_t& depth) { SetModeOf(1920, 1080, depth); }
void SetMode1920x1200(int16_t& depth) { SetModeOf(1920, 1200, depth); }
void SetMode1920x1440(int16_t& depth) { SetModeOf(1920, 1440, depth); }
void SetMode2048x1536(int16_t& depth) { SetModeOf(2048, 1536, depth); }
void SetMode320x200(int16_t& depth) { SetNarrowModeOf(320, 200, depth); }
void SetMode320x240(int16_t& depth) { SetNarrowModeOf(320, 240, depth); }
void SetMode320x400(int16_t& depth) { SetNarrowModeOf(320, 400, depth); }
void SetMode320x480(int16_t& depth) { SetModeOf(320, 480, depth); }
void SetMode400x300(int16_t& depth) { SetModeOf(400, 300, depth); }
void SetMode512x384(int16_t& depth) { SetModeOf(512, 384, depth); }
void SetMode640x350(int16_t& depth) { SetModeOf(640, 350, depth); }
void SetMode640x400(int16_t& depth) { SetModeOf(640, 400, depth); }
void SetMode640x480(int16_t& depth) { SetModeOf(640, 480, depth); }
void SetMode720x480(int16_t& depth) { SetModeOf(720, 480, depth); }
void SetMode720x576(int16_t& depth) { SetModeOf(720, 576, depth); }
void SetMode800x600(int16_t& depth) { SetModeOf(800, 600, depth); }

}  // namespace vorn
