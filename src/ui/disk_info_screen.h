// The disks as they describe themselves: for each hard disk the BIOS
// counted, its serial number, firmware version and model, asked of the
// drive through IDENTIFY DEVICE and drawn inside the message box.
#pragma once

#include <string>

#include "ui/screen_part.h"

namespace zv::ui {

// The menu command: the message box " Disk Info! " with one Ok button over
// rows 2 to 22, the hint row below it while it waits. Expects the menu to
// have put WriteDiskInfoBody in place as the dialog's body.
void ShowDiskInfo(ScreenPart& program);

// A dialog body: ignores its lines and frame, sets its own text window and
// writes the list there.
void WriteDiskInfoBody(ScreenPart& program, const std::string& line1, const std::string& line2,
                       const DialogFrame& frame);

// The list, at the cursor of the current text window: the heading, then a
// block for each disk in the BIOS data area's count, asked afresh.
void WriteIdeDiskInfo(ScreenPart& program);

}  // namespace zv::ui
