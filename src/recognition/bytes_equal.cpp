/*
 * Compares two byte areas in order, stopping at the first difference.
 */
#include "recognition/bytes_equal.h"

namespace zv::recognition {

bool BytesEqual(const uint8_t* a, const uint8_t* b, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace zv::recognition
