// The x86 code of an [[int13-hook]]: resident code of the kind a boot
// virus leaves on the int 13h vector, generated from machine.toml's words
// and run by the real processor like any code the boot left. It runs its
// `steps` instructions in its own segment, then hands the call on the way
// its `trap` says: `follow` jumps on with the flags in force, `clear`
// first clears the trap flag, `int` calls on as INT would (TF and IF off
// in the next handler, back after it). A stealth hook answers successful
// reads of the first hard disk's MBR (cylinder 0, head 0, sector 1) or
// boot record (head 1) with the sector it carries behind its code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"

namespace zv::pc {

struct Int13HookPlan {
  uint16_t origin = 0;  // the offset the code is placed at in its segment
  FarAddress next;      // the handler it hands on to
  uint16_t steps = 1;
  machine::HookTrap trap = machine::HookTrap::Follow;
  std::optional<std::array<uint8_t, 512>> mbr;
  std::optional<std::array<uint8_t, 512>> boot;
};

// The bytes to place at the plan's origin: code, then the stealth sectors.
std::vector<uint8_t> Int13HookCode(const Int13HookPlan& plan);

}  // namespace zv::pc
