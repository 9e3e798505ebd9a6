#include "lowlevel/ide_port_read.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lowlevel/ide_port_recorder.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

using lowlevel::IdeReadOutcome;

// Every byte different from its neighbours, so that a swapped pair or a
// shifted word shows.
std::vector<uint8_t> Patterned() {
  std::vector<uint8_t> sector(512);
  for (size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(i * 7 + 1);
  return sector;
}

SectorBuffer Filled(uint8_t value) {
  SectorBuffer buffer;
  buffer.fill(value);
  return buffer;
}

std::vector<uint8_t> Bytes(const SectorBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

struct IdeCase {
  const char* name;
  std::function<void(const TestMachine&)> machine;
  IdeReadOutcome outcome;
  bool from_drive;            // MbrIde holds the disk's sector; otherwise the BIOS copy
  uint64_t status_reads;
  uint64_t data_reads;
};

TEST(ReadMbrIde, ShouldReadTheDriveOrFallBackToTheBiosCopyWhenNoDataComes) {
  const std::vector<IdeCase> cases = {
      {"drive answers", {}, IdeReadOutcome::Delivered, true, 1, 256},
      {"no device on the cable", [](const TestMachine& m) { m.SetTomlLine("ide =", "ide = \"none\""); },
       IdeReadOutcome::NoController, false, 1, 0},
      {"drive busy for ever", [](const TestMachine& m) { m.SetTomlLine("ide-busy =", "ide-busy = true"); },
       IdeReadOutcome::TimedOut, false, lowlevel::IdeDataRequestWaitReads, 0},
  };
  for (const IdeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    machine.WriteHddSector(0, Patterned());
    if (c.machine) c.machine(machine);
    TestRun run(machine);
    IdePortRecorder ports(run.pc());
    Program program(ports, run.kit());
    // What the BIOS path read before; the drive's sector differs from it.
    program.Snapshot.MbrBios = Filled(0x3C);
    program.Snapshot.MbrIde = Filled(0xC3);

    EXPECT_EQ(lowlevel::ReadMbrIde(program), c.outcome);

    // The command block in its order, all of it before the first status read.
    const std::vector<IdePortRecorder::Write> command = {
        {0x1F6, 0xA0, 0}, {0x1F2, 0x01, 0}, {0x1F3, 0x01, 0}, {0x1F4, 0x00, 0}, {0x1F5, 0x00, 0}, {0x1F7, 0x20, 0},
    };
    EXPECT_EQ(ports.writes, command);
    EXPECT_EQ(ports.status_reads, c.status_reads);
    EXPECT_EQ(ports.data_reads, c.data_reads);
    EXPECT_EQ(ports.other_reads, 0u);
    if (c.from_drive) {
      EXPECT_EQ(Bytes(program.Snapshot.MbrIde), Patterned());
    } else {
      EXPECT_EQ(program.Snapshot.MbrIde, Filled(0x3C));
    }
    EXPECT_EQ(program.Snapshot.MbrBios, Filled(0x3C));
  }
}

}  // namespace
}  // namespace zv::testing
