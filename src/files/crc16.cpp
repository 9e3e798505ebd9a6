#include "files/crc16.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstring>

namespace zv::files {
namespace {

constexpr CrcSlices Slices = MakeCrcSlices(MakeCrcTable());

uint16_t CrcByTables(uint16_t crc, const uint8_t* at, size_t left) {
  // The crc is two bytes wide: only the first two of each eight meet it.
  for (; left >= 8; left -= 8, at += 8) {
    crc = static_cast<uint16_t>(
        Slices[7][(crc ^ at[0]) & 0xFF] ^ Slices[6][(crc >> 8) ^ at[1]] ^ Slices[5][at[2]] ^ Slices[4][at[3]] ^
        Slices[3][at[4]] ^ Slices[2][at[5]] ^ Slices[1][at[6]] ^ Slices[0][at[7]]);
  }
  for (; left > 0; --left, ++at) crc = CrcStep(Slices[0], crc, *at);
  return crc;
}

#if defined(__x86_64__)

// Carry-less multiplication folds sixteen bytes a step. Bit t of a block
// loaded little-endian is the coefficient of x^(127 - t) of the block's
// polynomial (the first byte's lowest bit the highest power, as the
// reflected crc reads them). A block F followed by B is F x^128 + B; with
// F's first eight bytes F_H and last eight F_L, F x^128 = F_H x^192 +
// F_L x^128, and each product with x^e mod P fits in the next block.
// Multiplying two reflected 64-bit halves gives their product times x in
// the 128-bit reflected form, so the constants are x^(e - 1) mod P. What
// is left, one block congruent to the message so far, goes through the
// tables like any sixteen bytes: the crc depends only on the message mod P.
constexpr uint32_t Polynomial = 0x18005;  // x^16 + x^15 + x^2 + 1

constexpr uint32_t PowerOfXModP(unsigned exponent) {
  uint32_t value = 1;
  for (unsigned i = 0; i < exponent; ++i) {
    value <<= 1;
    if ((value & 0x10000) != 0) value ^= Polynomial;
  }
  return value;
}

// A polynomial of degree below 16 as the high bits of a reflected 64-bit half.
constexpr uint64_t ReflectedHalf(uint32_t polynomial) {
  uint64_t half = 0;
  for (unsigned degree = 0; degree < 16; ++degree) {
    if ((polynomial >> degree & 1) != 0) half |= uint64_t{1} << (63 - degree);
  }
  return half;
}

constexpr uint64_t FoldHigh = ReflectedHalf(PowerOfXModP(192 - 1));
constexpr uint64_t FoldLow = ReflectedHalf(PowerOfXModP(128 - 1));

__attribute__((target("pclmul,sse2"))) uint16_t CrcByFolding(const uint8_t* at, size_t size) {
  const __m128i constants = _mm_set_epi64x(static_cast<long long>(FoldLow), static_cast<long long>(FoldHigh));
  __m128i folded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  size_t done = 16;
  for (; done + 16 <= size; done += 16) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + done));
    const __m128i high = _mm_clmulepi64_si128(folded, constants, 0x00);
    const __m128i low = _mm_clmulepi64_si128(folded, constants, 0x11);
    folded = _mm_xor_si128(_mm_xor_si128(high, low), next);
  }
  uint8_t block[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), folded);
  const uint16_t crc = CrcByTables(0, block, sizeof block);
  return CrcByTables(crc, at + done, size - done);
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return can;
}

#endif

}  // namespace

void BuildCrcTable(FilesPart& program) { program.CrcTable = MakeCrcTable(); }

uint16_t CrcOfBytesByTables(std::span<const uint8_t> bytes) { return CrcByTables(0, bytes.data(), bytes.size()); }

uint16_t CrcOfBytes(std::span<const uint8_t> bytes) {
#if defined(__x86_64__)
  // Folding pays from a few blocks on.
  if (bytes.size() >= 64 && CanFold()) return CrcByFolding(bytes.data(), bytes.size());
#endif
  return CrcOfBytesByTables(bytes);
}

}  // namespace zv::files
