// One run of the program: every piece of state that lives from start-up to
// the exit, in one object that the main line makes and passes to every
// subsystem. Tests make one, drive a Part through it and throw it away.
//
// It is made of one part a layer, each declared beside the code that owns
// it and each extending the one below (lowlevel::DiskPart, ui::ScreenPart,
// run::RunPart, files::FilesPart, control::ControlPart): a subsystem's
// procedures take their own layer's part and see nothing above it.
#pragma once

#include <cstdint>

#include "control/control_part.h"
#include "platform/toolkit/menu_types.h"

namespace zv {

struct Program : control::ControlPart {
  using ControlPart::ControlPart;

  // Start-up environment.
  uint16_t OsType = 0;
  uint16_t OsVersion = 0;

  // Main menu: the lists that were open when the last command was chosen,
  // opened again at the next showing; empty at start-up and after a Setup
  // toggle.
  toolkit::MenuPath MenuPath;
};

}  // namespace zv
