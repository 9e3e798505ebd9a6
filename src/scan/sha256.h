// SHA-256 of a sector, in lower-case hexadecimal, for the scan's records:
// two sectors with the same sum are the same bytes, whichever image.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zv::scan {

std::string Sha256Hex(std::span<const uint8_t> bytes);

}  // namespace zv::scan
