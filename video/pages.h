// Choosing the displayed page; the software cursor follows to it.
#pragma once

#include <cstdint>

namespace vorn {

void SetVisiblePage(int16_t page);

}  // namespace vorn
