// The starts of the partition boot records that the common DOS and Windows
// versions write: the short jump over the parameter block and the OEM name
// up to its last character, which is only the minor version digit and so
// is left out of the comparison.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recognition/classification.h"
#include "recognition/sector_bytes.h"

namespace zv::recognition {

inline constexpr std::size_t BootPatternLength = 10;

struct BootRecordPattern {
  // Bytes 0 to 9 of the sector: EBh, displacement, 90h, seven OEM characters.
  std::array<uint8_t, BootPatternLength> Bytes{};
  std::string_view Text;
};

inline constexpr std::array<BootRecordPattern, 6> StandardBootPatterns{
    BootRecordPattern{{0xEB, 0x3C, 0x90, 'M', 'S', 'W', 'I', 'N', '4', '.'}, " Windows'95 (OSR2) BOOT "},
    BootRecordPattern{{0xEB, 0x3E, 0x90, 'M', 'S', 'W', 'I', 'N', '4', '.'}, " Windows'95 (OSR2) BOOT "},
    BootRecordPattern{{0xEB, 0x58, 0x90, 'M', 'S', 'W', 'I', 'N', '4', '.'}, " Windows'98 BOOT "},
    BootRecordPattern{{0xEB, 0x3C, 0x90, 'I', 'B', 'M', ' ', ' ', '5', '.'}, " PC DOS 5.0 BOOT "},
    BootRecordPattern{{0xEB, 0x3C, 0x90, 'I', 'B', 'M', ' ', ' ', '7', '.'}, " PC DOS 7.0 BOOT "},
    BootRecordPattern{{0xEB, 0x3C, 0x90, 'M', 'S', 'D', 'O', 'S', '5', '.'}, " MS DOS 5.0 BOOT "},
};

// The text of a boot record that starts like none of the patterns (the
// program's spelling, which its logs have always carried).
inline constexpr std::string_view BootNotStandardText = " BOOT non standart!";

// Kind Known with the pattern's text, or NotRecognised with
// BootNotStandardText. Needs no state: nothing of it outlives the call.
Classification ClassifyBootRecord(SectorBytes sector);

}  // namespace zv::recognition
