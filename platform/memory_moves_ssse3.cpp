// The SSSE3 lanes of memory_moves.h: the triples spread by byte shuffles (the shuffle itself,
// which the AVX2 lanes start with, is in memory_moves_x86.h).
#include "platform/memory_moves_x86.h"

#if VORN_X86_LANES

#include "platform/memory_moves_plain.h"

namespace vorn::pc {

__attribute__((target("ssse3"))) void CopyTriplesToWordsSsse3(uint8_t* to, const uint8_t* from,
                                                              size_t count) {
  size_t i = 0;
  for (; 3 * i + 16 <= 3 * count; i += 4) CopyFourTriplesToWords(to + 4 * i, from + 3 * i);
  CopyTriplesToWordsPlain(to + 4 * i, from + 3 * i, count - i);
}

}  // namespace vorn::pc

#endif  // VORN_X86_LANES
