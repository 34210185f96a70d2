// The text screen as text, for the page's element that screen readers announce and that a
// person can copy from.
#pragma once

#include <string>

#include "../frame.h"

namespace vorn::pc {

// The rows of a text frame, one line each ("\n" between them), with trailing blanks and blank
// rows at the end left out; characters outside printable ASCII read as blanks. Empty for a
// graphics or blank frame.
std::string ScreenText(const Frame& frame);

}  // namespace vorn::pc
