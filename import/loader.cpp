// IMPORT: the loader front end. Completes the name, opens the file and chooses the reader;
// the fatal-error procedure and the DAC load shared by every reader.
#include "import/loader.h"

#include <algorithm>

#include "draw/text.h"
#include "import/bmp_reader.h"
#include "import/image_file.h"
#include "import/load_reason.h"
#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/safe_point.h"
#include "video/pixels.h"
#include "video/svga.h"

namespace vorn {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether `text` holds `part` (lower case) in any mix of cases. Names are ASCII: DOS knows
// case only for A-Z.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return Lower(a) == b; }) != text.end();
}

}  // namespace

bool IsIconName(std::string_view name) {
  return ContainsIgnoringCase(name, ".cur") || ContainsIgnoringCase(name, ".ico");
}

void LoadImage(std::string& name, int16_t& x, int16_t& y) {
  // The icon test looks at the name as the caller gave it, before any completion.
  const bool icon_name = IsIconName(name);
  StartLoadReport();
  if (name.empty()) return;
  if (name.find('.') == std::string::npos) {
    name.erase(name.find_last_not_of(' ') + 1);
    name += ".bmp";
  }

  ImageFile file(name);
  if (ContainsIgnoringCase(name, ".bmp")) {
    ReadBitmapFile(file, x, y);
  } else if (icon_name) {
    ReadIconFile(file, x, y);
  } else {
    // Any other name: nothing is read or drawn. The file closes as it goes out of scope.
    NoteNotDrawn("the name contains neither \".bmp\" nor \".ico\" nor \".cur\"");
  }
}

namespace {

// The failure procedure: the message in the top-left corner, on the user's terminal too (with
// the reason, where no screen shows the message), a key, text mode, status 1.
[[noreturn]] void ShowFailure(std::string_view text, std::string_view reason) {
  const pc::FailureReport report(pc::kExitFailure);
  const std::string message(text);
  const int16_t left = 0, top = 0;
  // White on black. On an 8-bit screen white is palette entry 15; on a direct-colour screen
  // colour 15 would be a dark blue, so white is asked for by its channels.
  const int32_t foreground = GetPixelFormat() == 0 ? 15 : RgbToColour(255, 255, 255);
  const int32_t background = 0;
  DrawMessage(left, top, message, foreground, background);
  // The graphics screen goes when the window closes; the user's terminal keeps the message.
  pc::EchoFailure(message, reason);
  ImageFile::CloseCurrent();

  // Wait for a key, sleeping between polls. On a headless machine nobody can type: the
  // wait ends there.
  const pc::KeyWaitScope key_wait;
  while (!pc::KeyboardPoll()) {
    if (!pc::WaitForInputEvent()) break;
  }

  RestoreTextMode();
  pc::EndProgram(pc::kExitFailure);
}

}  // namespace

void AbortImageLoad(std::string_view text, std::string_view reason) {
  NoteNotDrawn(reason);
  ShowFailure(text, reason);
}

void AbortImageLoad(std::string_view text) { ShowFailure(text, ""); }

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  pc::PortOut(0x3C8, index);
  pc::PortOut(0x3C9, red);
  pc::PortOut(0x3C9, green);
  pc::PortOut(0x3C9, blue);
}

}  // namespace vorn
