// Unicorn 2.0.1, the processor Debian 12 ships, aborts the whole process
// when it translates a far call or far jump through a register (FF /3 or
// FF /5 with a register operand, with or without prefixes), an instruction
// a real processor refuses as invalid. Guest code is whatever a disk holds,
// so the guard keeps a Unicorn exit at every address where such an
// instruction would start: translation stops short of it, and the run ends
// there as an invalid instruction. Guest writes are checked as they are
// made, everything else (the machine's services, the program) before each
// run. An address that stops being one keeps its stop in the translations
// made meanwhile: the processor drops those and goes on when it gets there.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <utility>

namespace zv::pc {

// Whether an instruction starting at `at` of `bytes` is one of those.
bool IsRefusedFarTransfer(std::span<const uint8_t> bytes, size_t at);

class TranslationGuard {
 public:
  // `memory`: the machine's memory, the high memory area included, at the
  // linear addresses Unicorn uses.
  explicit TranslationGuard(std::span<const uint8_t> memory) : memory_(memory) {}

  // Looks at all guest memory; true when the exits changed.
  bool Rescan();
  // Looks again where [begin, end) was written: at every instruction that
  // may start there or up to 14 bytes before it. True when the exits
  // changed.
  bool Rescan(uint32_t begin, uint32_t end);
  // A guest write of `size` bytes of `value` at `linear`, about to be made;
  // true when the exits changed.
  bool Writing(uint32_t linear, int size, uint64_t value);

  // Unicorn's linear addresses.
  const std::set<uint64_t>& exits() const { return exits_; }
  bool IsExit(uint64_t linear) const { return exits_.count(linear) != 0; }
  // The addresses that were exits and are no more, taken once.
  std::set<uint64_t> TakeStale() { return std::exchange(stale_, {}); }

 private:
  bool Set(uint32_t linear, bool refused);

  std::span<const uint8_t> memory_;
  std::set<uint64_t> exits_;
  std::set<uint64_t> stale_;
};

}  // namespace zv::pc
