// The commands of the main menu by their identifiers, and what each one
// does when the menu loop hands it over.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace zv::shell {

// Items that only open a sub-list (10, 30, 32-34) never reach the table.
inline constexpr uint32_t CommandInfo = 10;
inline constexpr uint32_t CommandTeam = 11;
inline constexpr uint32_t CommandDisks = 12;
inline constexpr uint32_t CommandAnalyzer = 16;
inline constexpr uint32_t CommandAuthor = 17;
inline constexpr uint32_t CommandControl = 20;
inline constexpr uint32_t CommandSetup = 30;
inline constexpr uint32_t CommandCreateTable = 31;
inline constexpr uint32_t CommandIdePort = 32;
inline constexpr uint32_t CommandDriveA = 33;
inline constexpr uint32_t CommandLogFile = 34;
inline constexpr uint32_t CommandIdeYes = 41;
inline constexpr uint32_t CommandIdeNo = 42;
inline constexpr uint32_t CommandDriveAYes = 43;
inline constexpr uint32_t CommandDriveANo = 44;
inline constexpr uint32_t CommandLogYes = 45;
inline constexpr uint32_t CommandLogNo = 46;
inline constexpr uint32_t CommandExit = 50;
inline constexpr uint32_t CommandScan = 100;

// Carries out one chosen command. Exit, Scan and identifiers the table does
// not know do nothing here: leaving the loop is the loop's business.
void RunMenuCommand(Program& program, uint32_t command);

}  // namespace zv::shell
