// The system table: the stored reference copy of the first hard disk's
// master boot record and boot record (vi98.tbl, one record of 2163 bytes).
// In memory it is Program::SystemTable, the very bytes of the record; its
// fields live at the offsets below, little-endian.
#pragma once

#include <cstddef>

#include "shell/program.h"

namespace zv::control {

inline constexpr size_t TableFormatStampOffset = 101;  // 2 bytes, always 5428
inline constexpr size_t TableBiosRomSumOffset = 103;   // 4 bytes
inline constexpr size_t TableYearOffset = 107;         // 2 bytes each: the creation date
inline constexpr size_t TableMonthOffset = 109;
inline constexpr size_t TableDayOffset = 111;
inline constexpr size_t TableDayOfWeekOffset = 113;
inline constexpr size_t TableFiller1Offset = 115;      // 512 bytes
inline constexpr size_t TableMbrImageOffset = 627;     // 512 bytes, in clear once loaded
inline constexpr size_t TableFiller2Offset = 1139;     // 512 bytes
inline constexpr size_t TableBootImageOffset = 1651;   // 512 bytes
inline constexpr size_t TableImageSize = 512;

static_assert(TableBootImageOffset + TableImageSize == SystemTableSize);

// The first step of a control pass, " Load and check table": loads the table
// (or creates it when there is none) and marks the step done.
void LoadSystemTable(Program& program);

// Makes a new table from the disk as it is now.
void CreateSystemTable(Program& program);

// Stores the master boot record last read through the BIOS entry as the
// table's reference copy.
void RewriteTableMbr(Program& program);

}  // namespace zv::control
