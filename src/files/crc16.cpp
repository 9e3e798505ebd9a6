#include "files/crc16.h"

namespace zv::files {
namespace {

constexpr CrcSlices Slices = MakeCrcSlices(MakeCrcTable());

}  // namespace

void BuildCrcTable(FilesPart& program) { program.CrcTable = MakeCrcTable(); }

uint16_t CrcOfBytes(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  // The crc is two bytes wide: only the first two of each eight meet it.
  for (; left >= 8; left -= 8, at += 8) {
    crc = static_cast<uint16_t>(
        Slices[7][(crc ^ at[0]) & 0xFF] ^ Slices[6][(crc >> 8) ^ at[1]] ^ Slices[5][at[2]] ^ Slices[4][at[3]] ^
        Slices[3][at[4]] ^ Slices[2][at[5]] ^ Slices[1][at[6]] ^ Slices[0][at[7]]);
  }
  for (; left > 0; --left, ++at) crc = CrcStep(Slices[0], crc, *at);
  return crc;
}

}  // namespace zv::files
