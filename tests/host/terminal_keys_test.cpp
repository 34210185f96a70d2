// The terminal's byte stream as keys: every escape sequence is one extended key.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/terminal_keys.h"

namespace vorn {

namespace {

using pc::CharKey;
using pc::ExtendedKey;
using pc::Key;

// Feeds terminal bytes to a TerminalKeyParser and checks the keys that come out. Each row of one
// table is a test of its own with a fresh parser: all its bytes go in, the keys and the
// pending-ESC state are compared, then Flush is called and its keys are compared too. Two plain
// bytes at the end show that the parser still reads on.
constexpr Key kEsc = CharKey('\x1b');
constexpr Key kUnknown = ExtendedKey(host::kScanUnknown);

// For two ESC bytes in a row, keys holds one Escape, escape_pending is true, and flushed holds the
// second Escape.
struct ParseCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;     // what the bytes give
  bool escape_pending;       // an ESC still waits for its follow-up afterwards
  std::vector<Key> flushed;  // what Flush gives then (the follow-up never came)
};

// Key lists are compared as text so that a failure shows readable codes: Enter prints as "chr:13".
// An extended key prints its scan code alone, so its character is not compared.
std::string PrintKeys(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& k : keys) {
    text += k.extended() ? "ext:" + std::to_string(k.scan) : "chr:" + std::to_string(k.ch);
    text += " ";
  }
  return text;
}

// A hex escape takes in every hex digit that follows, so Alt-2 is written as two adjoining
// literals; joined, the 2 would become part of the escape. The bytes are built from C strings, so
// a zero byte would end a row early.
const ParseCase kParseCases[] = {
    {"digits and Enter", "82\r", {CharKey('8'), CharKey('2'), CharKey('\r')}, false, {}},
    {"line feed passes as 10", "\n", {CharKey('\n')}, false, {}},
    {"Ctrl-C passes as 3", "\x03", {CharKey('\x03')}, false, {}},
    {"byte above 127", "\xe9", {Key{0xE9, 0}}, false, {}},
    {"arrows, CSI", "\x1b[A\x1b[B\x1b[C\x1b[D",
     {ExtendedKey(host::kScanUp), ExtendedKey(host::kScanDown), ExtendedKey(host::kScanRight),
      ExtendedKey(host::kScanLeft)}, false, {}},
    {"arrows, SS3 (application cursor keys)", "\x1bOA\x1bOB\x1bOC\x1bOD",
     {ExtendedKey(host::kScanUp), ExtendedKey(host::kScanDown), ExtendedKey(host::kScanRight),
      ExtendedKey(host::kScanLeft)}, false, {}},
    {"Ctrl-Up carries modifiers", "\x1b[1;5A", {ExtendedKey(host::kScanUp)}, false, {}},
    {"Insert is not the key 2", "\x1b[2~", {ExtendedKey(host::kScanInsert)}, false, {}},
    {"Shift-Insert", "\x1b[2;2~", {ExtendedKey(host::kScanInsert)}, false, {}},
    {"F2, SS3", "\x1bOQ", {ExtendedKey(host::kScanF2)}, false, {}},
    {"F2, CSI 12 ~", "\x1b[12~", {ExtendedKey(host::kScanF2)}, false, {}},
    {"F2, Linux console", "\x1b[[B", {ExtendedKey(host::kScanF2)}, false, {}},
    {"editing keys", "\x1b[3~\x1b[5~\x1b[6~\x1b[H\x1b[1~\x1b[F\x1b[4~",
     {ExtendedKey(host::kScanDelete), ExtendedKey(host::kScanPageUp),
      ExtendedKey(host::kScanPageDown), ExtendedKey(host::kScanHome), ExtendedKey(host::kScanHome),
      ExtendedKey(host::kScanEnd), ExtendedKey(host::kScanEnd)}, false, {}},
    {"F5, F8, F12", "\x1b[15~\x1b[19~\x1b[24~",
     {ExtendedKey(host::kScanF5), ExtendedKey(host::kScanF8), ExtendedKey(host::kScanF12)}, false, {}},
    {"keys around sequences", "8\x1b[2~2\x1bOQ\r",
     {CharKey('8'), ExtendedKey(host::kScanInsert), CharKey('2'), ExtendedKey(host::kScanF2),
      CharKey('\r')}, false, {}},
    {"unknown CSI is one key", "\x1b[22~\x1b[Z", {kUnknown, kUnknown}, false, {}},
    {"private CSI with digits is one key", "\x1b[?12;2c", {kUnknown}, false, {}},
    {"huge parameter stays one key", "\x1b[99999999999999999999992~", {kUnknown}, false, {}},
    {"Alt-2 is one key, not 2", "\x1b" "2", {kUnknown}, false, {}},
    {"lone ESC waits, then is Escape", "\x1b", {}, true, {kEsc}},
    {"ESC ESC: the first is Escape", "\x1b\x1b", {kEsc}, true, {kEsc}},
    {"ESC then Enter", "\x1b\r", {kEsc, CharKey('\r')}, false, {}},
    {"CSI cut short by Enter", "\x1b[2\r", {kUnknown, CharKey('\r')}, false, {}},
    {"SS3 cut short by Enter", "\x1bO\r", {kUnknown, CharKey('\r')}, false, {}},
    {"unfinished CSI is not flushed", "\x1b[2", {}, false, {}},
};

class TerminalKeyParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TerminalKeyParserTest, BytesBecomeKeys) {
  const ParseCase& c = GetParam();
  host::TerminalKeyParser parser;
  std::vector<Key> keys;
  // Where char is signed, the byte E9 is -23; the cast makes it 233, the character its row
  // expects.
  for (char byte : c.bytes) parser.Feed(uint8_t(byte), keys);
  EXPECT_EQ(PrintKeys(keys), PrintKeys(c.keys));
  // Asked before Flush, which ends the wait for a follow-up.
  EXPECT_EQ(parser.LoneEscapePending(), c.escape_pending);

  std::vector<Key> flushed;
  parser.Flush(flushed);
  EXPECT_EQ(PrintKeys(flushed), PrintKeys(c.flushed));
  EXPECT_FALSE(parser.LoneEscapePending());

  // Afterwards the parser reads plain keys again (an unfinished CSI swallows the first
  // final byte, here "~", which ends it).
  std::vector<Key> after;
  parser.Feed('~', after);
  parser.Feed('8', after);
  // Only the last key is compared, since "~" is a key of its own after most rows but ends the
  // sequence left open by "ESC [ 2".
  EXPECT_EQ(after.back(), CharKey('8'));
}

INSTANTIATE_TEST_SUITE_P(Bytes, TerminalKeyParserTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "F2,
                           // SS3" becomes "F2__SS3". Rows must still differ after this
                           // replacement.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             name += std::isalnum(uint8_t(*p)) ? *p : '_';
                           }
                           return name;
                         });

}  // namespace

}  // namespace vorn
