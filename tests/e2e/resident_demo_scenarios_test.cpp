// Our demonstration boot programs on a machine that really boots. The
// machine was checked clean once; then a demonstration took the place of
// its MBR (or of its boot record) the way a boot virus would, the original
// kept on track 0. At the next start it runs from the disk, goes resident,
// hooks int 13h and starts the original, so the PC boots on as before; the
// program's pass must see through it by comparing its read paths. Restore
// writes the stored MBR back; the reset that its last message asks for
// boots the restored MBR, and the pass after it is clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/scenario_support.h"
#include "support/resident_demos.h"

namespace zv::scenario {
namespace {

constexpr uint32_t BootRecordLba = 63;
constexpr uint32_t FirstTrack = 63;
// The answers: Ok to the warning about the int 13h handler, then in the
// MBR review Yes to "To map explicitly?", Restore, Yes to "You are sure ?",
// Ok.
constexpr const char* RestoreKeys = "Enter Enter Right Right Enter Left Enter Enter";
constexpr const char* ResetQuestion = "Press Reset for restarting!";

// Status bits of --status.
constexpr int MbrChanged = 2;
constexpr int Stealth = 8;
constexpr int NotChecked = 16;

Bytes FirstTrackOf(const ScenarioMachine& machine) {
  Bytes track;
  for (uint32_t lba = 0; lba <= FirstTrack; ++lba) {
    const Bytes sector = machine.HddSector(lba);
    track.insert(track.end(), sector.begin(), sector.end());
  }
  return track;
}

// Plants the demonstration on the machine's disk as it stands, and gives the
// first track as it was.
Bytes Infect(const ScenarioMachine& machine, const testing::ResidentDemo& demo) {
  const Bytes clean = FirstTrackOf(machine);
  Bytes infected = clean;
  testing::PlantResidentDemo(infected, demo, BootRecordLba);
  machine.WriteHdd(0, infected);
  return clean;
}

struct DemoScenario {
  const char* demo;
  int status;                        // what --status says of the infected pass
  std::vector<std::string> logged;   // lines the infected pass logs, in this order
  std::vector<std::string> unlogged; // and lines it must not log
};
void PrintTo(const DemoScenario& c, std::ostream* out) { *out << c.demo; }

class ResidentDemoScenario : public ::testing::TestWithParam<DemoScenario> {};

TEST_P(ResidentDemoScenario, ShouldBeSeenThroughRestoredAndGoneAfterARestart) {
  const DemoScenario& c = GetParam();
  const testing::ResidentDemo& demo = testing::FindResidentDemo(c.demo);
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  const Bytes clean = Infect(machine, demo);
  const Bytes infected = FirstTrackOf(machine);

  // The infected start: the boot still ends where the clean one did, at the
  // original boot record's "Non-System disk" key wait, with the
  // demonstration resident, and DOS records its handler as the one it
  // found; the pass names what it sees through.
  const ScenarioRun seen = RunScenario(machine, "", {"A"}, {"--answer", "no", "--status", "--report", "-"});
  EXPECT_EQ(seen.exit_code, c.status) << seen.err;
  EXPECT_NE(seen.out.find("\"end\": \"key-wait\""), std::string::npos) << seen.out;
  EXPECT_NE(seen.out.find("\"at\": \"0000:7CF5\""), std::string::npos) << "the original boot record's wait";
  EXPECT_TRUE(LogsInOrder(seen.LogTexts(), c.logged));
  for (const std::string& line : c.unlogged) EXPECT_FALSE(LogsAny(seen.LogTexts(), line)) << line;
  EXPECT_EQ(FirstTrackOf(machine), infected) << "the pass and the demonstration wrote nothing";

  const auto after_pass_is_clean = [](const std::vector<std::string>& log) {
    EXPECT_FALSE(LogsAny(log, "@ "));
    EXPECT_FALSE(LogsAny(log, "! "));
    EXPECT_TRUE(LogsAny(log, "MBR  [BIOS]:  DOS")) << "the MBR read through the ROM is the original";
  };
  if (demo.boot_record) {
    // The program restores only the MBR; the boot record is the user's to
    // put back (SYS, or a copy kept elsewhere), with the machine off.
    EXPECT_FALSE(seen.AnyDumpShows("Changes in MasterBootRecord are found!!!"));
    machine.WriteHdd(0, clean);
    const ScenarioRun after = RunScenario(machine, "", {"A"}, {"--status"});
    EXPECT_EQ(after.exit_code, 0) << after.err;
    EXPECT_TRUE(after.dumps.empty());
    after_pass_is_clean(after.LogTexts());
    return;
  }

  // Restore, and the reset its last message asks for, in one run: the
  // machine boots the MBR just written, nothing is resident, DOS finds the
  // ROM on the vector, and the program's pass after the reset is clean.
  const ScenarioRun restored = RunScenario(machine, std::string(RestoreKeys) + " reset", {"A"},
                                           {"--status", "--report", "-"});
  EXPECT_EQ(restored.exit_code, 0) << restored.err << restored.out;
  EXPECT_TRUE(restored.AnyDumpShows(ResetQuestion));
  EXPECT_EQ(machine.HddSector(0), Slice(clean, 0, 512));
  EXPECT_NE(restored.out.find("\"resets\": 1"), std::string::npos) << restored.out;
  EXPECT_NE(restored.out.find("\"end\": \"key-wait\""), std::string::npos) << restored.out;
  EXPECT_NE(restored.out.find("\"status\": 0"), std::string::npos) << "the findings are the new start's";
  // The log holds both starts; the one after the reset follows the
  // restore's line.
  const std::vector<std::string> log = restored.LogTexts();
  const auto restart = std::find(log.begin(), log.end(), "! MBR is restored from the table");
  ASSERT_NE(restart, log.end()) << "the restore is logged";
  const std::vector<std::string> after_reset(restart + 1, log.end());
  EXPECT_TRUE(LogsAny(after_reset, "MBR  [i13h]:  DOS")) << "a pass ran after the reset";
  after_pass_is_clean(after_reset);
  EXPECT_FALSE(LogsAny(after_reset, "! In memory"));
}

INSTANTIATE_TEST_SUITE_P(
    Demos, ResidentDemoScenario,
    ::testing::Values(
        // In the MBR: the direct ROM call and int 25h read the demonstration,
        // int 13h the original; the 1 KB it took shows in the memory size.
        DemoScenario{"stealth_mbr",
                     MbrChanged | Stealth,
                     {"! In memory to 9FC0:007A possible VIRUS !", "! NON-STANDARD size of memory -   639 Kb",
                      "MBR  [BIOS]:  MBR non standart!",
                      "MBR  [i13h]:  DOS \xD0\xB2\xD0\xB5\xD1\x80\xD1\x81\xD0\xB8\xD0\xB9 5,6,7",
                      "@ MBR  [BIOS]: active Stealth-algoritm !!!", "! CHANGES! Changed MBR - code of loader"},
                     {"@ BOOT"}},
        // In the boot record: only the stealth of the boot record shows; the
        // program does not compare the boot record with its table.
        DemoScenario{"stealth_boot",
                     Stealth,
                     {"! In memory to 9FC0:00B8 possible VIRUS !", "! NON-STANDARD size of memory -   639 Kb",
                      "MBR  [BIOS]:  DOS", "@ BOOT [BIOS]: active Stealth-algoritm !!!"},
                     {"@ MBR", "! CHANGES!"}},
        DemoScenario{"trap_clear",
                     MbrChanged | Stealth,
                     {"! In memory to 9FC0:007A possible VIRUS !", "! NON-STANDARD size of memory -   639 Kb",
                      "MBR  [BIOS]:  MBR non standart!", "@ MBR  [BIOS]: active Stealth-algoritm !!!"},
                     {"@ BOOT"}},
        // In upper memory: the memory size stays 640 KB.
        DemoScenario{"upper_memory",
                     MbrChanged | Stealth,
                     {"! In memory to D800:0070 possible VIRUS !", "MBR  [BIOS]:  MBR non standart!",
                      "@ MBR  [BIOS]: active Stealth-algoritm !!!"},
                     {"! NON-STANDARD size of memory", "@ BOOT"}}),
    [](const auto& info) { return std::string(info.param.demo); });

// The program traces int 13h when it makes its configuration. Made on a
// PC where the stealth MBR is resident, the trace single-steps through its
// handler into the ROM and the pass sees through it as ever; where the
// handler clears the trap flag, the trace never gets there, the program
// has no ROM entry to read through, and the pass cannot check the disk.
TEST(ResidentDemoScenario, ShouldKeepATraceFromTheRomWhenItClearsTheTrapFlag) {
  struct Case {
    const char* demo;
    int status;
    const char* loaded;  // the ROM entry on the status line
  } cases[] = {
      {"stealth_mbr", MbrChanged | Stealth, "Loaded Int13h: F000:EC59"},
      {"trap_clear", NotChecked, "Loaded Int13h: 0000:0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.demo);
    ScenarioMachine machine;
    ASSERT_EQ(FirstRun(machine), 255);
    Infect(machine, testing::FindResidentDemo(c.demo));
    std::filesystem::remove(machine.Home("VI98.CFG"));
    const ScenarioRun run = RunScenario(machine, "", {"A"}, {"--answer", "no", "--status", "--report", "-"});
    EXPECT_EQ(run.exit_code, c.status) << run.err;
    EXPECT_NE(run.out.find(c.loaded), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace zv::scenario
