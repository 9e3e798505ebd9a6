// The one comparison of byte areas the whole program uses: signatures, the
// standard boot-record starts, and the 512-byte stealth and table checks.
#pragma once

#include <cstdint>

namespace zv::recognition {

// True when the first `count` bytes at `a` and `b` are equal. A count of 0
// compares nothing and is true, rather than running off through memory.
bool BytesEqual(const uint8_t* a, const uint8_t* b, uint16_t count);

}  // namespace zv::recognition
