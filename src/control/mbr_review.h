// The review of a changed master boot record, which the results review
// hands over to when the user wants to see the change: a warning window
// that says what was found, and an option bar to look closer, go on (and
// perhaps take the new sector as the reference), or write the stored
// sector back.
#pragma once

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

// The whole review. Returns after "Continue"; after a successful restore
// it does not return at all: the machine must be restarted.
void ReviewMbrChange(ControlPart& program);

// "Continue": offers to take the sector read now as the table's reference,
// except when it carries a virus or the configuration was made in this run.
void ContinueReview(ControlPart& program);

// Writes the table's reference copy over the first hard disk's master boot
// record through the BIOS entry; true when the BIOS reports success.
bool RestoreMbr(ControlPart& program);

}  // namespace zv::control
