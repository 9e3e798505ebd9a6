// The capture steps of a control pass: each reads one system area afresh
// into the Snapshot (or only announces work done elsewhere) and draws
// its step line, in the order the control pass calls them. Steps of the
// analyze window write at the cursor; the IDE, FLASH and CMOS lines live in
// the advanced window at fixed rows.
#pragma once

#include <string_view>

#include "control/control_part.h"

namespace zv::control {

// Screen rows of the advanced window's lines.
inline constexpr int IdeReadRow = 5;
inline constexpr int StealthTwoRow = 6;
inline constexpr int FlashRow = 7;
inline constexpr int CmosRow = 8;

// Dumps of the last sectors the BIOS entry gave, in HomeDir, for the user
// to look at; the program never reads them back. biosmbr.sec is the master
// boot record followed by a note of the DOS it was taken under,
// biosboot.sec the boot record alone. A failed read keeps the older dump.
inline constexpr std::string_view BiosMbrFileName = "biosmbr.sec";
inline constexpr std::string_view BiosBootFileName = "biosboot.sec";

void StepInternalBase(ControlPart& program);
void StepMbrBios(ControlPart& program);
void StepMbrInt13(ControlPart& program);
void StepMbrInt25(ControlPart& program);
// When the drive's own copy of the master boot record differs from the
// BIOS entry's, the run ends here with critical error 170, after a warning
// and two log lines.
void StepIdeAndStealth(ControlPart& program);
void StepMemory(ControlPart& program);
void StepMbrStealth(ControlPart& program);
void StepFlash(ControlPart& program);
void StepBootBios(ControlPart& program);
void StepBootInt13(ControlPart& program);
void StepBootStealth(ControlPart& program);
void StepCmos(ControlPart& program);

}  // namespace zv::control
