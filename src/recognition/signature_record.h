// One entry of a built-in signature base, and the rule every base is
// searched by: try each record in table order, do not stop at a match, and
// let the last record that matched name the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "recognition/sector_bytes.h"

namespace zv::recognition {

inline constexpr std::size_t SignatureLength = 11;
// The last offset at which all eleven bytes still lie inside the sector.
inline constexpr uint16_t LastSignatureOffset = 512 - SignatureLength;  // 501

inline constexpr std::size_t MaxRecordNameLength = 31;

struct SignatureRecord {
  // Code page 866 bytes, shown as they are.
  std::string_view Name;
  // Where in the sector the first signature byte stands, 0 to 501.
  uint16_t Offset = 0;
  std::array<uint8_t, SignatureLength> Signature{};
};

// Compile-time guard for a base: every record must fit the sector and its
// name the shown field, so a mistyped offset fails the build, not a scan.
template <std::size_t N>
constexpr bool RecordsFit(const std::array<SignatureRecord, N>& base) {
  for (const SignatureRecord& record : base) {
    if (record.Offset > LastSignatureOffset) return false;
    if (record.Name.empty() || record.Name.size() > MaxRecordNameLength) return false;
  }
  return true;
}

// True when the eleven bytes at record.Offset equal record.Signature. A
// record that would reach past the sector's last byte never matches.
bool MatchSignature(SectorBytes sector, const SignatureRecord& record);

// The last record of `base` that matches, or nullptr.
const SignatureRecord* LastMatch(SectorBytes sector, std::span<const SignatureRecord> base);

// The lookup both bases share: true when a record matched, `name` then
// holds the last match's name; when nothing matched `name` is left alone,
// so it goes on naming whatever an earlier call found.
bool FindInBase(SectorBytes sector, std::span<const SignatureRecord> base, std::string& name);

}  // namespace zv::recognition
