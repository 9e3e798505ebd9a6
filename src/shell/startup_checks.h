// The start-up's look at its surroundings: the multitasking environment
// it refuses to run in, and the interrupt 13h handler DOS recorded against
// the BIOS entry the configuration keeps.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/program.h"

namespace zv::shell {

// What DetectOs finds, in OsType.
inline constexpr uint16_t OsPlainDos = 0;
inline constexpr uint16_t OsWindows = 1;
inline constexpr uint16_t OsOs2 = 2;
inline constexpr uint16_t OsDesqview = 3;       // through its version call
inline constexpr uint16_t OsDesqviewCheck = 4;  // through its installation check

// Exit codes of the checks.
inline constexpr uint16_t DebugReportExit = 75;
inline constexpr uint16_t RefusalExit = 30;

// The dump of the segment DOS's int 13h handler lies in, in HomeDir.
inline constexpr std::string_view MemoryDumpName = "memory.dat";
inline constexpr uint16_t MemoryDumpBytes = 1024;

// Sets OsType and OsVersion; the first probe that answers decides.
void DetectOs(Program& program);

// After the start-up screen: the debug report (switch DB), the refusals
// and the interrupt 13h warning. The report and the refusals end the run
// (75, 30); a refusal whose box cannot be opened lets it go on.
void StartupChecks(Program& program);

}  // namespace zv::shell
