// The main menu of menu mode: a top list at the right of the start-up
// screen with sub-lists opening to the left, and the loop that shows it
// and hands each choice to the command table.
#pragma once

#include <cstdint>

#include "platform/toolkit/pull_down_menu.h"
#include "shell/program.h"

namespace zv::shell {

// Every list of the menu shares these.
inline constexpr int MenuHelpRow = 24;
inline constexpr int MenuSelectPosition = 2;  // the first character after the leading blank
inline constexpr toolkit::MenuColours MainMenuColours{0x70, 0x2E, 0x70, 0x20, 0x74, 0x1F, 0x78, 0x78};

// Alt-X, in the menu's key form, ends a choice anywhere as Exit.
inline constexpr uint16_t MenuExitKey = toolkit::MenuKeyAltX;

// MainMenu into an empty, unbuilt menu, with Scan disabled and Alt-X as the
// select key. False when the toolkit would not take it.
bool BuildMainMenu(toolkit::PullDownMenu& menu);

// One showing: the lists of MenuPath opened again, choices until one ends
// with Enter or Alt-X, the lists closed into MenuPath. Returns the command,
// Exit for Alt-X whatever was highlighted.
uint32_t ChooseCommand(Program& program, toolkit::PullDownMenu& menu);

// Shows the menu and carries out the chosen commands until Exit; ends the
// run with 255.
[[noreturn]] void RunMainMenu(Program& program);

}  // namespace zv::shell
