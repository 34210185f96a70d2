#include "host/terminal_keys.h"

namespace vorn::host {
namespace {

constexpr pc::Key kEscapeKey = pc::CharKey(char(kEscapeByte));
constexpr int kParameterCap = 9999;  // larger numbers name no key; keeps the count bounded

bool IsSequenceByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

pc::Key Extended(ScanCode scan) { return pc::ExtendedKey(scan); }

// The key of a final letter shared by CSI and SS3 (ESC [ A and ESC O A are both Up).
ScanCode LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF2;
    case 'R': return kScanF3;
    case 'S': return kScanF4;
    default: return kScanUnknown;
  }
}

// The key of ESC [ n ~ (the VT220 numbering of the editing and function keys).
ScanCode TildeKey(int number) {
  switch (number) {
    case 1: case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPageUp;
    case 6: return kScanPageDown;
    case 11: return kScanF1;
    case 12: return kScanF2;
    case 13: return kScanF3;
    case 14: return kScanF4;
    case 15: return kScanF5;
    case 17: return kScanF6;
    case 18: return kScanF7;
    case 19: return kScanF8;
    case 20: return kScanF9;
    case 21: return kScanF10;
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return kScanUnknown;
  }
}

}  // namespace

void TerminalKeyParser::Feed(uint8_t byte, std::vector<pc::Key>& keys) {
  switch (state_) {
    case State::kGround:
      BeginByte(byte, keys);
      return;

    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        csi_empty_ = true;
        first_parameter_ = 0;
        in_first_parameter_ = true;
        private_or_intermediate_ = false;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (byte == kEscapeByte) {
        keys.push_back(kEscapeKey);  // the first ESC stood alone; the second one waits
      } else if (IsSequenceByte(byte)) {
        keys.push_back(Extended(kScanUnknown));  // ESC and one byte: a key with Alt
        state_ = State::kGround;
      } else {
        keys.push_back(kEscapeKey);
        state_ = State::kGround;
        BeginByte(byte, keys);
      }
      return;

    case State::kCsi:
      if (byte == '[' && csi_empty_) {
        state_ = State::kCsiLinuxFunction;  // the Linux console's F1-F5: ESC [ [ A..E
        return;
      }
      csi_empty_ = false;
      if (byte >= '0' && byte <= '9') {
        if (in_first_parameter_ && first_parameter_ <= kParameterCap) {
          first_parameter_ = first_parameter_ * 10 + (byte - '0');
        }
      } else if (byte == ';' || byte == ':') {
        in_first_parameter_ = false;
      } else if (byte >= 0x3C && byte <= 0x3F) {
        private_or_intermediate_ = true;
      } else if (byte >= 0x20 && byte <= 0x2F) {
        private_or_intermediate_ = true;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        keys.push_back(CsiKey(byte));
        state_ = State::kGround;
      } else {
        // A control byte cuts the sequence short: what came so far is one key, and the
        // control byte is a key of its own.
        keys.push_back(Extended(kScanUnknown));
        state_ = State::kGround;
        BeginByte(byte, keys);
      }
      return;

    case State::kCsiLinuxFunction:
      state_ = State::kGround;
      if (byte >= 'A' && byte <= 'E') {
        keys.push_back(Extended(ScanCode(kScanF1 + (byte - 'A'))));
      } else {
        keys.push_back(Extended(kScanUnknown));
        if (!IsSequenceByte(byte)) BeginByte(byte, keys);
      }
      return;

    case State::kSs3:
      state_ = State::kGround;
      if (IsSequenceByte(byte)) {
        keys.push_back(Extended(LetterKey(byte)));
      } else {
        keys.push_back(Extended(kScanUnknown));
        BeginByte(byte, keys);
      }
      return;
  }
}

void TerminalKeyParser::Flush(std::vector<pc::Key>& keys) {
  if (state_ != State::kEscape) return;
  keys.push_back(kEscapeKey);
  state_ = State::kGround;
}

void TerminalKeyParser::BeginByte(uint8_t byte, std::vector<pc::Key>& keys) {
  if (byte == kEscapeByte) {
    state_ = State::kEscape;
    return;
  }
  state_ = State::kGround;
  keys.push_back(pc::CharKey(char(byte)));
}

pc::Key TerminalKeyParser::CsiKey(uint8_t final_byte) const {
  if (private_or_intermediate_) return Extended(kScanUnknown);
  if (final_byte == '~') return Extended(TildeKey(first_parameter_));
  return Extended(LetterKey(final_byte));
}

}  // namespace vorn::host
