// CRC-16 fingerprints of the protected files: the reflected CRC-16 with
// polynomial 8005h, started at 0 and without a final xor (the kind known as
// CRC-16/ARC). The program builds the classic 256-entry table at start-up;
// the fingerprint itself takes sixteen bytes a step by carry-less
// multiplication, or eight through eight tables made from that one, which
// give the same value many times faster.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "files/files_part.h"

namespace zv::files {

// 8005h with its bits in reverse order: the table shifts right.
inline constexpr uint16_t CrcPolynomialReflected = 0xA001;

using CrcTableWords = std::array<uint16_t, 256>;

constexpr CrcTableWords MakeCrcTable() {
  CrcTableWords table{};
  for (unsigned i = 0; i < table.size(); ++i) {
    uint16_t value = 0;
    unsigned a = i;
    for (int bit = 0; bit < 8; ++bit) {
      value = ((value ^ a) & 1) != 0 ? static_cast<uint16_t>((value >> 1) ^ CrcPolynomialReflected)
                                     : static_cast<uint16_t>(value >> 1);
      a >>= 1;
    }
    table[i] = value;
  }
  return table;
}

// Fills FilesPart::CrcTable; once, at start-up, before the first fingerprint.
void BuildCrcTable(FilesPart& program);

// One byte into the running crc.
constexpr uint16_t CrcStep(const CrcTableWords& table, uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>(table[(crc ^ byte) & 0xFF] ^ (crc >> 8));
}

// Slice k holds what a byte does to the crc when k zero bytes follow it.
using CrcSlices = std::array<CrcTableWords, 8>;

constexpr CrcSlices MakeCrcSlices(const CrcTableWords& table) {
  CrcSlices slices{};
  slices[0] = table;
  for (size_t k = 1; k < slices.size(); ++k) {
    for (unsigned i = 0; i < 256; ++i) slices[k][i] = CrcStep(table, slices[k - 1][i], 0);
  }
  return slices;
}

// The crc of a block, from 0: sixteen bytes a step by carry-less
// multiplication where the processor has it, else through the tables.
uint16_t CrcOfBytes(std::span<const uint8_t> bytes);
// The same through the tables alone, on any processor.
uint16_t CrcOfBytesByTables(std::span<const uint8_t> bytes);

}  // namespace zv::files
