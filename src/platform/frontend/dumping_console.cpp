/*
 * Writes the dump before the inner console gets the same screen; other show reasons pass without a
 * dump.
 */
#include "platform/frontend/dumping_console.h"

namespace zv::frontend {

void DumpingConsole::Show(const pc::ScreenView& screen, pc::ShowReason reason) {
  if (reason == pc::ShowReason::Blocking) dumper_.WriteNext(screen);
  if (reason == pc::ShowReason::Final) dumper_.WriteFinal(screen);
  inner_.Show(screen, reason);
}

}  // namespace zv::frontend
