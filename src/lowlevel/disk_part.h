// The low level's part of a run: the door to the machine, where the disk
// service lives and what the trace keeps between its calls, and the
// sectors the current pass read. Every layer above extends it with its own
// part; Program (shell/program.h) is the whole run.
#pragma once

#include <cstdint>
#include <optional>

#include "lowlevel/platform.h"
#include "lowlevel/system_snapshot.h"

namespace zv::lowlevel {

struct DiskPart {
  explicit DiskPart(Platform& platform_in) : platform(platform_in) {}

  Platform& platform;

  // Disk service entry and interrupt 13h findings.
  FarAddress BiosEntry;
  uint16_t LastBiosResult = 0;
  FarAddress Int13BeforeOs;
  uint32_t BiosRomSum = 0;
  uint16_t TraceLastSegment = 0;

  // Interrupt 13h tracing: the single-step handler, made callable once a
  // run however often the trace runs, and the register record that DOS's
  // int 13h query hands over (all zero until the first query).
  std::optional<FarAddress> TraceStepHandler;
  Registers DiskQueryRegisters;

  SystemSnapshot Snapshot;
};

}  // namespace zv::lowlevel
