// The page's key names as PC keys: see web_keys.h.
#include "host/web_keys.h"

#include <array>
#include <utility>

#include "host/terminal_keys.h"

namespace vorn::host {
namespace {

constexpr std::array<std::pair<std::string_view, uint8_t>, 21> kExtended{{
    {"F1", kScanF1}, {"F2", kScanF2}, {"F3", kScanF3}, {"F4", kScanF4}, {"F5", kScanF5},
    {"F6", kScanF6}, {"F7", kScanF7}, {"F8", kScanF8}, {"F9", kScanF9}, {"F10", kScanF10},
    {"F11", kScanF11}, {"Home", kScanHome}, {"ArrowUp", kScanUp}, {"PageUp", kScanPageUp},
    {"ArrowLeft", kScanLeft}, {"ArrowRight", kScanRight}, {"End", kScanEnd},
    {"ArrowDown", kScanDown}, {"PageDown", kScanPageDown}, {"Insert", kScanInsert},
    {"Delete", kScanDelete},
}};

constexpr std::array<std::pair<std::string_view, char>, 3> kControl{{
    {"Enter", 13}, {"Escape", 27}, {"Backspace", 8},
}};

}  // namespace

std::optional<pc::Key> PageKey(std::string_view name, bool ctrl, bool alt_or_meta) {
  if (alt_or_meta) return std::nullopt;
  for (const auto& [key, scan] : kExtended) {
    if (name == key) return pc::ExtendedKey(scan);
  }
  for (const auto& [key, ch] : kControl) {
    if (name == key) return pc::CharKey(ch);
  }
  // A printable character of the PC's ASCII half; anything longer is a named key of no use.
  if (name.size() != 1 || name[0] < 0x20 || name[0] > 0x7E) return std::nullopt;
  const char c = name[0];
  if (ctrl) {
    if (c >= 'a' && c <= 'z') return pc::CharKey(char(c - 'a' + 1));
    if (c >= 'A' && c <= 'Z') return pc::CharKey(char(c - 'A' + 1));
    return std::nullopt;
  }
  return pc::CharKey(c);
}

}  // namespace vorn::host
