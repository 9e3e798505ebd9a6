// The capture steps of a control pass: each reads one system area afresh
// into Program::Snapshot (or only announces work done elsewhere) and draws
// its step line, in the order the control pass calls them. Steps of the
// analyze window write at the cursor; the IDE, FLASH and CMOS lines live in
// the advanced window at fixed rows.
#pragma once

#include <string_view>

#include "shell/program.h"

namespace zv::control {

// Screen rows of the advanced window's lines.
inline constexpr int IdeReadRow = 5;
inline constexpr int StealthTwoRow = 6;
inline constexpr int FlashRow = 7;
inline constexpr int CmosRow = 8;

// Base memory that counts as normal, in KiB.
inline constexpr uint16_t NormalBaseMemoryKb = 640;

// Dumps of the last sectors the BIOS entry gave, in HomeDir, for the user
// to look at; the program never reads them back. biosmbr.sec is the master
// boot record followed by a note of the DOS it was taken under,
// biosboot.sec the boot record alone. A failed read keeps the older dump.
inline constexpr std::string_view BiosMbrFileName = "biosmbr.sec";
inline constexpr std::string_view BiosBootFileName = "biosboot.sec";

void StepInternalBase(Program& program);
void StepMbrBios(Program& program);
void StepMbrInt13(Program& program);
void StepMbrInt25(Program& program);
// When the drive's own copy of the master boot record differs from the
// BIOS entry's, the run ends here with critical error 170, after a warning
// and two log lines.
void StepIdeAndStealth(Program& program);
void StepMemory(Program& program);
void StepMbrStealth(Program& program);
void StepFlash(Program& program);
void StepBootBios(Program& program);
void StepBootInt13(Program& program);
void StepBootStealth(Program& program);
void StepCmos(Program& program);

}  // namespace zv::control
