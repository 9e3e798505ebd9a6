// The console of a run without a terminal: input is the key script, nothing
// is drawn, time passes only on the virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/frontend/interrupt_signal.h"
#include "platform/pc/console.h"

namespace zv::frontend {

class HeadlessConsole : public pc::Console {
 public:
  explicit HeadlessConsole(std::vector<pc::InputEvent> script = {});

  bool Interactive() const override { return false; }
  std::optional<pc::InputEvent> NextInput(int block_ms) override;
  bool Exhausted() const override { return next_ >= script_.size(); }
  void Show(const pc::ScreenView&, pc::ShowReason) override {}
  void Tone(uint32_t frequency_hz) override { tones_.push_back(frequency_hz); }
  void Sleep(uint32_t) override {}
  bool InterruptRequested() const override { return InterruptSignalled(); }

  // Every Tone call in order, 0 for each stop.
  const std::vector<uint32_t>& tones() const { return tones_; }

 private:
  std::vector<pc::InputEvent> script_;
  size_t next_ = 0;
  std::vector<uint32_t> tones_;
};

}  // namespace zv::frontend
