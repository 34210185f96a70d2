// Fuzzes the bitmap path of LoadImage: BMP headers, colour tables and rows of 1, 4, 8 and
// 24 bits, on every screen depth and across the screen's edges.
#include <cstdlib>

#include "fuzz/fuzz_load.h"
#include "import/loader.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Outcome outcome = fuzz::LoadFromMemory(data, size, "C:\\FUZZ.BMP", LoadImage);
  if (!fuzz::Orderly(outcome, /*keeps_key=*/true)) std::abort();
  return 0;
}
