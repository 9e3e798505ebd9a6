// The file review of the results screen: the changed-file list browsed,
// logged and deleted, and the file table rebuilt or kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "control/results_review.h"
#include "control/review_test_support.h"
#include "files/changed_files.h"
#include "files/crc16.h"
#include "files/file_crc.h"
#include "platform/toolkit/text_strings.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

using namespace review;

// -------------------------------------------------------------- the files

const std::vector<pc::Tone> AlarmTones = {{800, 100}, {600, 100}, {400, 100}, {200, 100}, {100, 100}, {50, 100}};

// Looks for the six tones as one unbroken sequence, in order and with the same values; other
// sounds may come before or after it.
bool PlayedTheAlarm(TestRun& run) {
  const std::vector<pc::Tone>& tones = run.pc().Tones();
  return std::search(tones.begin(), tones.end(), AlarmTones.begin(), AlarmTones.end()) != tones.end();
}

// Takes a path as the DOS program sees it, not a host path. Each call uses a run of its own, so
// the CRC table has to be built in that program before the file is read.
uint16_t CrcOf(const TestMachine& machine, const std::string& path) {
  TestRun run(machine);
  files::BuildCrcTable(run.program());
  uint16_t crc = 0;
  uint16_t status = 0;
  files::FileCrc(run.program(), path, crc, status);
  return crc;
}

// What the changes below leave in the list, in the table's order.
struct FileChanges {
  std::vector<std::string> log;  // from "! CHANGES!" to the last record's last line
};

// After the first run: one program grows, one changes inside, one shrinks,
// one is deleted. The others stay as they were.
FileChanges ChangeFiles(const TestMachine& machine) {
  // The old values must be taken before any file is touched, since the log is expected to show
  // both; the new ones are computed after all changes are written.
  const uint16_t beep_old = CrcOf(machine, "C:\\DOS\\BEEP.COM");
  const uint16_t showdate_old = CrcOf(machine, "C:\\DOS\\SHOWDATE.COM");
  const uint16_t typehex_old = CrcOf(machine, "C:\\DOS\\TYPEHEX.EXE");
  const uint16_t nulldev_old = CrcOf(machine, "C:\\DOS\\NULLDEV.SYS");

  std::vector<uint8_t> beep = ReadFileBytes(machine.OnC("DOS/BEEP.COM"));
  const size_t beep_size = beep.size();
  // Ten bytes are added at the end: BEEP.COM goes from 47 to 57, which the browser test expects on
  // its screen.
  beep.resize(beep_size + 10, 0x90);
  WriteFileBytes(machine.OnC("DOS/BEEP.COM"), beep);
  std::vector<uint8_t> showdate = ReadFileBytes(machine.OnC("DOS/SHOWDATE.COM"));
  // Changes one byte and keeps the length, so only the CRC can reveal this change.
  showdate[3] ^= 0x55;
  WriteFileBytes(machine.OnC("DOS/SHOWDATE.COM"), showdate);
  std::vector<uint8_t> typehex = ReadFileBytes(machine.OnC("DOS/TYPEHEX.EXE"));
  const size_t typehex_size = typehex.size();
  typehex.resize(typehex_size - 4);
  WriteFileBytes(machine.OnC("DOS/TYPEHEX.EXE"), typehex);
  std::filesystem::remove(machine.OnC("DOS/NULLDEV.SYS"));

  const uint16_t beep_new = CrcOf(machine, "C:\\DOS\\BEEP.COM");
  const uint16_t showdate_new = CrcOf(machine, "C:\\DOS\\SHOWDATE.COM");
  const uint16_t typehex_new = CrcOf(machine, "C:\\DOS\\TYPEHEX.EXE");
  auto n = [](size_t v) { return std::to_string(v); };
  auto hex = [](uint16_t v) { return toolkit::HexWord(v); };
  // The kind of change decides which lines a file gets. Only the one that grew has a difference
  // line, and the deleted one has a deletion line in place of its lengths and 0000 as its new CRC.
  return {{
      "! CHANGES! Was changed 4 files!",
      "! C:\\DOS\\BEEP.COM old length: " + n(beep_size) + ", new length: " + n(beep_size + 10),
      "C:\\DOS\\BEEP.COM difference: +10",
      "! C:\\DOS\\BEEP.COM old CRC16: " + hex(beep_old) + ", new CRC16: " + hex(beep_new),
      "! C:\\DOS\\BEEP.COM CHANGED CRC!",
      "! C:\\DOS\\SHOWDATE.COM old length: " + n(showdate.size()) + ", new length: " + n(showdate.size()),
      "! C:\\DOS\\SHOWDATE.COM old CRC16: " + hex(showdate_old) + ", new CRC16: " + hex(showdate_new),
      "! C:\\DOS\\SHOWDATE.COM CHANGED CRC!",
      "! C:\\DOS\\TYPEHEX.EXE old length: " + n(typehex_size) + ", new length: " + n(typehex_size - 4),
      "! C:\\DOS\\TYPEHEX.EXE old CRC16: " + hex(typehex_old) + ", new CRC16: " + hex(typehex_new),
      "! C:\\DOS\\TYPEHEX.EXE CHANGED CRC!",
      "! C:\\DOS\\NULLDEV.SYS - file deleted from disk!",
      "! C:\\DOS\\NULLDEV.SYS old CRC16: " + hex(nulldev_old) + ", new CRC16: 0000",
      "! C:\\DOS\\NULLDEV.SYS CHANGED CRC!",
  }};
}

// The lines of `log` from the first that equals want[0] on, as many as
// `want` has.
std::vector<std::string> LinesFrom(const std::vector<std::string>& log, const std::string& first, size_t count) {
  // When the first line is missing the result is empty, so the caller's comparison fails and no
  // iterator past the end is read.
  const auto at = std::find(log.begin(), log.end(), first);
  if (at == log.end()) return {};
  // The count is capped at what is left of the log, so a log that ends too early yields fewer
  // lines and again compares unequal.
  return std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(std::min<size_t>(count, log.end() - at)));
}

TEST(ShowResults, ShouldBrowseAndLogTheChangedFilesAndRebuildTheTableOnYes) {
  TestMachine machine;
  FirstRun(machine);
  const std::vector<uint8_t> table = ReadFileBytes(machine.Home("VI98F.TBL"));
  const FileChanges changes = ChangeFiles(machine);

  // Esc leaves the browser; Enter is Yes to the update.
  ASSERT_EQ(RunWholeProgram(machine, "A", "Esc Enter").exit_code, 255);
  // The update message must follow the last record's lines directly, since the comparison takes
  // one unbroken stretch of the log.
  std::vector<std::string> want = changes.log;
  want.push_back("# Table is updated...");
  const std::vector<std::string> log = LastRunLog(machine);
  EXPECT_EQ(LinesFrom(log, want.front(), want.size()), want);
  EXPECT_FALSE(Contains(log, "FILE       :  There are no changed files"));
  EXPECT_FALSE(std::filesystem::exists(machine.OnC("VI98F.TMP"))) << "the list is deleted";

  // The table loses one 87-byte record for NULLDEV.SYS. The three files that still exist keep
  // theirs, with new data, so the size drops by exactly that much.
  const std::vector<uint8_t> rebuilt = ReadFileBytes(machine.Home("VI98F.TBL"));
  EXPECT_NE(rebuilt, table);
  EXPECT_EQ(rebuilt.size(), table.size() - 87) << "the deleted file has no record any more";
  ASSERT_EQ(RunWholeProgram(machine, "A", "").exit_code, 255) << "the next run is silent";
  EXPECT_FALSE(AnyStartsWith(LastRunLog(machine), "! CHANGES!"));
  EXPECT_TRUE(Contains(LastRunLog(machine), "FILE       :  There are no changed files"));
}

TEST(ShowResults, ShouldLeaveTheTableAsItWasOnNo) {
  TestMachine machine;
  FirstRun(machine);
  const std::vector<uint8_t> table = ReadFileBytes(machine.Home("VI98F.TBL"));
  const FileChanges changes = ChangeFiles(machine);

  // Right moves the focus from Yes to No before Enter confirms.
  ASSERT_EQ(RunWholeProgram(machine, "A", "Esc Right Enter").exit_code, 255);
  const std::vector<std::string> log = LastRunLog(machine);
  EXPECT_EQ(LinesFrom(log, changes.log.front(), changes.log.size()), changes.log);
  EXPECT_FALSE(Contains(log, "# Table is updated..."));
  EXPECT_FALSE(std::filesystem::exists(machine.OnC("VI98F.TMP")));
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98F.TBL")), table);

  // With the table untouched, the same differences must turn up again with the same lengths and
  // CRCs.
  ASSERT_EQ(RunWholeProgram(machine, "A", "Esc Right Enter").exit_code, 255) << "the changes are found again";
  EXPECT_EQ(LinesFrom(LastRunLog(machine), changes.log.front(), changes.log.size()), changes.log);
}

TEST(ShowResults, ShouldEndWith156WhenTheMaskListIsGoneAtTheUpdate) {
  TestMachine machine;
  FirstRun(machine);
  const std::vector<uint8_t> table = ReadFileBytes(machine.Home("VI98F.TBL"));
  ChangeFiles(machine);
  // Removed after the first run has made the table, so the table is there to compare with while
  // the rebuild lacks its mask list. The failed update must leave the old table byte for byte.
  std::filesystem::remove(machine.Home("FILES.DAT"));

  EXPECT_EQ(RunWholeProgram(machine, "A", "Esc Enter").exit_code, 156);
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98F.TBL")), table);
  EXPECT_FALSE(std::filesystem::exists(machine.OnC("VI98F.TMP"))) << "the list went before the question";
}

TEST(ShowResults, ShouldShowTheChangedFilesInTheBrowserWithThePanelOfTheFirst) {
  TestMachine machine;
  FirstRun(machine);
  ChangeFiles(machine);
  ReviewRun review(machine);
  // Runs the check that finds the changes and leaves the list; the review that follows reads its
  // result.
  review.Pass();
  EXPECT_FALSE(review.Review()) << "the browser waits";
  TestRun& run = review.run();

  EXPECT_TRUE(PlayedTheAlarm(run));
  EXPECT_NE(run.Row(3).find(" Data about the file "), std::string::npos) << run.Text();
  EXPECT_NE(run.Row(16).find(" Results of check files "), std::string::npos) << run.Text();
  // The counter shows the first of four files, and the panel above belongs to that file: 57 - 47
  // gives the +10. Its values use a second colour where they report a change, and the selected
  // name is the only list row in 70h.
  const std::vector<ExpectedText> lines = {
      {16, 5, " [01/04] ", 0x4F},
      {17, 4, "C:\\DOS\\BEEP.COM ", 0x70},
      {18, 4, "C:\\DOS\\SHOWDATE.COM ", 0x1F},
      {19, 4, "C:\\DOS\\TYPEHEX.EXE ", 0x1F},
      {20, 4, "C:\\DOS\\NULLDEV.SYS ", 0x1F},
      {4, 5, "Old length:    47        ", 0x1F},
      {4, 31, "New length:  57        ", 0x1F},
      {4, 55, "Difference +10        ", 0x14},
      {5, 5, "Old CRC16:     ", 0x1F},
      {5, 31, "New CRC16:   ", 0x1F},
      {5, 55, "Changed CRC!   ", 0x14},
  };
  for (const ExpectedText& e : lines) {
    // Trailing blanks in the expected texts are compared too, which shows that each field is
    // padded.
    EXPECT_EQ(ScreenBytes(run, e.row, e.column, static_cast<int>(e.text.size())), e.text) << "row " << e.row;
    EXPECT_EQ(run.Attr(e.row, e.column), e.attribute) << "row " << e.row;
  }
  // C8h is the lower left corner of a double frame. The four names take rows 17 to 20, so the
  // frame closes on the next row.
  EXPECT_EQ(ScreenBytes(run, 21, 3, 1), "\xC8") << "four items: the list's window ends on row 21";
  EXPECT_EQ(run.Attr(10, 78), toolkit::ShadowAttribute) << "the file-data window is shadowed";
  EXPECT_EQ(run.Attr(19, 78), toolkit::ShadowAttribute) << "and so is the list's";
  EXPECT_EQ(run.Attr(22, 40), toolkit::ShadowAttribute);
}

// The three runs share one machine, so their order matters. The first stops at the question and
// the second answers No, which leaves the changes to be found again; Yes comes last because it
// updates the table.
TEST(ShowResults, ShouldAskAboutTheUpdateWithItsHintAndComeBackToTheEnd) {
  TestMachine machine;
  FirstRun(machine);
  ChangeFiles(machine);
  {
    ReviewRun review(machine, "Esc");
    review.Pass();
    EXPECT_FALSE(review.Review()) << "the update question waits";
    TestRun& run = review.run();
    EXPECT_EQ(ScreenBytes(run, 24, 1, 80),
              " \"Yes\" - to update data in the table, \"No\" - to continue without updating       ");
    EXPECT_EQ(run.Attr(24, 1), 0x1F);
    EXPECT_EQ(ScreenBytes(run, 16, 36, 16), "Changed 4 files!");
    EXPECT_EQ(run.Attr(16, 36), Red);
    EXPECT_NE(run.Text().find(" Update table ? "), std::string::npos);
    EXPECT_NE(run.Text().find("You want to update data in the table?"), std::string::npos);
    EXPECT_EQ(run.Row(3).find(" Data about the file "), std::string::npos) << "the file-data window is closed";
  }
  {
    ReviewRun review(machine, "Esc Right Enter");
    review.Pass();
    EXPECT_FALSE(review.Review()) << "then the wait for Esc";
    TestRun& run = review.run();
    EXPECT_EQ(ScreenBytes(run, 16, 36, 16), "Changed 4 files!");
    EXPECT_EQ(run.Attr(16, 36), Red);
    // The hint has 11 characters and 69 blanks follow, so the whole row of 80 is checked and
    // nothing of the question's longer hint may remain.
    EXPECT_EQ(ScreenBytes(run, 24, 1, 80), " Esc - exit" + std::string(69, ' '));
    EXPECT_EQ(ScreenBytes(run, 22, 61, 15), "[ Esc - exit  ]");
    // This frame belongs to the program and not to one dialog, so a value left over from the
    // update question would outlast it.
    EXPECT_EQ(review.program().DefaultDialogFrame.Top, 5);
    EXPECT_EQ(review.program().DefaultDialogFrame.Bottom, 15);
  }
  {
    ReviewRun review(machine, "Esc Enter");
    review.Pass();
    EXPECT_FALSE(review.Review());
    TestRun& run = review.run();
    // The progress row is cleared again, and the frame's wait mark is
    // covered by the key hint.
    EXPECT_EQ(ScreenBytes(run, 18, 5, 71), std::string(71, ' '));
    // The 71 cleared cells run from column 5 to 5 + 71 - 1 = 75; the colour is checked at both
    // ends.
    EXPECT_EQ(run.Attr(18, 5), Window);
    EXPECT_EQ(run.Attr(18, 75), Window);
    EXPECT_EQ(ScreenBytes(run, 22, 61, 15), "[ Esc - exit  ]");
    EXPECT_EQ(ScreenBytes(run, 16, 36, 16), "Changed 4 files!");
  }
}

TEST(ShowResults, ShouldTakeAnEmptyOrCutShortListForNoChangedFilesAndDeleteIt) {
  // None of these sizes holds a whole record, not even 297 bytes, so each must count as an empty
  // list and not as an error.
  for (const size_t size : {size_t{0}, size_t{100}, size_t{297}}) {
    SCOPED_TRACE(size);
    TestMachine machine;
    FirstRun(machine);
    WriteFileBytes(machine.OnC("VI98F.TMP"), std::vector<uint8_t>(size, 0x41));
    ReviewRun review(machine);
    review.program().FilesChecked = true;  // as the check that left the list
    // No control pass is run here, because the review has to read the planted file and not a list
    // made by a real check.
    EXPECT_FALSE(review.Review());
    EXPECT_EQ(ScreenBytes(review.run(), 16, 36, 34), "Ok! Changes are not detected...   ");
    EXPECT_EQ(review.run().Attr(16, 36), Green);
    EXPECT_FALSE(PlayedTheAlarm(review.run()));
    EXPECT_FALSE(std::filesystem::exists(machine.OnC("VI98F.TMP")));
    EXPECT_TRUE(Contains(LastRunLog(machine), "FILE       :  There are no changed files"));
  }
}

TEST(ShowResults, ShouldShowAndLogADamagedRecordWithoutOverflow) {
  TestMachine machine;
  FirstRun(machine);
  files::ChangedFileEntry odd;
  odd.Path = std::string(100, 'X');
  // The extremes are chosen for the difference: 2147483647 - (-2147483648) = 4294967295, which
  // does not fit in a signed 32-bit number.
  odd.OldSize = INT32_MIN;
  odd.NewSize = INT32_MAX;
  // Both CRCs are the same, so the record changes in length only and must not be logged as a
  // changed CRC.
  odd.OldCrc = 0xFFFF;
  odd.NewCrc = 0xFFFF;
  std::vector<files::ChangedFileEntry> entries = {odd};
  WriteChangedList(machine, entries);
  // And a part-record behind the whole one, which does not count.
  std::vector<uint8_t> bytes = ReadFileBytes(machine.OnC("VI98F.TMP"));
  // The 50 bytes are less than a record, so the count must stay at 1 and no second entry may be
  // logged.
  bytes.resize(bytes.size() + 50, 0xEE);
  WriteFileBytes(machine.OnC("VI98F.TMP"), bytes);

  ReviewRun review(machine, "Esc Right Enter");
  review.program().FilesChecked = true;  // as the check that left the list
  EXPECT_FALSE(review.Review());
  EXPECT_EQ(ScreenBytes(review.run(), 16, 36, 16), "Changed 1 files!");
  const std::string name(100, 'X');
  const std::vector<std::string> want = {
      "! CHANGES! Was changed 1 files!",
      "! " + name + " old length: -2147483648, new length: 2147483647",
      name + " difference: +4294967295",
      "! " + name + " old CRC16: FFFF, new CRC16: FFFF",
  };
  const std::vector<std::string> log = LastRunLog(machine);
  // Asks for one line more than expected. The result equals the four lines only if the log ends
  // there, so an extra line after the CRCs would be caught.
  EXPECT_EQ(LinesFrom(log, want.front(), want.size() + 1), want) << "no CHANGED CRC! line for equal CRCs";
}

}  // namespace
}  // namespace zv::testing
