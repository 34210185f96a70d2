// File names as data on the terminal: see terminal_text.h.
#include "tools/vorn_render/terminal_text.h"

#include <cstdio>

namespace vorn::render {
namespace {

void Escape(unsigned char byte, std::string& out) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  // High half first: 0x1B gives 1 and 11, so "\x1b".
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, since a negative char would pass the < 0x20 test below and escape ordinary UTF-8
    // letters.
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) {
      Escape(byte, out);
      // Steps past the second byte, which the next round would copy raw.
      Escape(static_cast<unsigned char>(text[++i]), out);
    } else if (byte < 0x20 || byte == 0x7F) {
      Escape(byte, out);
    } else {
      out += char(byte);
    }
  }
  return out;
}

void Tell(std::string_view program, std::string_view text) {
  // Only `text` is escaped; the closing newline must stay real.
  const std::string line = std::string(program) + ": " + TerminalText(text) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace vorn::render
