// The review of a changed master boot record, which the results review
// hands over to when the user wants to see the change: a warning window
// that says what was found, and an option bar to look closer, go on (and
// perhaps take the new sector as the reference), or write the stored
// sector back.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/toolkit/rect.h"
#include "control/control_part.h"

namespace zv::control {

inline constexpr toolkit::Rect WarningWindowRect{7, 4, 73, 22};
inline constexpr uint8_t WarningWindowColour = 0x40;  // black on red
inline constexpr uint8_t WarningFrameColour = 0x4E;   // yellow on red
inline constexpr int WarningTextWidth = 64;

inline constexpr int StatusRow = 24;
inline constexpr uint8_t StatusColour = 0x1F;

// The messages around a restore, which the user answers with Ok.
inline constexpr std::string_view RestoredLine1 = "Restoring is conducted successfully!";
inline constexpr std::string_view RestoredLine2 = "Press Reset for restarting!";
inline constexpr std::string_view NotRestoredLine1 = "Restore MBR it was not possible!";
inline constexpr std::string_view NotRestoredLine2 = "It is recommended to start scaner!";
inline constexpr std::string_view RestoringTitle = " Restoring ";
// A stored image that cannot be a master boot record: no 55h AAh at its
// end, or a table without the format stamp (a damaged vi98.tbl loads
// without complaint). Writing it would leave the disk unbootable.
inline constexpr std::string_view DamagedImageLine1 = "The copy of MBR in the table is damaged!";
inline constexpr std::string_view DamagedImageLine2 = "Restoring is not conducted.";

// The whole review. Returns after "Continue"; after a successful restore
// it does not return at all: the machine must be restarted.
void ReviewMbrChange(ControlPart& program);

// "Continue": offers to take the sector read now as the table's reference,
// except when it carries a virus or the configuration was made in this run.
void ContinueReview(ControlPart& program);

enum class RestoreOutcome : uint8_t {
  Restored = 0,  // the BIOS reports the sector written
  Refused = 1,   // the stored image is no master boot record; nothing written
  Failed = 2,    // the BIOS refused the write
};

// Writes the table's reference copy over the first hard disk's master boot
// record through the BIOS entry, unless the copy ends without 55h AAh or
// the table does not carry its format stamp.
RestoreOutcome RestoreMbr(ControlPart& program);

}  // namespace zv::control
