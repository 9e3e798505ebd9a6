/*
 * Builds the pull-down menu and runs the loop that shows it, asks for a choice and carries it out.
 * RunMainMenu builds the tree once, then alternates ChooseCommand and RunMenuCommand until
 * CommandExit comes back. Program::MenuPath carries the open lists from one showing to the next,
 * and an empty path starts the menu afresh. The run ends through ExitProgram, which does not
 * return.
 */
#include "shell/main_menu.h"

#include <string>

#include "run/exit_routines.h"
#include "shell/menu_commands.h"

namespace zv::shell {
namespace {

constexpr uint16_t NormalEnd = 255;

// A caption that ends in 10h (drawn as a right-pointing triangle) opens a
// sub-list.
std::string OpensList(std::string caption) { return caption + '\x10'; }

toolkit::MenuListSpec ListAt(int column, int row) {
  toolkit::MenuListSpec spec;
  spec.column = column;
  spec.row = row;
  spec.help_row = MenuHelpRow;
  spec.orientation = toolkit::MenuOrientation::Vertical;
  spec.frame = toolkit::SingleFrame;
  spec.colours = MainMenuColours;
  return spec;
}

bool Item(toolkit::PullDownMenu& menu, const std::string& caption, int position, uint32_t id,
          const std::string& help) {
  return menu.AddItem({caption, position, MenuSelectPosition, id, help});
}

// The toggles show the two answers only: which one is in force is not
// marked.
bool YesNoList(toolkit::PullDownMenu& menu, int row, uint32_t yes, uint32_t no) {
  // Callers pass 10 plus the position of the opening item in the Setup list, whose row is 10: item
  // 2 gives 12, item 3 gives 13, item 4 gives 14.
  return menu.AddList(ListAt(49, row)) && Item(menu, " Yes ", 1, yes, " Yes ") && Item(menu, " No ", 2, no, " No ") &&
         menu.EndList();
}

}  // namespace

bool BuildMainMenu(toolkit::PullDownMenu& menu) {
  // The order of the calls makes the tree: a sub-list is added straight after the item that opens
  // it, and its EndList goes back to the list around it, so Control follows Info as item 2 of the
  // top list. The first call that fails stops the chain.
  const bool built =
      menu.AddList(ListAt(62, 3)) &&
      Item(menu, OpensList(" Info       "), 1, CommandInfo, " Information ... ") &&
      menu.AddList(ListAt(62, 10)) &&
      Item(menu, " RU'98 Ridu ", 1, CommandTeam, " Information of RU'98 Ridu ... ") &&
      Item(menu, " Disk(s)     ", 2, CommandDisks, " Disk(s) information ... ") &&
      Item(menu, " Analyzer    ", 3, CommandAnalyzer, " Information of Analyzer ... ") &&
      Item(menu, " Author ...  ", 4, CommandAuthor, " Information about author ... ") &&
      menu.EndList() &&
      Item(menu, " Control  ", 2, CommandControl, " Begin control ... ") &&
      Item(menu, OpensList(" Setup      "), 3, CommandSetup, " Setup of programm ...") &&
      menu.AddList(ListAt(58, 10)) &&
      Item(menu, " Create table ", 1, CommandCreateTable, " Creating system tables ...") &&
      Item(menu, OpensList(" Load on IDE port? "), 2, CommandIdePort, " Load info on IDE pot's ?") &&
      YesNoList(menu, 12, CommandIdeYes, CommandIdeNo) &&
      Item(menu, OpensList(" Check drive A: ?  "), 3, CommandDriveA, " Check drive A: ?") &&
      YesNoList(menu, 13, CommandDriveAYes, CommandDriveANo) &&
      Item(menu, OpensList(" Create LOG-file?  "), 4, CommandLogFile, " Create/update LOG-file ? ") &&
      YesNoList(menu, 14, CommandLogYes, CommandLogNo) &&
      menu.EndList() &&
      Item(menu, " Scan ", 4, CommandScan, " Scan files for viruses ...") &&
      Item(menu, " Exit ", 5, CommandExit, " Exit to DOS ...") &&
      menu.EndList() && menu.FinishBuild();
  if (!built) return false;
  // There is no file scanner in this program: its item is only shown.
  menu.SetEnabled(CommandScan, false);
  // ChooseCommand waits for Enter or Alt-X, so Alt-X has to be registered here.
  menu.SetSelectKeys({toolkit::KeyAltX});
  return true;
}

uint32_t ChooseCommand(Program& program, toolkit::PullDownMenu& menu) {
  if (!program.MenuPath.Empty()) menu.Reopen(program.MenuPath);
  toolkit::MenuChoice choice;
  do {
    choice = menu.Choose();
    // A menu that cannot be shown would be asked again for ever; the only
    // way on is out.
    if (choice.key == 0) break;
  } while (choice.key != toolkit::MenuKeyEnter && choice.key != MenuExitKey);
  // The path is saved before the command runs, so a Setup toggle that clears it afterwards has the
  // last word.
  menu.CloseSaving(program.MenuPath);
  // Alt-X and a menu that could not be shown (key 0) both end here; the id counts for Enter alone.
  if (choice.key != toolkit::MenuKeyEnter) return CommandExit;
  return choice.id;
}

void RunMainMenu(Program& program) {
  toolkit::PullDownMenu menu(program.kit);
  if (BuildMainMenu(menu)) {
    menu.SetMouse(program.kit.mouse().Present());
    for (;;) {
      const uint32_t command = ChooseCommand(program, menu);
      if (command == CommandExit) break;
      RunMenuCommand(program, command);
    }
    menu.SetMouse(false);
    if (!program.MenuPath.Empty()) menu.CloseSaving(program.MenuPath);
    menu.Close();
  }
  // A menu that failed to build comes straight here, with the same exit code.
  run::ExitProgram(program, NormalEnd);
}

}  // namespace zv::shell
