// The registry of process-wide records and their reset together with the machine.
#include "platform/process_state.h"

#include <vector>

#include "platform/console_backend.h"
#include "platform/safe_point.h"

namespace vorn::pc {
namespace {

// Constructed on first use: folders register from their own static initialisers.
std::vector<StateReset>& Registered() {
  static std::vector<StateReset> resets;
  return resets;
}

}  // namespace

bool RegisterStateReset(StateReset reset) {
  Registered().push_back(reset);
  return true;
}

void ResetProcessState() {
  // A fresh machine starts with no request of an earlier one pending and on the emulated
  // text screen.
  detail::attention.store(0, std::memory_order_relaxed);
  detail::quit_status.store(130, std::memory_order_relaxed);
  detail::failure_status.store(0, std::memory_order_relaxed);
  detail::console_backend = nullptr;
  for (StateReset reset : Registered()) reset();
}

}  // namespace vorn::pc
