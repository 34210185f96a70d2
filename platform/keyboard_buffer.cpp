// The keyboard buffer. Keys come from the host's thread (terminal reader, window, test) and
// are taken on the program thread; a lock keeps the two apart. `arrivals` counts every key
// ever delivered, so a wait can tell a key that came after it began from one typed ahead.
#include "platform/keyboard_buffer.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace vorn::pc {

struct KeyboardBuffer::State {
  mutable std::mutex lock;
  std::deque<Key> keys;
  std::atomic<uint64_t> arrivals{0};
};

KeyboardBuffer::KeyboardBuffer() : state_(std::make_unique<State>()) {}
KeyboardBuffer::~KeyboardBuffer() = default;

void KeyboardBuffer::Deliver(Key key) {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (state_->keys.size() < kCapacity) state_->keys.push_back(key);
  }
  state_->arrivals.fetch_add(1, std::memory_order_release);
}

std::optional<Key> KeyboardBuffer::Take() {
  std::lock_guard<std::mutex> hold(state_->lock);
  if (state_->keys.empty()) return std::nullopt;
  Key k = state_->keys.front();
  state_->keys.pop_front();
  return k;
}

uint64_t KeyboardBuffer::arrivals() const {
  return state_->arrivals.load(std::memory_order_acquire);
}

size_t KeyboardBuffer::waiting() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->keys.size();
}

}  // namespace vorn::pc
