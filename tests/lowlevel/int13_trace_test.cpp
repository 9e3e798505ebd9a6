/*
 * Runs the int 13h trace, the query for DOS's recorded disk handler and the BIOS ROM sum against a
 * virtual PC. Each test settles the machine's settings and ROM file first, then builds a TestRun
 * from them and hands its program to the function under test. Results are checked twice where the
 * function both returns a value and stores it in the Program. The trace and the query must also
 * leave the machine as they found it, with interrupts enabled.
 */
#include "lowlevel/int13_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_machine.h"

namespace zv::testing {
namespace {

using lowlevel::FarAddressText;
using lowlevel::HexWord;

// Reads a real-mode interrupt vector. Entries take four bytes from 0000:0000, offset word first
// and segment word second, while FarAddress is written segment first. Vector 1 therefore has its
// offset at 4 and its segment at 6.
FarAddress VectorOf(TestRun& run, uint8_t vector) {
  const FarAddress at{0, static_cast<uint16_t>(vector * 4)};
  return {run.pc().ReadWord({0, static_cast<uint16_t>(at.offset + 2)}), run.pc().ReadWord(at)};
}

// Small values keep their leading zeros, so 0xAB gives "00AB"; 61440 is 15 * 4096, hence "F000".
TEST(HexWord, ShouldGiveFourUpperCaseDigits) {
  EXPECT_EQ(HexWord(0), "0000");
  EXPECT_EQ(HexWord(61440), "F000");
  EXPECT_EQ(HexWord(0x00AB), "00AB");
  EXPECT_EQ(HexWord(0xFFFF), "FFFF");
  EXPECT_EQ(FarAddressText({0xC800, 0x0256}), "C800:0256");
}

struct TraceCase {
  std::string name;
  std::string bios_entry;  // [bios] entry
  std::string hooks;       // [[int13-hook]] sections
  // 0000:0000 stands for a trace that found no ROM instruction.
  FarAddress expected;
};

class TraceInt13EntryTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceInt13EntryTest, ShouldFindTheFirstRomInstructionOfTheChain) {
  const TraceCase& c = GetParam();
  TestMachine machine;
  machine.SetTomlLine("entry =", "entry = \"" + c.bios_entry + "\"");
  if (!c.hooks.empty()) machine.AppendToml(c.hooks);
  TestRun run(machine);
  // Single stepping runs through vector 1, so its old value is taken before the trace and compared
  // afterwards.
  const FarAddress int1_before = VectorOf(run, 1);

  const FarAddress found = lowlevel::TraceInt13Entry(run.program());

  // Compared as text so that a failure prints as segment:offset.
  EXPECT_EQ(FarAddressText(found), FarAddressText(c.expected));
  EXPECT_EQ(run.program().Int13BeforeOs, found);
  EXPECT_EQ(VectorOf(run, 1), int1_before) << "the single-step vector must be the system's own again";
  EXPECT_TRUE(run.pc().InterruptsEnabled());
}

// The cases mark the edges of what counts as ROM. FFFF:0010 is linear 0x100000, just past the
// first megabyte, and is stepped through; FFFF:000E is 0xFFFFE, still below it, and is taken.
// C000:0100 is passed over while C800:0256 ends the search, even though the BIOS entry lies
// further down the chain. In the last two cases the trap flag is lost, cleared by the hook or by
// the INT instruction itself, so stepping stops before the ROM and the result is 0000:0000.
INSTANTIATE_TEST_SUITE_P(
    Chains, TraceInt13EntryTest,
    ::testing::Values(
        TraceCase{"VectorStraightIntoTheRom", "F000:EC59", "", {0xF000, 0xEC59}},
        TraceCase{"HookBelowTheRom", "F000:1234", "[[int13-hook]]\naddress = \"9F00:0100\"\nsteps = 5\n",
                  {0xF000, 0x1234}},
        TraceCase{"TwoHooksBelowTheRom", "F000:EC59",
                  "[[int13-hook]]\naddress = \"9F00:0100\"\n[[int13-hook]]\naddress = \"0C00:0040\"\nsteps = 2\n",
                  {0xF000, 0xEC59}},
        TraceCase{"HookInTheHighMemoryArea", "F000:EC59",
                  "[[int13-hook]]\naddress = \"FFFF:0010\"\nsteps = 4\n", {0xF000, 0xEC59}},
        TraceCase{"HookAtTheEdgeOfTheHighMemoryArea", "F000:EC59",
                  "[[int13-hook]]\naddress = \"FFFF:000E\"\nsteps = 3\n", {0xFFFF, 0x000E}},
        TraceCase{"HookInUpperMemory", "F000:EC59", "[[int13-hook]]\naddress = \"C800:0256\"\n", {0xC800, 0x0256}},
        TraceCase{"HookAtC000ItselfIsNotRom", "F000:EC59", "[[int13-hook]]\naddress = \"C000:0100\"\n",
                  {0xF000, 0xEC59}},
        TraceCase{"HookClearingTheTrapFlag", "F000:EC59",
                  "[[int13-hook]]\naddress = \"9F00:0100\"\ntrap = \"clear\"\n", {0x0000, 0x0000}},
        TraceCase{"HookCallingOnWithInt", "F000:EC59", "[[int13-hook]]\naddress = \"9F00:0100\"\ntrap = \"int\"\n",
                  {0x0000, 0x0000}}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

TEST(TraceInt13Entry, ShouldStartAfreshAndReuseItsHandlerWhenRunAgain) {
  TestMachine machine;
  TestRun run(machine);
  Program& program = run.program();
  // A stale address from earlier, which the new trace must replace.
  program.Int13BeforeOs = {0x1234, 0x5678};

  EXPECT_EQ(lowlevel::TraceInt13Entry(program), (FarAddress{0xF000, 0xEC59}));
  const auto handler = program.TraceStepHandler;
  EXPECT_EQ(lowlevel::TraceInt13Entry(program), (FarAddress{0xF000, 0xEC59}));
  // A second trace must not install another handler: the stored address stays the same.
  EXPECT_EQ(program.TraceStepHandler, handler);
}

TEST(QueryDosDiskHandler, ShouldReturnDosRecordAndLeaveItInPlace) {
  TestMachine machine;
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"C800:0256\"");
  TestRun run(machine);
  Program& program = run.program();
  // Whatever the register record holds goes to DOS for a moment.
  program.DiskQueryRegisters.ds = 0x1111;
  program.DiskQueryRegisters.dx = 0x2222;

  EXPECT_EQ(lowlevel::QueryDosDiskHandler(program), (FarAddress{0xC800, 0x0256}));
  EXPECT_EQ(program.Int13BeforeOs, (FarAddress{0xC800, 0x0256}));
  EXPECT_TRUE(run.pc().InterruptsEnabled());
  // DOS's own pair is back: asking again gives the same record.
  EXPECT_EQ(lowlevel::QueryDosDiskHandler(program), (FarAddress{0xC800, 0x0256}));
}

// 65536 bytes of 0xFF add up to 65536 * 255 = 16711680, which needs more than 16 bits.
TEST(SumBiosRom, ShouldAddTheSixtyFourKilobytesOfTheRom) {
  TestMachine machine;
  WriteFileBytes(machine.folder() / "rom.bin", std::vector<uint8_t>(65536, 0xFF));
  machine.SetTomlLine("rom =", "rom = \"rom.bin\"");
  TestRun run(machine);
  EXPECT_EQ(lowlevel::SumBiosRom(run.program()), 16711680u);
}

// The first, middle and last bytes carry different weights, so the sum tells which one was missed
// or counted twice: 1 + 2 + 0x80 = 0x83, but 0x81 without the last byte. The 0x80 also shows that
// bytes are added unsigned.
TEST(SumBiosRom, ShouldCountEveryByteOnce) {
  TestMachine machine;
  std::vector<uint8_t> rom(65536, 0);
  rom.front() = 1;
  rom.back() = 2;
  rom[0x8000] = 0x80;
  WriteFileBytes(machine.folder() / "rom.bin", rom);
  machine.SetTomlLine("rom =", "rom = \"rom.bin\"");
  TestRun run(machine);
  EXPECT_EQ(lowlevel::SumBiosRom(run.program()), 0x83u);
}

TEST(StartupInt13Probe, ShouldTakeDosRecordAndTheRomSum) {
  TestMachine machine;
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"9F00:0100\"");
  WriteFileBytes(machine.folder() / "rom.bin", std::vector<uint8_t>(65536, 0x01));
  machine.SetTomlLine("rom =", "rom = \"rom.bin\"");
  TestRun run(machine);
  lowlevel::StartupInt13Probe(run.program());
  EXPECT_EQ(run.program().Int13BeforeOs, (FarAddress{0x9F00, 0x0100}));
  // 65536 ones; a sum kept in 16 bits would have wrapped to 0.
  EXPECT_EQ(run.program().BiosRomSum, 65536u);
}

}  // namespace
}  // namespace zv::testing
