// Sectors made by the recognition tests: a fill byte, then bytes, text or
// a signature record put at their offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "recognition/sector_bytes.h"
#include "recognition/signature_record.h"

namespace zv::recognition {

using Sector = std::array<uint8_t, SectorBytesCount>;

inline Sector Filled(uint8_t fill) {
  Sector sector;
  sector.fill(fill);
  return sector;
}

inline Sector& Put(Sector& sector, std::size_t offset, std::span<const uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) sector[offset + i] = bytes[i];
  return sector;
}

inline Sector& Put(Sector& sector, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) sector[offset + i] = static_cast<uint8_t>(text[i]);
  return sector;
}

inline Sector& Put(Sector& sector, const SignatureRecord& record) {
  return Put(sector, record.Offset, record.Signature);
}

}  // namespace zv::recognition
