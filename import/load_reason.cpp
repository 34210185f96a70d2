// The report of one load: the reason a reader gave, and where it drew.
#include "import/load_reason.h"

#include "platform/process_state.h"

namespace vorn {

namespace {

struct LoadReport {
  std::string reason;
  std::optional<LoadPlace> place;
};

LoadReport& Report() {
  static LoadReport report;
  return report;
}

[[maybe_unused]] const bool registered = pc::RegisterStateReset(StartLoadReport);

}  // namespace

const std::string& LoadReason() { return Report().reason; }

std::optional<LoadPlace> LoadedPlace() { return Report().place; }

void StartLoadReport() { Report() = LoadReport{}; }

void NoteNotDrawn(std::string_view reason) { Report().reason = reason; }

void NotePlace(int x, int y, int width, int height) { Report().place = LoadPlace{x, y, width, height}; }

}  // namespace vorn
