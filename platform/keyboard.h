// The keyboard buffer, and the console's waits on it.
//
// Keys are fed by the host (terminal, window or test) and taken by the program. A wait sees
// only keys that arrive after it begins and leaves them in the buffer.
#pragma once

#include <cstdint>
#include <optional>

namespace vorn::pc {

class Frontend;

// One key as the keyboard delivers it: a character, or an extended key (char 0 and a scan
// code, as the PC reports arrows and function keys). A character key is the same key
// whatever scan code came with it (a host may send "8" with the scan code of its key or
// without); extended keys are told apart by their scan codes.
struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool extended() const { return ch == 0; }
  friend bool operator==(const Key& a, const Key& b) {
    return a.ch == b.ch && (a.ch != 0 || a.scan == b.scan);
  }
};

constexpr Key CharKey(char c) { return Key{uint8_t(c), 0}; }
constexpr Key ExtendedKey(uint8_t scan) { return Key{0, scan}; }

// Takes the next waiting key out of the buffer; returns at once.
std::optional<Key> KeyboardPoll();

// Returns when a key arrives after the call began; keys typed before do not end it, and the
// key that ends it stays in the buffer.
void KeyboardWaitPress();

// As KeyboardWaitPress, but returns after `seconds` at the latest. Mouse input does not end it.
void KeyboardWaitPressOrSeconds(int seconds);

// While it lives, the frontend knows that the program waits for a key press (Frontend::
// KeyWait), so that a host without a keyboard can give one: the two waits above hold one, and
// so does a wait of the program's own that polls for a key between waits for input.
class KeyWaitScope {
 public:
  KeyWaitScope();
  ~KeyWaitScope();
  KeyWaitScope(const KeyWaitScope&) = delete;
  KeyWaitScope& operator=(const KeyWaitScope&) = delete;

 private:
  Frontend* frontend_;
};

}  // namespace vorn::pc
