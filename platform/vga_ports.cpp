// VGA registers the program reaches through I/O ports.
//
//   3C7h  write: DAC read index (reads of 3C9h start at that entry)
//         read:  DAC state, 03h after a read index was set, 00h after a write index
//   3C8h  write: DAC write index (writes to 3C9h start at that entry)
//         read:  the write index
//   3C9h  DAC data: red, green, blue of the entry, 6 bits each; after the third component
//         the index moves to the next entry by itself (255 wraps to 0)
//   3DAh  read: input status 1. Bit 3 is set during the vertical retrace, bit 0 while the
//         display is blanked; both follow a 60 Hz clock. Reading also resets the attribute
//         controller's flip-flop, which nothing here models.
//
// Other ports read as FFh and ignore writes.
#include "platform/safe_point.h"
#include "platform/video_adapter.h"
#include "platform/video_adapter_state.h"

namespace vorn::pc {
namespace {

// A 60 Hz frame of 525 lines, of which the last 45 are blanked and 2 of those are the
// vertical retrace itself.
constexpr int64_t kFrameNs = 1'000'000'000 / 60;
constexpr int64_t kBlankStartNs = kFrameNs * 480 / 525;
constexpr int64_t kRetraceStartNs = kFrameNs * 490 / 525;
constexpr int64_t kRetraceEndNs = kFrameNs * 492 / 525;

uint8_t InputStatus(const VideoAdapter::State& s) {
  int64_t t = s.retrace_clock().count() % kFrameNs;
  if (t < 0) t += kFrameNs;
  uint8_t status = 0;
  if (t >= kBlankStartNs) status |= 0x01;
  if (t >= kRetraceStartNs && t < kRetraceEndNs) status |= 0x08;
  return status;
}

}  // namespace

uint8_t VideoAdapter::PortIn(uint16_t port) {
  SafePoint();
  State& s = *state_;
  switch (port) {
    case 0x3C7:
      return s.dac_reading ? 0x03 : 0x00;
    case 0x3C8:
      return s.dac_write_index;
    case 0x3C9: {
      uint8_t v = s.dac[s.dac_read_index * 3 + s.dac_read_component];
      if (++s.dac_read_component == 3) {
        s.dac_read_component = 0;
        ++s.dac_read_index;
      }
      return v;
    }
    case 0x3DA:
      return InputStatus(s);
    default:
      return 0xFF;
  }
}

void VideoAdapter::PortOut(uint16_t port, uint8_t value) {
  SafePoint();
  State& s = *state_;
  switch (port) {
    case 0x3C7:
      s.dac_read_index = value;
      s.dac_read_component = 0;
      s.dac_reading = true;
      return;
    case 0x3C8:
      s.dac_write_index = value;
      s.dac_write_component = 0;
      s.dac_reading = false;
      return;
    case 0x3C9:
      s.dac[s.dac_write_index * 3 + s.dac_write_component] = value & 0x3F;
      if (++s.dac_write_component == 3) {
        s.dac_write_component = 0;
        ++s.dac_write_index;
      }
      return;
    default:
      return;
  }
}

}  // namespace vorn::pc
