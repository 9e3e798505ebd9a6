// The disks as they describe themselves: for each hard disk the BIOS
// counted, IDENTIFY DEVICE straight at the primary IDE controller's ports,
// and its serial number, firmware version and model drawn inside the
// message box. The drive tells the truth here whatever sits on int 13h.
#pragma once

#include <cstdint>
#include <string>

#include "shell/program.h"

namespace zv::lowlevel {

// A BSY wait gives up after this many status reads. A drive that is up
// answers IDENTIFY within milliseconds, and even one spinning up from
// standby clears BSY within about 30 s. A status read takes at least a
// quarter of a microsecond on the fastest bus the program meets, so 2^27
// reads last longer than any working drive needs (over 30 s there, two
// minutes on an ISA bus). Counting reads instead of watching a clock keeps
// the wait free of timer interrupts and the same on every machine.
inline constexpr uint32_t IdeBusyWaitReads = 0x08000000;

// The menu command: the message box " Disk Info! " with one Ok button over
// rows 2 to 22, the hint row below it while it waits. Expects the menu to
// have put WriteDiskInfoBody in place as the dialog's body.
void ShowDiskInfo(Program& program);

// A dialog body: ignores its lines and frame, sets its own text window and
// writes the list there.
void WriteDiskInfoBody(Program& program, const std::string& line1, const std::string& line2,
                       const DialogFrame& frame);

// The list, at the cursor of the current text window: the heading, then a
// block for each disk in the BIOS data area's count, asked afresh.
void WriteIdeDiskInfo(Program& program);

}  // namespace zv::lowlevel
