// Choosing the displayed page; the software cursor follows to it.
#pragma once

#include <cstdint>

void SetVisiblePage(int16_t page);
