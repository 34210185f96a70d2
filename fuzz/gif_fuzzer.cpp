// Fuzzes LoadGif: screen descriptor, colour tables, extension blocks, image descriptors,
// the LZW decoder with its code table and stack, interlaced rows and the transparent key.
#include <cstdlib>

#include "fuzz/fuzz_load.h"
#include "import/loader.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Outcome outcome = fuzz::LoadFromMemory(data, size, "C:\\FUZZ.GIF", LoadGif);
  if (!fuzz::Orderly(outcome, /*keeps_key=*/false)) std::abort();
  return 0;
}
