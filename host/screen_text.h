// The text screen as text: for the page's element that screen readers announce and that a
// person can copy from, and for the screens vorntst writes in line mode.
#pragma once

#include <string>

#include "../platform/frame.h"

namespace vorn::host {

// The rows of a text frame, one line each ("\n" between them), with trailing blanks and blank
// rows at the end left out; characters outside printable ASCII read as blanks. Empty for a
// graphics or blank frame.
std::string ScreenText(const pc::Frame& frame);

}  // namespace vorn::host
