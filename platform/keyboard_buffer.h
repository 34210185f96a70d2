// The keyboard buffer: keys fed by the host from any thread, taken by the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "keyboard.h"

namespace vorn::pc {

class KeyboardBuffer {
 public:
  KeyboardBuffer();
  ~KeyboardBuffer();
  KeyboardBuffer(const KeyboardBuffer&) = delete;
  KeyboardBuffer& operator=(const KeyboardBuffer&) = delete;

  // Any thread. When the buffer is full (kCapacity keys waiting) the key is dropped, as the
  // BIOS beeps and drops a key typed into a full buffer; it still counts as an arrival.
  void Deliver(Key key);
  std::optional<Key> Take();
  uint64_t arrivals() const;  // keys delivered so far
  size_t waiting() const;

  static constexpr size_t kCapacity = 256;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorn::pc
