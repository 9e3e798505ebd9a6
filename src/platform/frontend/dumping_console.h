// Puts screen dumps in front of any console: a dump each time the program
// blocks for input, the final one when the run ends. Everything else goes
// to the console behind it unchanged, so a terminal run can be dumped as
// well as a headless one.
#pragma once

#include "platform/frontend/console_filter.h"
#include "platform/frontend/screen_dump.h"

namespace zv::frontend {

class DumpingConsole : public ConsoleFilter {
 public:
  DumpingConsole(pc::Console& inner, ScreenDumper& dumper) : ConsoleFilter(inner), dumper_(dumper) {}

  void Show(const pc::ScreenView& screen, pc::ShowReason reason) override;

 private:
  ScreenDumper& dumper_;
};

}  // namespace zv::frontend
