// CRC-16 fingerprints of the protected files: the reflected CRC-16 with
// polynomial 8005h, started at 0 and without a final xor (the kind known as
// CRC-16/ARC), computed a byte at a time through a 256-entry table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "shell/program.h"

namespace zv::files {

// 8005h with its bits in reverse order: the table shifts right.
inline constexpr uint16_t CrcPolynomialReflected = 0xA001;

using CrcTableWords = std::array<uint16_t, 256>;

// Fills Program::CrcTable; once, at start-up, before the first fingerprint.
void BuildCrcTable(Program& program);
CrcTableWords MakeCrcTable();

// One byte into the running crc.
constexpr uint16_t CrcStep(const CrcTableWords& table, uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>(table[(crc ^ byte) & 0xFF] ^ (crc >> 8));
}

// The crc of a block, from 0.
uint16_t CrcOfBytes(const CrcTableWords& table, std::span<const uint8_t> bytes);

}  // namespace zv::files
