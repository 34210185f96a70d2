// The BIOS font tables by height (the tables themselves are in bios_font_tables.cpp).
#include "platform/bios_fonts.h"

namespace vorn::pc {

const uint8_t* BiosFont(int height) {
  switch (height) {
    case 8: return kFont8x8;
    case 14: return kFont8x14;
    case 16: return kFont8x16;
    default: return nullptr;
  }
}

}  // namespace vorn::pc
