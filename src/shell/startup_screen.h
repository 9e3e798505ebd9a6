// The start-up screen: the shaded desk, the title bar, the logo, the hint
// bar, and the status bar with the active and loaded int 13h entries and
// the free conventional memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/program.h"

namespace zv::shell {

inline constexpr std::string_view VersionText = "1.50 [034]";

inline constexpr int LogoTop = 16;
inline constexpr int LogoLeft = 3;
inline constexpr int LogoWidth = 75;
inline constexpr uint8_t LogoColour = 0x7F;  // white on light grey

// The product name in block characters, one text a screen row.
const std::array<std::string, 6>& LogoRows();

// Bytes from the program's prefix segment to the top of conventional
// memory (int 12h KiB x 1024 - PSP x 16), in decimal.
std::string FreeMemoryText(Program& program);

// The row-3 line for a DOS version; empty for versions it does not name.
std::string DosLine(uint8_t major, uint8_t minor);

void DrawStartupScreen(Program& program);

}  // namespace zv::shell
