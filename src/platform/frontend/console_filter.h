// A console in front of another one, which sees what passes: everything
// goes to the console behind it unchanged but what the filter overrides.
#pragma once

#include "platform/pc/console.h"

namespace zv::frontend {

class ConsoleFilter : public pc::Console {
 public:
  explicit ConsoleFilter(pc::Console& inner) : inner_(inner) {}

  bool Interactive() const override { return inner_.Interactive(); }
  std::optional<pc::InputEvent> NextInput(int block_ms) override { return inner_.NextInput(block_ms); }
  bool Exhausted() const override { return inner_.Exhausted(); }
  void Show(const pc::ScreenView& screen, pc::ShowReason reason) override { inner_.Show(screen, reason); }
  void Tone(uint32_t frequency_hz) override { inner_.Tone(frequency_hz); }
  void Sleep(uint32_t ms) override { inner_.Sleep(ms); }
  bool InterruptRequested() const override { return inner_.InterruptRequested(); }

 protected:
  pc::Console& inner_;
};

}  // namespace zv::frontend
