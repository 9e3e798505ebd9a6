// Puts screen dumps in front of any console: a dump each time the program
// blocks for input, the final one when the run ends. Everything else goes
// to the console behind it unchanged, so a terminal run can be dumped as
// well as a headless one.
#pragma once

#include "platform/frontend/screen_dump.h"
#include "platform/pc/console.h"

namespace zv::frontend {

class DumpingConsole : public pc::Console {
 public:
  DumpingConsole(pc::Console& inner, ScreenDumper& dumper) : inner_(inner), dumper_(dumper) {}

  bool Interactive() const override { return inner_.Interactive(); }
  std::optional<pc::InputEvent> NextInput(int block_ms) override { return inner_.NextInput(block_ms); }
  bool Exhausted() const override { return inner_.Exhausted(); }
  void Show(const pc::ScreenView& screen, pc::ShowReason reason) override;
  void Tone(uint32_t frequency_hz) override { inner_.Tone(frequency_hz); }
  void Sleep(uint32_t ms) override { inner_.Sleep(ms); }
  bool InterruptRequested() const override { return inner_.InterruptRequested(); }

 private:
  pc::Console& inner_;
  ScreenDumper& dumper_;
};

}  // namespace zv::frontend
