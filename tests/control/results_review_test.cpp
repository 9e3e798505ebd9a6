/*
 * Drives the results screen that follows a control pass, in two ways. ReviewRun works in process:
 * Pass() fills the program's state, Review() draws from it, and a test may alter that state in
 * between. RunWholeProgram runs the program from start to end in automatic mode, and its tests
 * judge it by exit code, screen, log and files. FirstRun has to come before either, because it
 * creates the configuration and tables that later runs compare with. A key script that runs out at
 * a wait halts the machine: Review() then returns false and a whole run ends with 124, while 255
 * means that it finished.
 */
#include "control/results_review.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/review_test_support.h"
#include "control/system_table.h"
#include "platform/toolkit/key_codes.h"
#include "run/configuration.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

using namespace review;

TEST(ShowResults, ShouldDrawEveryLineInItsPlaceOnACleanMachine) {
  TestMachine machine;
  // The clock has to be fixed before FirstRun, which builds the table whose date row 4 shows; 3
  // June 1998 is a Wednesday.
  machine.SetTomlLine("start =", ClockLine);
  FirstRun(machine);
  ReviewRun review(machine);
  review.Pass();
  EXPECT_FALSE(review.Review()) << "menu mode waits for Esc";
  TestRun& run = review.run();

  // One blank and 71 line characters make 72 cells, so a rule that starts in column 4 ends in
  // column 75.
  const std::string rule = " " + std::string(71, '\xC4');
  const std::string dos = " DOS \xA2\xA5\xE0\xE1\xA8\xA9 5,6,7";  // the loader base's name, code page 866
  // Label and verdict are separate entries because the colour is compared at the first cell of an
  // entry only. A label such as the one of row 7 is 31 cells long, so its verdict starts at 4 + 31
  // = 35.
  const std::vector<ExpectedText> lines = {
      {4, 4, " Table from:     [We 3 Jun 1998]", Window},
      {5, 4, "  Virus bases:   [sectors - 19] [viruses - 41]", Window},
      {6, 4, rule, Window},
      {4, 65, "RAM:", Window},
      {4, 70, "  640 Kb", Green},
      {5, 62, "Disk's:", Window},
      {5, 70, "1", Green},
      {7, 4, " (MBR) MasterBootRecord [BIOS] ", Window},
      {7, 35, dos, Green},
      {8, 4, " (MBR) MasterBootRecord [i13h] ", Window},
      {8, 35, dos, Green},
      {9, 4, " (MBR) MasterBootRecord [i25h] ", Window},
      {9, 35, dos, Green},
      {10, 4, " (MBR) Stealth algoritms       ", Window},
      {10, 35, " Ok! ", Green},
      {11, 4, " (BOOT) BootRecord      [BIOS] ", Window},
      {11, 35, " MS DOS 5.0 BOOT ", Green},
      {12, 4, " (BOOT) BootRecord      [i13h] ", Window},
      {12, 35, " MS DOS 5.0 BOOT ", Green},
      {13, 4, " (BOOT) Stealth algoritms      ", Window},
      {13, 35, " Ok! ", Green},
      {14, 4, " (ALL) Search of changes       ", Window},
      {14, 36, "Ok! Changes are not detected...   ", Green},
      {15, 4, rule, Window},
      {16, 4, " (FILE) Files analyze          ", Window},
      {16, 36, "Ok! Changes are not detected...   ", Green},
      {22, 61, "[ Esc - exit  ]", Window},
      {24, 1, " Esc - exit" + std::string(69, ' '), 0x1F},
  };
  for (const ExpectedText& e : lines) {
    // The length of the expected text decides how many cells are read, so trailing blanks are part
    // of the check.
    EXPECT_EQ(ScreenBytes(run, e.row, e.column, static_cast<int>(e.text.size())), e.text)
        << "row " << e.row << " column " << e.column;
    EXPECT_EQ(run.Attr(e.row, e.column), e.attribute) << "row " << e.row << " column " << e.column;
  }
  // The verdicts' colour holds to their last cell; the lines after them
  // go back to black.
  EXPECT_EQ(run.Attr(7, 35 + static_cast<int>(dos.size()) - 1), Green);
  // The verdict has 34 cells with its padding: 36 + 34 - 1 = 69.
  EXPECT_EQ(run.Attr(16, 69), Green);
  EXPECT_EQ(run.Attr(17, 4), Window);
  EXPECT_NE(run.Row(3).find(" Results of check "), std::string::npos) << run.Row(3);
  // ScreenBytes gives one byte per cell, so an offset in it converts to a column. Offset 0 is
  // column 1, which puts the title's leading blank at offset + 1 and its first letter at offset +
  // 2.
  EXPECT_EQ(run.Attr(3, static_cast<int>(ScreenBytes(run, 3, 1, 80).find(" Results of check ")) + 2), 0x74);
  // Framed and shadowed.
  EXPECT_EQ(run.Attr(10, 78), toolkit::ShadowAttribute);
  EXPECT_EQ(run.Attr(23, 40), toolkit::ShadowAttribute);
}

// The snapshot is edited between the pass and the review, so a single screen shows known, unknown
// and infected sectors side by side.
TEST(ShowResults, ShouldColourEachVerdictByItsKindAndRaiseTheAlarmsOfStealth) {
  TestMachine machine;
  FirstRun(machine);
  // The MBR review's question comes after the lines; No leaves it.
  ReviewRun review(machine, "Right Enter");
  review.Pass();
  Program& program = review.program();
  SystemSnapshot& snap = program.Snapshot;
  // Copied before the fill below wipes it; it goes into the i25h copy later, so that row 9 keeps a
  // known loader and stays green.
  const SectorBuffer clean_mbr = snap.MbrBios;
  // Stoned's signature at 161 over a sector that is otherwise nothing known.
  snap.MbrBios.fill(0);
  const std::vector<uint8_t> stoned = {0x33, 0xC0, 0x8E, 0xD8, 0xFA, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB};
  // The 11 bytes land at offsets 161 to 171.
  std::copy(stoned.begin(), stoned.end(), snap.MbrBios.begin() + 161);
  // An all-zero sector gives the unknown verdict in row 8, and it also differs from the BIOS copy,
  // for which row 10 expects the stealth alarm.
  snap.MbrInt13.fill(0);
  snap.MbrInt25 = clean_mbr;
  // The BIOS copy of the boot sector stays as the pass read it. Row 11 is therefore still green,
  // while the i13h copy is unknown and the mismatch shows as the alarm in row 13.
  snap.BootInt13.fill(0);
  // The script is used up by the answer No, so the halt comes at the wait for Esc, with the
  // finished screen still up.
  EXPECT_FALSE(review.Review());
  TestRun& run = review.run();

  const std::vector<ExpectedText> lines = {
      {7, 35, " infected - m512.Stoned.based", Red},
      {8, 35, " MBR non standart!", Cyan},
      {9, 35, " DOS", Green},
      {10, 35, " active Stealth-algoritm !!!", Red},
      {11, 35, " MS DOS 5.0 BOOT ", Green},
      {12, 35, " BOOT non standart!", Cyan},
      {13, 35, " active Stealth-algoritm !!!", Red},
      {14, 36, "Changes of data are found!       ", Red},
  };
  for (const ExpectedText& e : lines) {
    EXPECT_EQ(ScreenBytes(run, e.row, e.column, static_cast<int>(e.text.size())), e.text) << "row " << e.row;
    EXPECT_EQ(run.Attr(e.row, e.column), e.attribute) << "row " << e.row;
  }
  EXPECT_TRUE(program.Snapshot.VirusInMbr) << "the BIOS copy is infected";

  // The review object is still alive and closes the log only in its destructor, so the lines must
  // have reached the file by now.
  const std::vector<std::string> log = LastRunLog(machine);
  for (const char* line : {"MBR  [BIOS]:  infected - m512.Stoned.based", "MBR  [i13h]:  MBR non standart!",
                           "@ MBR  [BIOS]: active Stealth-algoritm !!!", "BOOT [BIOS]:  MS DOS 5.0 BOOT ",
                           "BOOT [i13h]:  BOOT non standart!", "@ BOOT [BIOS]: active Stealth-algoritm !!!"}) {
    EXPECT_TRUE(Contains(log, line)) << line;
  }
}

// The signature goes into the i13h and i25h copies while the BIOS copy stays as read: row 8 turns
// red, yet the flag must stay false.
TEST(ShowResults, ShouldSetTheVirusFlagOnlyFromTheBiosCopy) {
  TestMachine machine;
  FirstRun(machine);
  ReviewRun review(machine);
  review.Pass();
  SystemSnapshot& snap = review.program().Snapshot;
  const std::vector<uint8_t> stoned = {0x33, 0xC0, 0x8E, 0xD8, 0xFA, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB};
  snap.MbrInt13.fill(0);
  std::copy(stoned.begin(), stoned.end(), snap.MbrInt13.begin() + 161);
  snap.MbrInt25 = snap.MbrInt13;
  // With no keys the review halts at its first wait; the flag and the colour must be settled by
  // then.
  EXPECT_FALSE(review.Review());
  EXPECT_FALSE(review.program().Snapshot.VirusInMbr);
  EXPECT_EQ(review.run().Attr(8, 35), Red);
}

TEST(ShowResults, ShouldShowAndLogAMemorySizeOtherThan640Kb) {
  TestMachine machine;
  // Set before FirstRun, so both runs see 639 Kb and nothing changes between them. The finding is
  // about the difference from 640, not from the run before.
  machine.SetTomlLine("base-memory-kb", "base-memory-kb = 639");
  FirstRun(machine);
  ReviewRun review(machine);
  review.Pass();
  EXPECT_FALSE(review.Review());
  EXPECT_EQ(ScreenBytes(review.run(), 4, 70, 8), "  639 Kb");
  // 0xF4 is Red (0x74) with the blink bit 0x80 added.
  EXPECT_EQ(review.run().Attr(4, 70), 0xF4) << "blinking red";
  EXPECT_TRUE(Contains(LastRunLog(machine), "! NON-STANDARD size of memory -   639 Kb"));
}

// ----------------------------------------------------------- clean runs

TEST(ShowResults, ShouldLogTheFiveVerdictsAndNoChangeOnBothRunsOfACleanMachine) {
  TestMachine machine;
  FirstRun(machine);
  // Has to be read before the second run, since LastRunLog drops what stands before the last
  // opening of the log.
  const std::vector<std::string> first = LastRunLog(machine);
  ASSERT_EQ(RunWholeProgram(machine, "A", "").exit_code, 255) << "an automatic run does not wait for Esc";
  const std::vector<std::string> second = LastRunLog(machine);

  const std::string dos = " DOS \xA2\xA5\xE0\xE1\xA8\xA9 5,6,7";
  // Contains compares whole lines, so the blanks at the end of the boot verdicts count.
  const std::vector<std::string> verdicts = {"MBR  [BIOS]: " + dos, "MBR  [i13h]: " + dos, "MBR  [i25h]: " + dos,
                                             "BOOT [BIOS]:  MS DOS 5.0 BOOT ", "BOOT [i13h]:  MS DOS 5.0 BOOT "};
  for (const auto* log : {&first, &second}) {
    SCOPED_TRACE(log == &first ? "first run" : "second run");
    for (const std::string& line : verdicts) EXPECT_TRUE(Contains(*log, line)) << line;
    EXPECT_TRUE(Contains(*log, "FILE       :  There are no changed files"));
    EXPECT_FALSE(AnyStartsWith(*log, "! CHANGES!"));
    EXPECT_FALSE(AnyStartsWith(*log, "@"));
  }
  // The review's lines in the order of the screen.
  const std::vector<std::string> tail = {verdicts[0], verdicts[1], verdicts[2],
                                         verdicts[3], verdicts[4], "FILE       :  There are no changed files"};
  // std::search wants the six lines next to each other and in this order, which the separate
  // Contains checks above would not notice.
  EXPECT_NE(std::search(second.begin(), second.end(), tail.begin(), tail.end()), second.end());
}

// ---------------------------------------------------------- disk count

void AddSecondDisk(const TestMachine& machine) {
  // copy_file throws when the target exists, so this can be called once per machine. Call it after
  // FirstRun, so that the stored count is still 1 when the second disk appears.
  std::filesystem::copy_file(machine.folder() / "disks/hdd.img", machine.folder() / "disks/hdd2.img");
  machine.AppendToml("\n[[disk]]\ndrive = 0x81\nimage = \"disks/hdd2.img\"\nheads = 16\nsectors-per-track = 63\n");
}

// Reads the count as a little-endian word: bytes 02 00 give 2. A file too short for the record
// yields 0xFFFF, which no test can take for a real count of 1 or 2.
uint16_t StoredDiskCount(const TestMachine& machine) {
  const std::vector<uint8_t> config = ReadFileBytes(machine.Home("VI98.CFG"));
  if (config.size() < run::ConfigRecordSize) return 0xFFFF;
  return static_cast<uint16_t>(config[run::config_field::HardDiskCount] |
                               (config[run::config_field::HardDiskCount + 1] << 8));
}

TEST(ShowResults, ShouldAskOnceAboutANewDiskAndStoreItOnYes) {
  TestMachine machine;
  FirstRun(machine);
  ASSERT_EQ(StoredDiskCount(machine), 1);
  AddSecondDisk(machine);

  // No keys: the question waits, in automatic mode too.
  const RunResult asked = RunWholeProgram(machine, "A", "");
  EXPECT_EQ(asked.exit_code, 124);
  // The screen of a whole run is UTF-8 text, unlike the raw code page 866 bytes that ScreenBytes
  // returns.
  EXPECT_NE(asked.screen.find("Was: 1 has become: 2 дисков"), std::string::npos) << asked.screen;
  EXPECT_NE(asked.screen.find("To remember new?"), std::string::npos);
  EXPECT_NE(asked.screen.find(" [The amount of disks was changed!] "), std::string::npos);

  // One Enter is Yes, and nothing else waits.
  ASSERT_EQ(RunWholeProgram(machine, "A", "Enter").exit_code, 255);
  EXPECT_EQ(StoredDiskCount(machine), 2);
  const std::vector<std::string> log = LastRunLog(machine);
  EXPECT_TRUE(Contains(log, "! CHANGES! Changed amount HDD - was: 1 has become: 2"));
  EXPECT_TRUE(Contains(log, "! The new amount HDD is saved: 2"));

  // Taken after the answer Yes has been stored; the run that follows must leave the file byte for
  // byte the same.
  const std::vector<uint8_t> config = ReadFileBytes(machine.Home("VI98.CFG"));
  // An empty script proves the silence: a question would have halted the run with 124.
  ASSERT_EQ(RunWholeProgram(machine, "A", "").exit_code, 255) << "the next run is silent";
  EXPECT_FALSE(AnyStartsWith(LastRunLog(machine), "! CHANGES!"));
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")), config);
}

TEST(ShowResults, ShouldKeepTheStoredDiskCountOnNo) {
  TestMachine machine;
  FirstRun(machine);
  const std::vector<uint8_t> config = ReadFileBytes(machine.Home("VI98.CFG"));
  AddSecondDisk(machine);

  // The question opens on Yes; Right moves to No and Enter takes it.
  ASSERT_EQ(RunWholeProgram(machine, "A", "Right Enter").exit_code, 255);
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.CFG")), config);
  const std::vector<std::string> log = LastRunLog(machine);
  EXPECT_TRUE(Contains(log, "! CHANGES! Changed amount HDD - was: 1 has become: 2"));
  EXPECT_FALSE(AnyStartsWith(log, "! The new amount HDD is saved"));
  // The file still says 1, so the next run compares 1 with 2 again and halts at the question for
  // lack of keys.
  EXPECT_EQ(RunWholeProgram(machine, "A", "").exit_code, 124) << "asked again";
}

// Without a configuration file (no path found the BIOS to record) there is
// no stored count: nothing to compare, nothing to ask, nothing to keep.
TEST(ShowResults, ShouldNotAskAboutTheDiskCountWithoutAConfiguration) {
  TestMachine machine;
  FirstRun(machine);
  ReviewRun review(machine);
  // ReviewRun has loaded the configuration in its constructor, so removing the file is not enough:
  // the flag and the record in memory have to be cleared as well.
  std::filesystem::remove(machine.Home("VI98.CFG"));
  Program& program = review.program();
  program.ConfigOnDisk = false;
  program.Config.fill(0);
  // Automatic mode takes away the wait for Esc, so a review that comes back shows that no question
  // was asked either.
  program.AutoMode = true;

  review.Pass();
  EXPECT_TRUE(review.Review()) << "nothing waits";
  EXPECT_EQ(review.run().Text().find("To remember new?"), std::string::npos) << review.run().Text();
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.CFG")));
}

TEST(ShowResults, ShouldRewriteOnlyTheDiskCountOfTheConfiguration) {
  TestMachine machine;
  FirstRun(machine);
  std::vector<uint8_t> before = ReadFileBytes(machine.Home("VI98.CFG"));
  AddSecondDisk(machine);
  ASSERT_EQ(RunWholeProgram(machine, "A", "Enter").exit_code, 255);
  std::vector<uint8_t> after = ReadFileBytes(machine.Home("VI98.CFG"));
  ASSERT_EQ(after.size(), before.size());
  // The count goes from 1 to 2, which touches its low byte only. With that byte patched, comparing
  // the whole files proves that the rest of the record was kept.
  before[run::config_field::HardDiskCount] = 2;
  EXPECT_EQ(after, before);
  uint16_t attributes = 0;
  TestRun look(machine);
  ASSERT_EQ(lowlevel::GetFileAttributes(look.pc(), "C:\\ZV\\VI98.CFG", attributes), 0);
  // Compared for equality, so an extra attribute bit fails the test just as a lost hidden bit
  // does.
  EXPECT_EQ(attributes, lowlevel::AttrHidden);
}

// --------------------------------------------------------------- the MBR

std::vector<uint8_t> ChangedMbr(const TestMachine& machine) {
  std::vector<uint8_t> mbr = machine.ReadHddSector(0);
  // The XOR alters the byte whatever it held. Offset 0x120 lies below the partition table at
  // 0x1BE, so the table stays intact.
  mbr[0x120] ^= 0xFF;  // loader code past every signature the bases look at
  return mbr;
}

TEST(ShowResults, ShouldReportAChangedMbrInRedAndLeaveTheTableOnNo) {
  TestMachine machine;
  FirstRun(machine);
  const std::vector<uint8_t> table = ReadFileBytes(machine.Home("VI98.TBL"));
  machine.WriteHddSector(0, ChangedMbr(machine));

  {
    // The inner block ends this run, and with it closes the log, before the whole program starts
    // on the same machine.
    ReviewRun review(machine, "Right Enter");
    review.Pass();
    EXPECT_FALSE(review.Review());
    TestRun& run = review.run();
    EXPECT_EQ(ScreenBytes(run, 14, 36, 33), "Changes of data are found!       ");
    EXPECT_EQ(run.Attr(14, 36), Red);
    // The verdict is 33 cells long with its padding: 36 + 33 - 1 = 68.
    EXPECT_EQ(run.Attr(14, 68), Red);
    // The question about the MBR is asked in a lower frame, so the review has to restore the
    // default one for the dialogs that come after it.
    EXPECT_EQ(review.program().DefaultDialogFrame.Top, 5) << "the dialog's rows are put back";
    EXPECT_EQ(review.program().DefaultDialogFrame.Bottom, 15);
  }
  ASSERT_EQ(RunWholeProgram(machine, "A", "Right Enter").exit_code, 255);
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98.TBL")), table);
}

// A changed MBR is a finding like any other: the log of an automatic pass
// says which part changed, whatever the user answers.
TEST(ShowResults, ShouldLogWhichPartOfTheMbrChanged) {
  struct Case {
    const char* name;
    std::vector<size_t> flipped;
    std::string line;
  };
  // 0x1C2 is 0x1BE + 4, inside the first partition entry, while 0x120 is loader code. Flipping
  // both must give one joint line, not two single ones.
  for (const Case& c : {Case{"the loader", {0x120}, "! CHANGES! Changed MBR - code of loader"},
                        Case{"a partition entry", {0x1C2}, "! CHANGES! Changed MBR - partition table"},
                        Case{"both", {0x120, 0x1C2}, "! CHANGES! Changed MBR - code of loader and partition table"}}) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each case, so that one case's flipped bytes and log do not reach the
    // next.
    TestMachine machine;
    FirstRun(machine);
    std::vector<uint8_t> mbr = machine.ReadHddSector(0);
    for (size_t at : c.flipped) mbr[at] ^= 0xFF;
    machine.WriteHddSector(0, mbr);
    ASSERT_EQ(RunWholeProgram(machine, "A", "Right Enter").exit_code, 255);
    const std::vector<std::string> log = LastRunLog(machine);
    // Counted rather than just looked for, because the finding must be logged exactly once.
    EXPECT_EQ(std::count(log.begin(), log.end(), c.line), 1) << ::testing::PrintToString(log);
  }
}

TEST(ShowResults, ShouldAskAboutAChangedMbrLowOnTheScreen) {
  TestMachine machine;
  FirstRun(machine);
  machine.WriteHddSector(0, ChangedMbr(machine));
  ReviewRun review(machine);
  review.Pass();
  EXPECT_FALSE(review.Review()) << "the question waits";
  TestRun& run = review.run();
  // Rows count from 1, so 0 stands for "not found" and fails the comparisons below.
  int title_row = 0;
  int text_row = 0;
  for (int row = 1; row <= 25; ++row) {
    if (run.Row(row).find("[ Changes ]") != std::string::npos) title_row = row;
    if (run.Row(row).find("Changes in MasterBootRecord are found!!!") != std::string::npos) text_row = row;
  }
  // The dialog grows from rows 18-20 to its smallest size, away from the
  // lines above; the usual frame would put its title on row 5.
  EXPECT_GT(title_row, 14) << run.Text();
  EXPECT_GT(text_row, title_row) << run.Text();
  EXPECT_NE(run.Text().find("To map explicitly?"), std::string::npos);
  // The lines above the dialog are written already.
  EXPECT_EQ(ScreenBytes(run, 13, 4, 31), " (BOOT) Stealth algoritms      ");
}

TEST(ShowResults, ShouldHandAChangedMbrToTheMbrReviewOnYes) {
  TestMachine machine;
  FirstRun(machine);
  machine.WriteHddSector(0, ChangedMbr(machine));
  // The one Enter answers Yes. The script is then empty, so the halt comes at the next wait, which
  // the texts below show to be the MBR review's.
  const RunResult result = RunWholeProgram(machine, "A", "Enter");
  EXPECT_EQ(result.exit_code, 124) << "the MBR review waits in its option bar";
  EXPECT_NE(result.screen.find(" Warning! "), std::string::npos) << result.screen;
  EXPECT_NE(result.screen.find("MASTER-BOOT sector was changed!"), std::string::npos) << result.screen;
}

// ------------------------------------------------------ the wait for Esc

TEST(ShowResults, ShouldWaitForEscInMenuModeOnly) {
  TestMachine machine;
  FirstRun(machine);
  struct Case {
    const char* name;
    std::string keys;
    bool auto_mode;
    uint16_t last_key;
    bool returns;
  };
  // Esc may come from the script or stand in LastKey from before; other keys must be read and
  // passed over. The last case has neither and returns because of the mode alone.
  const std::vector<Case> cases = {
      {"menu mode, no key", "", false, 0, false},
      {"menu mode, other keys before Esc", "x Enter Esc", false, 0, true},
      {"menu mode, other keys only", "x Enter", false, 0, false},
      {"menu mode, the last key was Esc", "", false, toolkit::KeyEsc, true},
      {"menu mode, the last key was another", "", false, toolkit::KeyEnter, false},
      {"automatic mode", "", true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewRun review(machine, c.keys);
    review.Pass();
    // Mode and last key are set after the pass, so the review sees the case's values whatever the
    // pass left there.
    review.program().AutoMode = c.auto_mode;
    review.program().LastKey = c.last_key;
    const size_t windows = review.run().kit().windows().Count();
    EXPECT_EQ(review.Review(), c.returns);
    // A halted review still has its window open, so the count is compared only when it came back.
    if (c.returns) {
      EXPECT_EQ(review.run().kit().windows().Count(), windows) << "the results window is closed";
    }
  }
}

TEST(ShowResults, ShouldTakeAnEarlierEscOnlyOnce) {
  TestMachine machine;
  FirstRun(machine);
  ReviewRun review(machine);
  review.Pass();
  review.program().LastKey = toolkit::KeyEsc;
  EXPECT_TRUE(review.Review());
  // LastKey is not set again here. If the first review had left the Esc in it, the second would
  // return at once.
  review.Pass();
  EXPECT_FALSE(review.Review()) << "the next pass's screen waits for its own Esc";
}

// ------------------------------------------------------------ the date

TEST(TableDateLine, ShouldNameTheDayAndMonthAndSurviveADamagedTable) {
  // No first run is needed: the date words are written straight into the table in memory.
  TestMachine machine;
  TestRun run(machine);
  Program& program = run.program();
  // Stores a word low byte first: 1998 is 0x07CE and becomes CE 07.
  auto set = [&](size_t offset, uint16_t value) {
    program.SystemTable[offset] = static_cast<uint8_t>(value);
    program.SystemTable[offset + 1] = static_cast<uint8_t>(value >> 8);
  };
  struct Case {
    uint16_t year, month, day, weekday;
    std::string text;
  };
  // Weekdays count from 0 for Sunday to 6 for Saturday, and months from 1. A weekday or month
  // outside its range, on either side, turns into question marks, while day and year are printed
  // as they stand; 65535 also shows that the year is taken as unsigned.
  for (const Case& c : std::vector<Case>{{1998, 6, 3, 3, " Table from:     [We 3 Jun 1998]"},
                                         {2000, 1, 30, 0, " Table from:     [Su 30 Jan 2000]"},
                                         {1999, 12, 31, 6, " Table from:     [Sa 31 Dec 1999]"},
                                         {65535, 13, 99, 7, " Table from:     [?? 99 ??? 65535]"},
                                         {0, 0, 0, 65535, " Table from:     [?? 0 ??? 0]"}}) {
    set(control::TableYearOffset, c.year);
    set(control::TableMonthOffset, c.month);
    set(control::TableDayOffset, c.day);
    set(control::TableDayOfWeekOffset, c.weekday);
    EXPECT_EQ(control::TableDateLine(program), c.text);
  }
}

}  // namespace
}  // namespace zv::testing
