// The mouse driver (INT 33h): position, buttons, ranges, speed, and the installed event
// routine.
#pragma once

#include <cstdint>
#include <memory>

#include "bios.h"

namespace vorn::pc {

// Condition bits of an event, as the driver passes them to the event routine in AX and as
// the event mask of 000Ch selects them.
enum MouseCondition : uint16_t {
  kMouseMoved = 1u << 0,
  kLeftPressed = 1u << 1,
  kLeftReleased = 1u << 2,
  kRightPressed = 1u << 3,
  kRightReleased = 1u << 4,
  kMiddlePressed = 1u << 5,
  kMiddleReleased = 1u << 6,
};

// Button bits: bit 0 left, bit 1 right, bit 2 middle.
enum MouseButton : uint16_t { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

class MouseDriver {
 public:
  MouseDriver();
  ~MouseDriver();
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;

  void Int33(Registers& r);
  // Input from the host: the driver clamps the position to its ranges and calls the
  // installed routine for each event in its mask (movement bit 0; left press 1, release 2;
  // right press 3, release 4; middle press 5, release 6). Runs on the calling thread.
  void Deliver(int x, int y, uint16_t buttons);
  int16_t x() const;
  int16_t y() const;
  uint16_t buttons() const;
  uint64_t events() const;  // events delivered so far (for waiting on the next one)

  // Settings as the program last made them (for frontends and tests).
  int16_t min_x() const;
  int16_t max_x() const;
  int16_t min_y() const;
  int16_t max_y() const;
  uint16_t event_mask() const;
  uint16_t horizontal_speed() const;  // mickeys per 8 pixels (001Ah)
  uint16_t vertical_speed() const;
  uint16_t double_speed_threshold() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorn::pc
