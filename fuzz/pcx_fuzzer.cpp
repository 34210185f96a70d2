// Fuzzes LoadPcx: the header, run-length lines of one and three planes, the 256-colour
// palette at the end of the file, and the reader's own column and row limits.
#include <cstdlib>

#include "fuzz/fuzz_load.h"
#include "import/loader.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Outcome outcome = fuzz::LoadFromMemory(data, size, "C:\\FUZZ.PCX", LoadPcx);
  if (!fuzz::Orderly(outcome, /*keeps_key=*/true)) std::abort();
  return 0;
}
