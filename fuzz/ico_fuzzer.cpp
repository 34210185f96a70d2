// Fuzzes the icon and cursor path of LoadImage: the ICO/CUR directory, the image's bitmap
// header (drawn at half its stated height), colour table, pixels and AND mask.
#include <cstdlib>

#include "fuzz/fuzz_load.h"
#include "import/loader.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Icons and cursors take the same path; the directory's type tells them apart.
  const fuzz::Outcome outcome = fuzz::LoadFromMemory(data, size, "C:\\FUZZ.ICO", LoadImage);
  if (!fuzz::Orderly(outcome, /*keeps_key=*/true)) std::abort();
  return 0;
}
