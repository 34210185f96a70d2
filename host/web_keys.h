// Keys of the web page: a keyboard event's key name (the `key` of a DOM KeyboardEvent) as the
// PC keyboard delivers it, a character or an extended key (character 0 and a scan code).
#pragma once

#include <optional>
#include <string_view>

#include "../platform/keyboard.h"

namespace vorn::host {

// The key for `name` ("a", "8", "Enter", "ArrowUp", "F2", ...), with Ctrl turning a letter
// into its control character. Nothing for keys the PC keyboard does not have, a modifier on
// its own, F12 (the page's screenshot key), Tab (the page's: it moves the focus on, and the
// programs read no Tab), and any key with Alt or Meta (the browser's).
std::optional<pc::Key> PageKey(std::string_view name, bool ctrl, bool alt_or_meta);

}  // namespace vorn::host
