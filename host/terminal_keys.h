// Keys from a terminal's byte stream.
//
// A terminal sends a plain key as its character and every other key as an ECMA-48 escape
// sequence: CSI (ESC [, parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final
// byte 0x40-0x7E), SS3 (ESC O and one byte), or ESC and one byte (a key with Alt). Each
// sequence becomes ONE extended key, the way the PC keyboard reports such keys: character 0
// and a scan code. So the "2" inside Insert (ESC [ 2 ~) or F2 (ESC [ 1 2 ~) is never taken
// for the key "2". An ESC that nothing follows is the Escape key itself; whether something
// follows is decided by the caller's clock (LoneEscapePending, then Flush).
//
// Enter arrives as CR (13) from a terminal in raw mode; LF (10, Ctrl-J) is passed on as 10.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "../platform/keyboard.h"

namespace vorn::host {

// PC scan codes of the extended keys a terminal can send.
enum ScanCode : uint8_t {
  kScanUnknown = 0x00,  // a sequence of no key the PC knows (Alt combinations and the like)
  kScanF1 = 0x3B, kScanF2 = 0x3C, kScanF3 = 0x3D, kScanF4 = 0x3E, kScanF5 = 0x3F,
  kScanF6 = 0x40, kScanF7 = 0x41, kScanF8 = 0x42, kScanF9 = 0x43, kScanF10 = 0x44,
  kScanHome = 0x47, kScanUp = 0x48, kScanPageUp = 0x49, kScanLeft = 0x4B, kScanRight = 0x4D,
  kScanEnd = 0x4F, kScanDown = 0x50, kScanPageDown = 0x51, kScanInsert = 0x52,
  kScanDelete = 0x53, kScanF11 = 0x85, kScanF12 = 0x86,
};

constexpr uint8_t kEscapeByte = 0x1B;
constexpr uint8_t kInterruptByte = 0x03;  // Ctrl-C in raw mode

// How long an ESC waits for the rest of a sequence before it counts as the Escape key.
constexpr std::chrono::milliseconds kLoneEscapeDelay{100};

class TerminalKeyParser {
 public:
  // Takes one byte of the stream; keys it completes are appended to `keys` (at most two: a
  // sequence cut short by a control byte, then that byte's own key).
  void Feed(uint8_t byte, std::vector<pc::Key>& keys);

  // True while a lone ESC waits for a follow-up byte.
  bool LoneEscapePending() const { return state_ == State::kEscape; }

  // No follow-up came in time: the pending ESC becomes the Escape key.
  void Flush(std::vector<pc::Key>& keys);

 private:
  enum class State { kGround, kEscape, kCsi, kCsiLinuxFunction, kSs3 };

  void BeginByte(uint8_t byte, std::vector<pc::Key>& keys);
  pc::Key CsiKey(uint8_t final_byte) const;

  State state_ = State::kGround;
  // The CSI being read: its first numeric parameter (capped), and whether it is a private
  // one (parameters starting with "<", "=", ">" or "?") or has intermediate bytes.
  bool csi_empty_ = true;
  int first_parameter_ = 0;
  bool in_first_parameter_ = true;
  bool private_or_intermediate_ = false;
};

}  // namespace vorn::host
