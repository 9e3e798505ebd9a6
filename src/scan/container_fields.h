// Fields of the containers' headers and tables, and the arithmetic of
// their units.
#pragma once

#include <cstdint>

#include "platform/machine/byte_fields.h"

namespace zv::scan {

using machine::BigEndianField;
using machine::LittleEndianField;
using machine::TextField;

inline constexpr bool PowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Whole units of `unit` it takes to hold `bytes`; `unit` is never zero.
inline constexpr uint64_t UnitsFor(uint64_t bytes, uint64_t unit) { return bytes / unit + (bytes % unit != 0); }

}  // namespace zv::scan
