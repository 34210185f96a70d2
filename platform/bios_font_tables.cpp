// Placeholder glyph tables (all blank) until the font tool's tables are generated.
#include "platform/bios_fonts.h"

namespace pc {

const uint8_t kFont8x8[256 * 8] = {};
const uint8_t kFont8x14[256 * 14] = {};
const uint8_t kFont8x16[256 * 16] = {};

}  // namespace pc
