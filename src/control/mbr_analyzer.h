// The MBR analyzer: the stored master boot record beside the one read now
// through the BIOS entry, told apart as loader code and partition table,
// with both classified.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolkit/rect.h"
#include "control/control_part.h"

namespace zv::control {

// The two halves of a master boot record that the verdicts judge apart. The
// loader code runs up to the partition table; the table's four entries and
// the 55h AAh signature after them count as one, since a tool that rewrites
// the partitions rewrites the signature with them.
inline constexpr size_t LoaderCodeFirst = 0;
inline constexpr size_t LoaderCodeLast = 445;
inline constexpr size_t PartitionTableFirst = 446;
inline constexpr size_t PartitionTableLast = 511;

inline constexpr toolkit::Rect AnalyzerWindowRect{2, 13, 77, 20};
inline constexpr uint8_t AnalyzerWindowColour = 0x40;  // black on red
inline constexpr uint8_t AnalyzerFrameColour = 0x4E;   // yellow on red
inline constexpr uint8_t AnalyzerLabelColour = 0x4E;
inline constexpr uint8_t AnalyzerChangedColour = 0x4F;  // bright white: this part changed
inline constexpr uint8_t AnalyzerVirusColour = 0xCF;    // blinking white on red
inline constexpr uint8_t AnalyzerStandardColour = 0x4A; // light green on red

bool LoaderCodeChanged(const SectorBuffer& old_mbr, const SectorBuffer& new_mbr);
bool PartitionTableChanged(const SectorBuffer& old_mbr, const SectorBuffer& new_mbr);

// The analyzer window over the warning window, until Esc.
void AnalyzeMbr(ControlPart& program);

}  // namespace zv::control
