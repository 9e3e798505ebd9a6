#include "files/crc16.h"

namespace zv::files {

CrcTableWords MakeCrcTable() {
  CrcTableWords table{};
  for (unsigned i = 0; i < table.size(); ++i) {
    uint16_t value = 0;
    unsigned a = i;
    for (int bit = 0; bit < 8; ++bit) {
      if (((value ^ a) & 1) != 0) {
        value = static_cast<uint16_t>((value >> 1) ^ CrcPolynomialReflected);
      } else {
        value = static_cast<uint16_t>(value >> 1);
      }
      a >>= 1;
    }
    table[i] = value;
  }
  return table;
}

void BuildCrcTable(Program& program) { program.CrcTable = MakeCrcTable(); }

uint16_t CrcOfBytes(const CrcTableWords& table, std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (uint8_t byte : bytes) crc = CrcStep(table, crc, byte);
  return crc;
}

}  // namespace zv::files
