// File names as data on the terminal: a name may hold any byte but '/' and NUL, and control
// bytes in it (an escape sequence, a newline, a carriage return) would steer the terminal or
// forge lines of output. They are shown escaped instead.
#pragma once

#include <string>
#include <string_view>

namespace vorn::render {

// `text` with every C0 control byte, DEL and every UTF-8-encoded C1 control (U+0080 to
// U+009F) written as \xHH per byte ("E\x1b[31m"); other bytes as they are.
std::string TerminalText(std::string_view text);

// Writes "PROGRAM: TEXT" and a line break on stderr, the text as TerminalText shows it.
void Tell(std::string_view program, std::string_view text);

}  // namespace vorn::render
