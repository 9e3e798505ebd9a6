// The system table: the stored reference copy of the first hard disk's
// master boot record and boot record (vi98.tbl, one record of 2163 bytes).
// In memory it is ControlPart::SystemTable, the very bytes of the record; its
// fields live at the offsets below, little-endian.
//
// In the file both images are always scrambled. In memory MbrImage is in
// clear after a load or a creation; BootImage is in clear after a creation
// and left scrambled after a load, since nothing reads it once loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/control_part.h"
#include "run/configuration.h"
#include "run/run_part.h"

namespace zv::control {

inline constexpr size_t TableHeaderOffset = 0;         // length byte, then up to 100 characters
inline constexpr size_t TableHeaderMaxChars = 100;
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
inline constexpr size_t TableFillerSize = 512;

static_assert(TableBootImageOffset + TableImageSize == SystemTableSize);

inline constexpr std::string_view TableFileName = "vi98.tbl";

// Every table starts with ESC and a blank, so that TYPE VI98.TBL shows
// nothing of the binary record behind it.
inline constexpr std::string_view TableHeaderText = "\x1B Zelvanic '98 system table";  // 1Bh: ESC
static_assert(TableHeaderText.size() == 27);

// The same version mark as in the configuration.
inline constexpr uint16_t TableFormatStamp = run::ConfigFormatStamp;

// The exit code when int 13h is found outside the BIOS on a first run.
inline constexpr uint16_t Int13NotInBiosExit = 25;

// The fields of the record in memory.
SectorBuffer TableMbrImage(const ControlPart& program);  // in clear once the table is loaded
bool TableMbrEquals(const ControlPart& program, const SectorBuffer& sector);
uint16_t TableFormatStampField(const ControlPart& program);
run::DateStamp TableDate(const ControlPart& program);

// HomeDir + "vi98.tbl".
std::string TablePath(const ControlPart& program);

// The first step of a control pass, " Load and check table": refuses to go
// on under a resident MBR protector, then loads the table (or creates it
// when there is none, after the int 13h guard of a first run) and marks the
// step done.
void LoadSystemTable(ControlPart& program);

// Makes a new table from the disk as it is now (the caller has deleted an
// old one it does not want).
void CreateSystemTable(ControlPart& program);

// Stores the master boot record last read through the BIOS entry as the
// table's reference copy; every other byte of the record goes back to the
// file as it came from it.
void RewriteTableMbr(ControlPart& program);

}  // namespace zv::control
