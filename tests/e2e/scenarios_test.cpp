// Whole runs of the built program, headless, on machine folders made for
// each scenario and then changed the way a user, a virus or a new disk would
// change a PC: a sector written into the image, a resident hook added to
// machine.toml, a file changed under c/. Each scenario checks what a user of
// the program relies on: the exit code, the log, the data files it writes and
// the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/scenario_support.h"

namespace zv::scenario {
namespace {

namespace fs = std::filesystem;

// Where the data files keep their fields.
constexpr size_t TableSize = 2163;
// A length byte and up to 100 characters of header text take bytes 0 to 100, so the stamp is the
// first field after them. The configuration file has its stamp at the same offset.
constexpr size_t TableStampOffset = 101;
// Four words follow one another from here: year at 107, month at 109, day at 111 and weekday at
// 113.
constexpr size_t TableYearOffset = 107;
// The disk's MBR as a scrambled 512-byte image, in bytes 627 to 1138. The tests get the scramble
// constant back from this field, because the plain sector it was made from can be read off the
// disk image.
constexpr size_t TableMbrOffset = 627;
// The boot record's image is the last field: 1651 + 512 = 2163, which is TableSize. If either
// image moves, the size and the offsets have to change together.
constexpr size_t TableBootOffset = 1651;
constexpr size_t ConfigSize = 635;
// 512 scrambled bytes that end right where the disk count starts: 121 + 512 = 633.
constexpr size_t ConfigFillerOffset = 121;
// A word, and the last field of the file: 633 + 2 = 635, which is ConfigSize.
constexpr size_t ConfigDiskCountOffset = 633;
// 81 bytes of counted path, 4 of file size and 2 of fingerprint: 81 + 4 + 2 = 87. Nothing
// separates the records, so the table's size is a multiple of this.
constexpr size_t FileRecordSize = 87;
// Both VI98.TBL and VI98.CFG are expected to carry this word at byte 101.
constexpr uint16_t FormatStamp = 0x1534;

// Cylinder 0, head 1, sector 1 on a disk of 63 sectors a track.
constexpr uint32_t BootRecordLba = 63;

constexpr const char* ExitBoxTitle =
    "│   Zelvanic '98 for DOS & Windows 95/98   version 1.50 [034]               ║";
constexpr const char* ExitBoxCounts = "Known viruses: [41] Standart sectors: [19]";

using Change = std::function<void(const ScenarioMachine&)>;

// Stands in for a change in the cases that need none. The tests call the change without testing it
// first, and calling an empty std::function would throw std::bad_function_call.
void NoChange(const ScenarioMachine&) {}

// The scramble constant, from the table's copy of the disk's MBR.
std::optional<uint8_t> MaskOfTable(const ScenarioMachine& machine, const Bytes& mbr) {
  // Needs VI98.TBL to exist and mbr to be the sector that was stored in it. The result is empty
  // when no constant turns one into the other, so a caller has to test it before using it.
  return ScrambleMaskOf(mbr, Slice(ReadBytes(machine.Home("VI98.TBL")), TableMbrOffset, 512));
}

// ---------------------------------------------------------------------------
// A first run and a second run on a new machine.

TEST(ScenarioFirstRun, ShouldWriteEveryDataFileHiddenWithTheLayoutItsReadersExpect) {
  ScenarioMachine machine;
  // Two seconds before midnight, so a clock that moved during the run would soon show in the time
  // and then in the date of the log lines checked at the end.
  machine.SetTomlLine("start =", "start = \"1999-12-07T23:59:58\"");
  // The word A starts the automatic pass. The single Enter answers the question about the absent
  // file table.
  const ScenarioRun run = RunScenario(machine, "Enter", {"A"});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  // An ASSERT and not an EXPECT, because the next line indexes the first dump.
  ASSERT_EQ(run.dumps.size(), 1u) << "only the file table's question waits";
  EXPECT_TRUE(run.dumps[0].Shows("Table of files is absent!"));
  EXPECT_TRUE(run.final.Shows(ExitBoxTitle));

  // BIOSMBR.SEC is longer than a sector because the name of the DOS follows the MBR: 512 bytes and
  // the 13 characters of \" OS: DOS 6.22\" make 525. VI98F.TBL is missing from this list because
  // its size depends on how many files the masks name; the next test works that out.
  const struct {
    std::string name;
    uintmax_t size;
  } files[] = {{"VI98.CFG", ConfigSize}, {"VI98.TBL", TableSize}, {"BIOSMBR.SEC", 525}, {"BIOSBOOT.SEC", 512}};
  for (const auto& file : files) {
    // Stops the test on an absent file, since fs::file_size would throw on it and hide which name
    // was missing.
    ASSERT_TRUE(fs::is_regular_file(machine.Home(file.name))) << file.name;
    EXPECT_EQ(fs::file_size(machine.Home(file.name)), file.size) << file.name;
    EXPECT_EQ(DosAttributes(machine.Home(file.name)), 0x02) << file.name << " is left hidden, archive cleared";
  }
  EXPECT_EQ(DosAttributes(machine.Home("VI98F.TBL")), 0x02);

  const Bytes mbr = machine.HddSector(0);
  const Bytes boot = machine.HddSector(BootRecordLba);
  const Bytes table = ReadBytes(machine.Home("VI98.TBL"));
  // The header is a counted text; the text starts with ESC and a blank.
  EXPECT_GT(table[0], 1);
  // More than 100 characters would run into the stamp at byte 101.
  EXPECT_LE(table[0], 100);
  EXPECT_EQ(table[1], 0x1B);
  EXPECT_EQ(table[2], 0x20);
  EXPECT_EQ(Word(table, TableStampOffset), FormatStamp);
  EXPECT_EQ(Word(table, TableYearOffset), 1999);
  EXPECT_EQ(Word(table, TableYearOffset + 2), 12);
  EXPECT_EQ(Word(table, TableYearOffset + 4), 7);
  // Weekdays count from Sunday as 0, as DOS does, which makes Tuesday 2.
  EXPECT_EQ(Word(table, TableYearOffset + 6), 2) << "7 Dec 1999 was a Tuesday";
  // The constant is found by comparing the plain sector with the stored one. It then serves for
  // the boot image below and for the filler in the configuration, so those checks also prove that
  // one constant is shared by both files.
  const std::optional<uint8_t> mask = ScrambleMaskOf(mbr, Slice(table, TableMbrOffset, 512));
  ASSERT_TRUE(mask) << "the MBR image is not the disk's MBR, scrambled";
  // Without this line a constant that leaves bytes as they are would pass, and the table would
  // hold the MBR in plain form.
  EXPECT_NE(Slice(table, TableMbrOffset, 512), mbr);
  EXPECT_EQ(Unscramble(Slice(table, TableBootOffset, 512), *mask), boot);

  // The dumps, unlike the table, hold the sectors unscrambled, so they are compared with the disk
  // directly.
  Bytes mbr_dump = mbr;
  const Bytes dos_named = TextBytes(" OS: DOS 6.22");
  mbr_dump.insert(mbr_dump.end(), dos_named.begin(), dos_named.end());
  EXPECT_EQ(ReadBytes(machine.Home("BIOSMBR.SEC")), mbr_dump);
  EXPECT_EQ(ReadBytes(machine.Home("BIOSBOOT.SEC")), boot);

  const Bytes config = ReadBytes(machine.Home("VI98.CFG"));
  EXPECT_EQ(Word(config, 101), FormatStamp);
  EXPECT_EQ(config[107], 1) << "IDE port on";
  EXPECT_EQ(config[113], 1) << "drive A: on";
  EXPECT_EQ(config[116], 1) << "log on";
  EXPECT_EQ(Slice(config, 108, 4), Bytes(4, 0)) << "no ROM sum yet when the file is made at start-up";
  EXPECT_EQ(Word(config, 117), 0xEC59);
  EXPECT_EQ(Word(config, 119), 0xF000);
  EXPECT_EQ(Word(config, ConfigDiskCountOffset), 1);
  // The filler is undone with the constant found in the table. Each byte must then come out below
  // 100; with a wrong constant, values of 100 and more would be likely among 512 bytes.
  const Bytes filler = Unscramble(Slice(config, ConfigFillerOffset, 512), *mask);
  EXPECT_TRUE(std::all_of(filler.begin(), filler.end(), [](uint8_t b) { return b < 100; }));

  const std::vector<LogLine> log = ReadLog(machine.Home("VI98.LOG"));
  // The lines below take entries 3 and 6 by index, so a log of another length has to stop the test
  // here.
  ASSERT_EQ(log.size(), 11u);
  // The finding is cut out of the run's own first MBR line instead of being spelled out here. Put
  // back into the expected lines for i13h and i25h, it proves that all three ways of reading the
  // MBR came to the same finding. The boot record's two lines are treated alike.
  const std::string mbr_text = log[3].text.substr(std::string("MBR  [BIOS]:").size());
  const std::string boot_text = log[6].text.substr(std::string("BOOT [BIOS]:").size());
  // The text starts with two blanks because the cut is made right behind the colon.
  EXPECT_NE(mbr_text, "  MBR non standart!") << "a new machine's MBR is a known loader";
  const std::vector<std::string> expected = {"",
                                             "# Log file open",
                                             "# The file table is created!",
                                             "MBR  [BIOS]:" + mbr_text,
                                             "MBR  [i13h]:" + mbr_text,
                                             "MBR  [i25h]:" + mbr_text,
                                             "BOOT [BIOS]:" + boot_text,
                                             "BOOT [i13h]:" + boot_text,
                                             "FILE       :  There are no changed files",
                                             "# Log file closed",
                                             ""};
  EXPECT_EQ(run.LogTexts(), expected);
  for (const LogLine& line : log) {
    // The blank lines that open and close this log are left out of the date and time check.
    if (line.text.empty()) continue;
    EXPECT_EQ(line.date, "07/12/1999") << line.text;
    EXPECT_EQ(line.time, "23:59:58") << "a headless run's clock stands while nothing waits";
  }
}

// Reads VI98F.TBL record by record, undoes the scrambling and compares each size and fingerprint
// with the file under c/. The list of paths is then compared with the files the masks name, so a
// file left out, added or stored twice fails the test as well.
TEST(ScenarioFirstRun, ShouldFingerprintEveryFileTheMasksNameInTheFileTable) {
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  // The file table holds no known plain text to compare with, so the constant comes from the
  // system table, which the same run made.
  const std::optional<uint8_t> mask = MaskOfTable(machine, machine.HddSector(0));
  ASSERT_TRUE(mask);

  const Bytes table = ReadBytes(machine.Home("VI98F.TBL"));
  const std::vector<std::string> named = FilesTheMasksName(machine);
  ASSERT_FALSE(named.empty());
  // Also keeps the loop below within bounds, since it cuts whole 87-byte records until the end of
  // the table.
  ASSERT_EQ(table.size(), named.size() * FileRecordSize);
  std::vector<std::string> stored;
  for (size_t at = 0; at < table.size(); at += FileRecordSize) {
    // The path is a counted text of at most 80 characters. For C:\\DOS\\BEEP.COM byte 0 is 15, and
    // bytes 1 to 15 are the name; what follows is ignored.
    const Bytes path = Unscramble(Slice(table, at, 81), *mask);
    const std::string text(path.begin() + 1, path.begin() + 1 + path[0]);
    const Bytes size = Unscramble(Slice(table, at + 81, 4), *mask);
    const Bytes crc = Unscramble(Slice(table, at + 85, 2), *mask);
    const Bytes contents = ReadBytes(machine.OnC(HostPath(text)));
    // The size is stored low byte first. A file of 3000 bytes is kept as B8 0B 00 00, and 0xB8 +
    // 0x0B * 256 gives 3000 again.
    EXPECT_EQ(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24, static_cast<int>(contents.size())) << text;
    EXPECT_EQ(Word(crc, 0), FileFingerprint(contents)) << text;
    stored.push_back(text);
  }
  // The order of the records in the table is not checked. Only the stored paths are sorted here,
  // so FilesTheMasksName has to hand its list over in sorted order.
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, named);
}

// The MBR dump names the DOS it was read under, without a line end.
class ScenarioSectorDump : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

// Compares the whole dump, so anything after the DOS name, a line end included, fails the test.
TEST_P(ScenarioSectorDump, ShouldFollowTheMbrWithTheNameOfTheDos) {
  const auto& [version, named] = GetParam();
  ScenarioMachine machine;
  machine.SetTomlLine("version =", "version = \"" + version + "\"");
  ASSERT_EQ(FirstRun(machine), 255);

  Bytes expected = machine.HddSector(0);
  const Bytes tail = TextBytes(named);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadBytes(machine.Home("BIOSMBR.SEC")), expected);
}

// Version 7.10 is reported as Windows 9x and 5.0 by its number. For 4.01 the tail is empty, so the
// dump must be just the 512 bytes of the MBR.
INSTANTIATE_TEST_SUITE_P(ScenarioDosVersions, ScenarioSectorDump,
                         ::testing::Values(std::pair<std::string, std::string>{"7.10", " OS: MS Windows'9x "},
                                           std::pair<std::string, std::string>{"5.0", " OS: DOS 5.0"},
                                           std::pair<std::string, std::string>{"4.01", ""}));

// The first run supplies the expected values: its sector findings have to come back word for word,
// and the three data files have to stay the same byte for byte. This covers the date in the table
// too, so a check must not renew it.
TEST(ScenarioSecondRun, ShouldCheckQuietlyAppendToTheLogAndLeaveTheTablesAsTheyWere) {
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  const std::vector<LogLine> first_log = ReadLog(machine.Home("VI98.LOG"));
  const Bytes table = ReadBytes(machine.Home("VI98.TBL"));
  const Bytes file_table = ReadBytes(machine.Home("VI98F.TBL"));
  const Bytes config = ReadBytes(machine.Home("VI98.CFG"));

  const ScenarioRun run = RunScenario(machine, "", {"A"});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_TRUE(run.dumps.empty()) << "nothing changed, so nothing is asked";
  EXPECT_TRUE(run.final.Shows(ExitBoxTitle));
  // Differs from the first run's log in two ways: there is no leading blank line, as the log file
  // already exists, and the file check reports its beginning and end, as there is now a table to
  // check against. Entries 3 to 7 of the first log are its five sector findings.
  const std::vector<std::string> expected = {"# Log file open",
                                             "# The check of files is begin",
                                             "# The check of files is finished!",
                                             first_log[3].text,
                                             first_log[4].text,
                                             first_log[5].text,
                                             first_log[6].text,
                                             first_log[7].text,
                                             "FILE       :  There are no changed files",
                                             "# Log file closed",
                                             ""};
  EXPECT_EQ(run.LogTexts(), expected);
  // Eleven lines from the first run and eleven from this one make 22.
  EXPECT_EQ(ReadLog(machine.Home("VI98.LOG")).size(), first_log.size() + expected.size()) << "appended, not renewed";
  EXPECT_EQ(ReadBytes(machine.Home("VI98.TBL")), table);
  EXPECT_EQ(ReadBytes(machine.Home("VI98F.TBL")), file_table);
  EXPECT_EQ(ReadBytes(machine.Home("VI98.CFG")), config);
  for (const char* name : {"VI98.TBL", "VI98F.TBL", "VI98.CFG", "BIOSMBR.SEC", "BIOSBOOT.SEC"}) {
    EXPECT_EQ(DosAttributes(machine.Home(name)), 0x02) << name;
  }
  EXPECT_FALSE(fs::exists(machine.OnC("VI98F.TMP"))) << "the changed-file list goes after the review";
}

// ---------------------------------------------------------------------------
// Menu mode.

struct MenuExitCase {
  std::string name;
  std::string keys;
  // A dump is taken at each wait for a key, so Alt-X alone gives one and Up followed by Enter
  // gives two.
  size_t menus_shown;  // dumps of the menu before it ends
};
// GoogleTest finds this function through the type's namespace and uses it when it prints the
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const MenuExitCase& c, std::ostream* out) { *out << c.name; }

class ScenarioMenuExit : public ::testing::TestWithParam<MenuExitCase> {};

TEST_P(ScenarioMenuExit, ShouldEndWith255TheExitBoxAndTheClosingLogLine) {
  const MenuExitCase& c = GetParam();
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  // No word on the command line, so the program opens its menu instead of starting the automatic
  // pass.
  const ScenarioRun run = RunScenario(machine, c.keys, {});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  ASSERT_EQ(run.dumps.size(), c.menus_shown);
  for (const ScreenDump& dump : run.dumps) EXPECT_TRUE(dump.Shows("│ Control     │"));
  // 77 counts screen cells. The size of the string would not do here: the two box characters take
  // three bytes each in UTF-8, which makes 81 bytes. The line below is plain ASCII and can use its
  // size.
  EXPECT_EQ(run.final.At(3, 1, 77), ExitBoxTitle);
  EXPECT_EQ(run.final.At(5, 1, std::string(ExitBoxCounts).size()), ExitBoxCounts);
  EXPECT_NE(run.out.find(ExitBoxTitle), std::string::npos) << "the launcher leaves the exit box behind";
  // A visit to the menu without a pass logs its opening and closing and nothing between them.
  EXPECT_EQ(run.LogTexts(), (std::vector<std::string>{"# Log file open", "# Log file closed", ""}));
}

// Exit is the item reached by one step up from where the menu starts. The letter e picks it
// without Enter, and Esc is swallowed: the menu waits again, which gives the second dump.
INSTANTIATE_TEST_SUITE_P(ScenarioKeys, ScenarioMenuExit,
                         ::testing::Values(MenuExitCase{"AltX", "Alt-X", 1}, MenuExitCase{"ExitItem", "Up Enter", 2},
                                           MenuExitCase{"HotKey", "e", 1},
                                           MenuExitCase{"EscKeepsTheMenu", "Esc Alt-X", 2}),
                         [](const auto& info) { return info.param.name; });

// Down and Enter pick Control, the next Enter answers the question about the absent file table,
// Esc leaves the results and Alt-X ends the program.
TEST(ScenarioMenuMode, ShouldRunAFirstControlPassFromTheMenuAndShowTheTablesDate) {
  ScenarioMachine machine;
  machine.SetTomlLine("start =", "start = \"1999-12-07T23:59:58\"");
  const ScenarioRun run = RunScenario(machine, "Down Enter Enter Esc Alt-X", {});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  ASSERT_TRUE(run.AnyDumpShows(" Results of check "));
  // Searched from the back, so the last dump of the results screen is the one examined. The ASSERT
  // above makes sure there is one, which the dereference below needs.
  const auto results = std::find_if(run.dumps.rbegin(), run.dumps.rend(),
                                    [](const ScreenDump& d) { return d.Shows(" Results of check "); });
  // The screen writes the day without a leading zero, unlike the log's 07/12/1999.
  EXPECT_EQ(results->At(4, 4, 32), " Table from:     [Tu 7 Dec 1999]");
  EXPECT_EQ(fs::file_size(machine.Home("VI98.TBL")), TableSize);
  EXPECT_TRUE(LogsInOrder(run.LogTexts(), {"# Log file open", "# The file table is created!", "MBR  [BIOS]:",
                                           "FILE       :  There are no changed files", "# Log file closed"}));
}

// What the results screen shows, in menu mode, where it waits for Esc.
struct ResultsScreenCase {
  std::string name;
  Change change;     // made after a first run
  // Empty when the change raises no question. The test then sends just Control, Esc and Alt-X.
  std::string keys;  // answered between Control and the Esc that leaves the results
  int row;
  int column;
  std::string text;
  // A text mode colour byte: the low half is the text colour and the high half the background.
  // 0x7A is light green on grey for a good finding and 0x74 red on grey for a bad one; 0xF4 is red
  // with the top bit set as well.
  uint8_t attribute;
};
void PrintTo(const ResultsScreenCase& c, std::ostream* out) { *out << c.name; }

class ScenarioResultsScreen : public ::testing::TestWithParam<ResultsScreenCase> {};

// Makes the tables in a first run, applies the change and starts a pass from the menu, because
// there the results stay on the screen until Esc. The finding is read from the dump taken at that
// wait.
TEST_P(ScenarioResultsScreen, ShouldShowTheFindingInItsRowAndColour) {
  const ResultsScreenCase& c = GetParam();
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  c.change(machine);
  const ScenarioRun run = RunScenario(machine, "Down Enter " + c.keys + " Esc Alt-X", {});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  // The title alone is not enough: a question can be asked while the results screen is already up
  // behind it. The line about Esc marks the dump in which the screen itself waits.
  const auto results = std::find_if(run.dumps.rbegin(), run.dumps.rend(), [](const ScreenDump& d) {
    return d.Shows(" Results of check ") && d.Shows("[ Esc - exit  ]");
  });
  ASSERT_NE(results, run.dumps.rend()) << "the results screen never waited for Esc";
  // The texts of the cases are ASCII, so their size in bytes is also their width in cells.
  EXPECT_EQ(results->At(c.row, c.column, c.text.size()), c.text);
  // Looks at the first cell of the finding only; the colour of the rest is not checked.
  EXPECT_EQ(results->Attr(c.row, c.column), c.attribute);
}

// Several cases share a position and differ in state: row 14, column 36 shows the green Ok line on
// an unchanged disk and the red line after ChangeMbr. Reading both from the same cell proves that
// the field follows the finding.
INSTANTIATE_TEST_SUITE_P(
    ScenarioFindings, ScenarioResultsScreen,
    ::testing::Values(
        ResultsScreenCase{"NoChangeInTheMbr", NoChange, "", 14, 36, "Ok! Changes are not detected...", 0x7A},
        ResultsScreenCase{"NoChangedFiles", NoChange, "", 16, 36, "Ok! Changes are not detected...", 0x7A},
        ResultsScreenCase{"MbrChangedNotMapped", ChangeMbr, "Right Enter", 14, 36, "Changes of data are found!", 0x74},
        ResultsScreenCase{"FileChangedNotUpdated", GrowSampleProgram, "Esc Right Enter", 16, 36, "Changed 1 files!",
                          0x74},
        ResultsScreenCase{"StandardMemory", NoChange, "", 4, 70, "  640 Kb", 0x7A},
        ResultsScreenCase{"NonStandardMemory",
                          [](const ScenarioMachine& m) { m.SetTomlLine("base-memory-kb =", "base-memory-kb = 639"); },
                          "", 4, 70, "  639 Kb", 0xF4},
        ResultsScreenCase{"HardDiskCount", AddSecondHardDisk, "Right Enter", 5, 70, "2", 0x7A},
        ResultsScreenCase{"NoStealth", NoChange, "", 10, 35, " Ok! ", 0x7A},
        ResultsScreenCase{"StealthInTheMbr",
                          [](const ScenarioMachine& m) {
                            // The hook answers a read of the MBR with 512 zero bytes, while the
                            // disk image stays as it was. The BIOS and int 13h then disagree about
                            // the same sector, and that difference is what gets reported as
                            // stealth.
                            AddHook(m, "stealth-mbr = \"" + SectorFile(m, "zero.sec", Bytes(512, 0)) + "\"");
                          },
                          "", 10, 35, " active Stealth-algoritm !!!", 0x74},
        ResultsScreenCase{"StealthInTheBootRecord",
                          [](const ScenarioMachine& m) {
                            // The same trick for the boot record. The finding appears in row 13
                            // and not in row 10, so the two sectors are reported apart.
                            AddHook(m, "stealth-boot = \"" + SectorFile(m, "zero.sec", Bytes(512, 0)) + "\"");
                          },
                          "", 13, 35, " active Stealth-algoritm !!!", 0x74}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Every exit code, each reached the way a user meets it.

struct ExitCase {
  std::string name;
  // True for the cases that need tables and a configuration to spoil or to compare with. The
  // change is applied after that run, or to the new machine when this is false.
  bool after_first_run;
  Change change;
  std::string keys;
  std::vector<std::string> words;
  int code;
  std::string asked;                  // a text of a dump; empty: the run never waits
  std::string screen;                 // a text of the final screen
  std::vector<std::string> log_tail;  // the run's last log lines; empty: it logs nothing
  std::vector<std::string> absent;    // host paths under c/ that the run must not leave
};
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ScenarioExitCode : public ::testing::TestWithParam<ExitCase> {};

// These codes end with the exit box on the screen. The others, such as the alarms from 150 on, the
// run-time errors 3 and 5 and the 0 of a log that cannot be made, leave their own message instead.
// The test compares in both directions, so a new code has to be sorted in here.
bool EndsThroughTheExitScreen(int code) { return code == 20 || code == 25 || code == 30 || code == 75 || code == 255; }

// Runs one way of ending the program and checks four things: the code, the question asked on the
// way, the last screen and the end of the log. Empty fields are checks too: no question means no
// wait at all, and no log tail means the run logged nothing.
TEST_P(ScenarioExitCode, ShouldEndWithItsCodeScreenAndLog) {
  const ExitCase& c = GetParam();
  ScenarioMachine machine;
  if (c.after_first_run) {
    ASSERT_EQ(FirstRun(machine), 255);
  }
  c.change(machine);
  const ScenarioRun run = RunScenario(machine, c.keys, c.words);

  EXPECT_EQ(run.exit_code, c.code) << run.err << run.out;
  if (c.asked.empty()) {
    EXPECT_TRUE(run.dumps.empty()) << run.dumps.size() << " waits";
  } else {
    EXPECT_TRUE(run.AnyDumpShows(c.asked)) << c.asked;
  }
  EXPECT_TRUE(run.final.Shows(c.screen)) << c.screen;
  EXPECT_EQ(run.final.Shows(ExitBoxTitle), EndsThroughTheExitScreen(c.code));
  if (c.log_tail.empty()) {
    // The message takes the last line of the log, which would be invalid on an empty one.
    // GoogleTest evaluates the streamed part only when the check fails, and then there is at least
    // one line.
    EXPECT_TRUE(run.log.empty()) << run.log.size() << " lines, the last: " << run.log.back().text;
  } else {
    // Compares as many lines from the end as the case lists. Whatever was logged before them is
    // not looked at.
    EXPECT_EQ(Tail(run.LogTexts(), c.log_tail.size()), c.log_tail);
  }
  for (const std::string& path : c.absent) EXPECT_FALSE(fs::exists(machine.OnC(path))) << path;
}

// An alarm is the last line of its run: no closing line and no blank line follow it. Used with
// both lines, the tail also demands that nothing was logged between the opening and the alarm.
std::vector<std::string> Alarm(int code) {
  return {"# Log file open", "# ALARM! Exit with the code of an error " + std::to_string(code)};
}
const std::vector<std::string> OpenedAndClosed = {"# Log file open", "# Log file closed", ""};

// The refusals differ only in what the machine looks like and in the message. Each is tried on a
// new machine, takes one Enter to dismiss, ends with 30 through the exit box and still opens and
// closes the log.
ExitCase Refusal(std::string name, Change change, std::string asked) {
  return {std::move(name), false, std::move(change), "Enter", {"A"}, 30, std::move(asked), ExitBoxTitle,
          OpenedAndClosed, {}};
}

// The value is captured by copy because the change runs long after this function has returned.
Change Environment(const std::string& value) {
  return [value](const ScenarioMachine& m) { m.SetTomlLine("environment =", "environment = \"" + value + "\""); };
}

const char* const WindowsRefusal = " The start from Windows 95/98 is impossible!!!";

// The size cases cut a single byte: a table of 2162 bytes instead of 2163 ends with 151 and a
// configuration of 634 instead of 635 with 161. So they prove that the exact length is demanded,
// not just a file that is not empty.
INSTANTIATE_TEST_SUITE_P(
    ScenarioCodes, ScenarioExitCode,
    ::testing::Values(
        ExitCase{"LogCannotBeCreated",
                 false,
                 [](const ScenarioMachine& m) { fs::create_directory(m.Home("VI98.LOG")); },
                 "Enter",
                 {"A"},
                 0,
                 "Press any key ...",
                 "Error creating file  vi98.log",
                 {},
                 {}},
        ExitCase{"FileCheckBrokenOffAndCancelled",
                 true,
                 NoChange,
                 // The check only polls between files: a key after a wait
                 // is the one a polling program sees at once.
                 "wait:0 Esc Right Right Enter",
                 {"A"},
                 20,
                 "You want to interrupt check of files?",
                 ExitBoxTitle,
                 {"# The check of files is begin", "# Log file closed", ""},
                 {"VI98F.TMP"}},
        ExitCase{"Int13EntryOutsideTheBiosAndTheTraceFails",
                 false,
                 [](const ScenarioMachine& m) {
                   // The same recorded vector as in the int 13h warning test further down, where
                   // the pass goes on. What makes the difference is the next line: the hook clears
                   // the trap, the trace cannot reach the ROM, and the run ends with 25.
                   m.SetTomlLine("recorded-int13 =", "recorded-int13 = \"C800:0256\"");
                   AddHook(m, "trap = \"clear\"");
                 },
                 "Enter",
                 {"A"},
                 25,
                 "Before loading OS vector 13h showed not in BIOS!",
                 ExitBoxTitle,
                 {},  // no configuration could be made: every toggle, the log's too, is off
                 {"ZV/VI98.CFG", "ZV/VI98.TBL"}},
        Refusal("UnderWindows", Environment("windows"), WindowsRefusal),
        Refusal("InAnOs2Box", Environment("os2"), WindowsRefusal),
        Refusal("UnderDesqview", Environment("desqview"), WindowsRefusal),
        Refusal("UnderDesqviewByItsInstallationCheck", Environment("desqview-check"), WindowsRefusal),
        Refusal("UnderWindowsNt",
                [](const ScenarioMachine& m) { m.SetTomlLine("recorded-int13 =", "recorded-int13 = \"0000:0000\""); },
                " In Windows NT and OS/2 operation is impossible! "),
        ExitCase{"DebugReportEvenUnderWindows", false, Environment("windows"), "Enter", {"DB"}, 75, "TaskOS: 1",
                 ExitBoxTitle, OpenedAndClosed, {"ZV/VI98.TBL"}},
        ExitCase{"TableNameTakenByAFolder",
                 false,
                 [](const ScenarioMachine& m) { fs::create_directory(m.Home("VI98.TBL")); },
                 "",
                 {"A"},
                 150,
                 "",
                 "It is impossible to create the table!",
                 Alarm(150),
                 {}},
        ExitCase{"TableOneByteShort", true,
                 [](const ScenarioMachine& m) { Truncate(m.Home("VI98.TBL"), TableSize - 1); }, "", {"A"}, 151, "",
                 "The table is obsolete. Delete the file vi98.tbl !!!", Alarm(151), {}},
        ExitCase{"MbrUnreadableThroughTheBios", false,
                 [](const ScenarioMachine& m) { Truncate(m.folder() / "disks" / "hdd.img", 100); }, "", {"A"}, 152,
                 "", "It is impossible to read MBR through BIOS...", Alarm(152), {}},
        ExitCase{"BootRecordUnreadableThroughTheBios", false,
                 [](const ScenarioMachine& m) { Truncate(m.folder() / "disks" / "hdd.img", 512); }, "", {"A"}, 153,
                 "", "It is impossible to read BOOT through BIOS...", Alarm(153), {}},
        ExitCase{"ProtectorInTheMbr", false,
                 [](const ScenarioMachine& m) { m.WriteHdd(VirusHaltOffset, VirusHaltSignature); }, "Enter", {"A"},
                 155, "Installed protect Virus Halt v.1.2.1", "Installed VirusHalt ... It is recommended to delete it!",
                 Alarm(155), {"ZV/VI98.TBL"}},
        ExitCase{"ProtectorShownOnlyThroughInt13",
                 false,
                 [](const ScenarioMachine& m) {
                   // The protector's bytes go into a copy of the real MBR that only the hook
                   // returns. The sector on the disk stays without them, so the 155 expected here
                   // proves that the int 13h view is searched too and not just the BIOS one.
                   const Bytes sector = With(m.HddSector(0), VirusHaltOffset, VirusHaltSignature);
                   AddHook(m, "stealth-mbr = \"" + SectorFile(m, "halt.sec", sector) + "\"");
                 },
                 "Enter",
                 {"A"},
                 155,
                 "Installed protect Virus Halt v.1.2.1",
                 "Installed VirusHalt ... It is recommended to delete it!",
                 Alarm(155),
                 {}},
        ExitCase{"MaskListMissingAtTheFirstRun", false,
                 [](const ScenarioMachine& m) { fs::remove(m.Home("FILES.DAT")); }, "Enter", {"A"}, 156,
                 "Table of files is absent!", "Error open files.dat", Alarm(156), {}},
        ExitCase{"MaskListMissingAtTheTableUpdate",
                 true,
                 [](const ScenarioMachine& m) {
                   // A file has to change first, because the update is offered only when the check
                   // has found something. The mask list may go only after the first run, which
                   // needs it to build the file table.
                   GrowSampleProgram(m);
                   fs::remove(m.Home("FILES.DAT"));
                 },
                 "Esc Enter",
                 {"A"},
                 156,
                 "You want to update data in the table?",
                 "Error open files.dat",
                 {"! C:\\DOS\\BEEP.COM CHANGED CRC!", "# ALARM! Exit with the code of an error 156"},
                 {"VI98F.TMP"}},
        ExitCase{"ConfigurationOneByteShort", true,
                 [](const ScenarioMachine& m) { Truncate(m.Home("VI98.CFG"), ConfigSize - 1); }, "", {"A"}, 161, "",
                 "Version of table or configuration is obsolete! Delete the file VI98.CFG",
                 {},  // read before the log is opened
                 {}},
        ExitCase{"StealthTwoEvenInTheRom",
                 false,
                 [](const ScenarioMachine& m) {
                   // Set for the machine itself and not in a resident hook, so the ROM's answer is
                   // made up as well. Compare the review of a hooked stealth-mbr, which is
                   // reported as ordinary stealth and ends with 255.
                   m.SetTomlLine("stealth-mbr =", "stealth-mbr = \"" + SectorFile(m, "zero.sec", Bytes(512, 0)) + "\"");
                 },
                 "Enter",
                 {"A"},
                 170,
                 "Active Stealth II virus !!!",
                 "Is active Stealth II virus! The further operation is impossible!",
                 {"! Active Stealth II virus!", "! The further operation represents danger!",
                  "# ALARM! Exit with the code of an error 170"},
                 {}},
        ExitCase{"ProgramFolderGone", false, [](const ScenarioMachine& m) { fs::remove_all(m.OnC("ZV")); }, "",
                 {"A"}, 3, "", "Runtime error 3", {}, {}},
        ExitCase{"ProgramStartedFromAMissingFolder", false,
                 [](const ScenarioMachine& m) { m.SetTomlLine("program =", "program = 'C:\\GONE\\ZV.EXE'"); }, "",
                 {"A"}, 3, "", "Runtime error 3", {}, {}},
        ExitCase{"ConfigurationNameTakenByAFolder", false,
                 [](const ScenarioMachine& m) { fs::create_directory(m.Home("VI98.CFG")); }, "", {"A"}, 5, "",
                 "Runtime error 5", {}, {}},
        ExitCase{"SectorDumpNameTakenByAFolder",
                 false,
                 [](const ScenarioMachine& m) { fs::create_directory(m.Home("BIOSMBR.SEC")); },
                 "",
                 {"A"},
                 5,
                 "",
                 "Runtime error 5",
                 {"# Log file open"},  // a run-time error passes by the exit routines
                 {}}),
    [](const auto& info) { return info.param.name; });

// Shares its name with the parameterised fixture above without a clash: GoogleTest puts the
// instantiation's prefix before the parameterised suite, as in ScenarioCodes/ScenarioExitCode, so
// the two are separate suites.
TEST(ScenarioExitCode, ShouldEndWith154WhenTheTableGoesBeforeTheNewMbrIsStored) {
  GTEST_SKIP() << "not reachable from a machine folder: the table is opened at the load and again at the MBR "
                  "review's Continue in the same run, and nothing the program does in between removes it; the "
                  "virtual DOS lists each folder once per run and a headless run reads its whole key script first, "
                  "so the host cannot take the file away at that moment either";
}

// DOS recorded an int 13h handler outside the BIOS, but the trace still
// reaches the ROM: the start-up warns and keeps a copy of the handler's
// memory, the table's guard warns again, and the pass goes on.
TEST(ScenarioInt13Warning, ShouldWarnTwiceKeepTheHandlersMemoryAndGoOn) {
  ScenarioMachine machine;
  machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"C800:0256\"");
  Bytes resident(2048);
  // Starts 3, 10, 17 and repeats after 256 bytes, with no value twice in between. A copy taken
  // from the handler's entry at 0256h, which is 598, would start at another point of the pattern
  // and fail the comparison below.
  for (size_t i = 0; i < resident.size(); ++i) resident[i] = static_cast<uint8_t>(i * 7 + 3);
  WriteBytes(machine.folder() / "umb.bin", resident);
  machine.AppendToml("[[memory]]\naddress = \"C800:0000\"\nfile = \"umb.bin\"");

  // One Enter for the warning at start-up, one for the warning of the table's guard and one for
  // the absent file table.
  const ScenarioRun run = RunScenario(machine, "Enter Enter Enter", {"A"});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_TRUE(run.AnyDumpShows("In memory to C800:0256 possible VIRUS !"));
  EXPECT_TRUE(run.AnyDumpShows("Significance of vector Int13h before loading OS was C800:0256"));
  EXPECT_TRUE(LogsInOrder(run.LogTexts(), {"# Log file open", "! In memory to C800:0256 possible VIRUS !",
                                           "! Address of the Int13h was changed!",
                                           "! Before loading DOS the vector 13h showed not in BIOS!",
                                           "# The file table is created!", "# Log file closed"}));
  // The copy starts at the beginning of the handler's segment, not at its entry, and takes 1024 of
  // the 2048 bytes laid there. The entry at offset 598 lies inside it.
  EXPECT_EQ(ReadBytes(machine.Home("MEMORY.DAT")), Slice(resident, 0, 1024));
  EXPECT_EQ(fs::file_size(machine.Home("VI98.TBL")), TableSize);
}

// A creation whose sectors cannot be read leaves no table: the sectors are
// read before the file is made, so the next run names the same failure
// instead of refusing an empty table as obsolete.
class ScenarioFailedTableCreation : public ::testing::TestWithParam<std::pair<uintmax_t, int>> {};

// Runs the same broken machine twice. Had the first run left an empty or partial VI98.TBL behind,
// the second would end with 151 for an obsolete table instead of repeating the first code.
TEST_P(ScenarioFailedTableCreation, ShouldLeaveNoTableAndNameTheFailureAgainNextRun) {
  const auto [image_size, code] = GetParam();
  ScenarioMachine machine;
  Truncate(machine.folder() / "disks" / "hdd.img", image_size);

  EXPECT_EQ(RunScenario(machine, "", {"A"}).exit_code, code);
  EXPECT_FALSE(fs::exists(machine.Home("VI98.TBL")));
  const ScenarioRun next = RunScenario(machine, "", {"A"});
  EXPECT_EQ(next.exit_code, code);
  // Only the alarm line is compared, since it carries the code.
  EXPECT_EQ(Tail(next.LogTexts(), 1), Tail(Alarm(code), 1));
}

// With 100 bytes left not even sector 0 is whole, so the MBR cannot be read and the code is 152.
// With 512 the MBR is whole but the boot record at sector 63 is gone, which gives 153.
INSTANTIATE_TEST_SUITE_P(ScenarioImageSizes, ScenarioFailedTableCreation,
                         ::testing::Values(std::pair<uintmax_t, int>{100, 152}, std::pair<uintmax_t, int>{512, 153}));

// Building the file table starts by making the file anew; a missing mask
// list is found only after that.
// A missing mask list ends the run with 156 before the file table is made
// anew, so a table the user had is never emptied for nothing.
TEST(ScenarioMaskListMissing, ShouldMakeNoFileTableAtTheFirstRun) {
  ScenarioMachine machine;
  fs::remove(machine.Home("FILES.DAT"));

  EXPECT_EQ(FirstRun(machine), 156);
  EXPECT_FALSE(fs::exists(machine.Home("VI98F.TBL")));
}

// The counterpart with a table already there: the run fails in the same way, and the table must
// keep its contents byte for byte.
TEST(ScenarioMaskListMissing, ShouldKeepTheFileTableWhenTheUpdateFindsNoMasks) {
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  const std::vector<uint8_t> before = ReadBytes(machine.Home("VI98F.TBL"));
  ASSERT_FALSE(before.empty());
  // Without a changed file the review asks nothing, and the update that needs the mask list would
  // not start.
  GrowSampleProgram(machine);
  fs::remove(machine.Home("FILES.DAT"));

  // Esc leaves the list of changed files, and Enter accepts the update, which is the answer in
  // focus.
  EXPECT_EQ(RunScenario(machine, "Esc Enter", {"A"}).exit_code, 156);
  EXPECT_EQ(ReadBytes(machine.Home("VI98F.TBL")), before);
}

// ---------------------------------------------------------------------------
// Esc during the check of files: the answers that go on.

struct InterruptCase {
  std::string name;
  std::string keys;
  // Beginnings of lines that have to appear in this order; other lines may stand between them.
  std::vector<std::string> logged;
  // The beginning of a line that the other answer would have logged.
  std::string unlogged;
};
void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class ScenarioFileCheckInterrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(ScenarioFileCheckInterrupt, ShouldGoOnAsAnswered) {
  const InterruptCase& c = GetParam();
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  // Gives the check something to find. When it is broken off the change must not be reported, and
  // when it goes on the change must be.
  GrowSampleProgram(machine);
  const ScenarioRun run = RunScenario(machine, c.keys, {"A"});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  ASSERT_FALSE(run.dumps.empty());
  // Makes sure the case tests what it means to: an Esc that came before or after the check would
  // open no question about it.
  EXPECT_TRUE(run.dumps[0].Shows("Check Files")) << "the Esc came while the check was running";
  EXPECT_TRUE(run.AnyDumpShows("You want to interrupt check of files?"));
  EXPECT_TRUE(LogsInOrder(run.LogTexts(), c.logged));
  EXPECT_FALSE(LogsAny(run.LogTexts(), c.unlogged)) << c.unlogged;
  EXPECT_FALSE(fs::exists(machine.OnC("VI98F.TMP")));
}

// The question has three answers: Enter takes Yes, one step right is No and two steps right cancel
// the whole run, which the exit code cases cover with 20. After No the check finishes and finds
// the grown file, so the second Esc leaves its list and Right Enter declines the update.
INSTANTIATE_TEST_SUITE_P(
    ScenarioAnswers, ScenarioFileCheckInterrupt,
    ::testing::Values(
        // An interrupted check leaves no list: the files were not checked,
        // which the log says rather than "no changed files".
        InterruptCase{"Yes",
                      "wait:0 Esc Enter",
                      {"# The check of files is begin", "# The check of files is interrupted!",
                       "! FILE       :  The files are not checked"},
                      "FILE       :  There are no changed files"},
        InterruptCase{"No",
                      "wait:0 Esc Right Enter Esc Right Enter",
                      {"# The check of files is begin", "# The check of files is finished!",
                       "! CHANGES! Was changed 1 files!"},
                      "# The check of files is interrupted!"}),
    [](const auto& info) { return info.param.name; });

// The Esc that broke off the check is the last key pressed: in menu mode
// the results screen then closes without waiting for another, and the menu
// has the next key.
TEST(ScenarioFileCheckInterrupt, ShouldNotWaitForEscAgainAtTheResultsInMenuMode) {
  // Down and Enter start the pass, Esc breaks into the file check and Right Enter answers No.
  // Alt-X is meant for the menu: if the results screen waited for a key, a dump would show its
  // title.
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  const ScenarioRun run = RunScenario(machine, "Down Enter wait:0 Esc Right Enter Alt-X", {});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_FALSE(run.AnyDumpShows(" Results of check "));
  EXPECT_TRUE(LogsInOrder(run.LogTexts(), {"# The check of files is finished!", "FILE       :", "# Log file closed"}));
}

// ---------------------------------------------------------------------------
// The command line's switches, and the Setup toggles that stand for them
// from the next run on.

// A diskette whose boot sector carries a boot virus.
void InfectDiskette(const ScenarioMachine& machine) {
  // Reads the whole image, overwrites the signature's bytes inside the first sector and writes the
  // image back at the same size. The rest of the boot sector stays, so only the signature marks it
  // as infected.
  Bytes diskette = ReadBytes(machine.folder() / "disks" / "floppy.img");
  std::copy(StonedSignature.begin(), StonedSignature.end(), diskette.begin() + StonedOffset);
  WriteBytes(machine.folder() / "disks" / "floppy.img", diskette);
}

// Stealth II: even the ROM returns a made-up MBR; only the IDE ports see
// the disk.
void StealthTwo(const ScenarioMachine& machine) {
  machine.SetTomlLine("stealth-mbr =", "stealth-mbr = \"" + SectorFile(machine, "zero.sec", Bytes(512, 0)) + "\"");
}

const char* const DisketteAlarm = "@ ATTENTION! The disk in the drive A: infected - m512.Stoned.based";

struct SwitchCase {
  std::string name;
  Change change;  // made after a first run
  std::vector<std::string> words;
  // Receives the log file's bytes from before the run. With them a case can show that the file was
  // not touched at all, which a search for missing lines could not.
  std::function<void(const ScenarioMachine&, const ScenarioRun&, const Bytes& log_before)> check;
};
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class ScenarioSwitch : public ::testing::TestWithParam<SwitchCase> {};

// Each case runs without any key, so the change and the switches together must not lead to a
// question.
TEST_P(ScenarioSwitch, ShouldLeaveOutItsPartOfThePass) {
  const SwitchCase& c = GetParam();
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  c.change(machine);
  // Taken after the first run, whose lines are already in the file, and right before the run under
  // test.
  const Bytes log_before = ReadBytes(machine.Home("VI98.LOG"));
  const ScenarioRun run = RunScenario(machine, "", c.words);

  EXPECT_EQ(run.exit_code, 255) << run.err;
  c.check(machine, run, log_before);
}

// The switches are tried bare, with a slash and with a dash, in capitals and in small letters. The
// infected diskette gives the NF cases their meaning: without the switch the same diskette is
// reported, as the drive A: test shows.
INSTANTIATE_TEST_SUITE_P(
    ScenarioSwitches, ScenarioSwitch,
    ::testing::Values(
        SwitchCase{"NlTouchesNoLog", NoChange, {"A", "NL"},
                   [](const ScenarioMachine& m, const ScenarioRun&, const Bytes& log_before) {
                     EXPECT_EQ(ReadBytes(m.Home("VI98.LOG")), log_before);
                   }},
        SwitchCase{"NfLeavesTheDisketteAlone", InfectDiskette, {"A", "NF"},
                   [](const ScenarioMachine&, const ScenarioRun& run, const Bytes&) {
                     EXPECT_FALSE(LogsAny(run.LogTexts(), "@ ATTENTION!"));
                   }},
        SwitchCase{"SlashAndSmallLetter", NoChange, {"/a"},
                   [](const ScenarioMachine&, const ScenarioRun& run, const Bytes&) {
                     EXPECT_TRUE(run.dumps.empty()) << "automatic mode asks nothing here";
                     EXPECT_TRUE(LogsAny(run.LogTexts(), "FILE       :  There are no changed files"));
                   }},
        SwitchCase{"DashAndTwoSwitches", InfectDiskette, {"-A", "-nf"},
                   [](const ScenarioMachine&, const ScenarioRun& run, const Bytes&) {
                     EXPECT_FALSE(LogsAny(run.LogTexts(), "@ ATTENTION!"));
                   }}),
    [](const auto& info) { return info.param.name; });

// Without the IDE read the Stealth II test cannot run: the first pass on
// such a machine takes the made-up MBR for the real one.
TEST(ScenarioSwitch, ShouldNotSeeStealthTwoWithoutTheIdeRead) {
  ScenarioMachine machine;
  StealthTwo(machine);
  // No first run goes before this one. A table that held the real MBR would make the made-up
  // sector look like a change. The same machine without NP ends with 170.
  const ScenarioRun run = RunScenario(machine, "Enter", {"A", "NP"});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_FALSE(LogsAny(run.LogTexts(), "! Active Stealth II virus!"));
}

struct ToggleCase {
  std::string name;
  std::string keys;  // from the main menu, through Setup, to the answer No
  // One of the bytes that the first run test finds set to 1: 107 for the IDE port, 113 for drive
  // A: and 116 for the log.
  size_t offset;     // its byte in VI98.CFG
  Change change;     // made before the next, automatic, run
  std::function<void(const ScenarioMachine&, const ScenarioRun&)> next_run;
};
void PrintTo(const ToggleCase& c, std::ostream* out) { *out << c.name; }

class ScenarioSetupToggle : public ::testing::TestWithParam<ToggleCase> {};

// Works in two runs. The first changes the toggle from the menu and must rewrite the file at once.
// The second is automatic, without any switch, and must act on what the file now says.
TEST_P(ScenarioSetupToggle, ShouldRewriteItsByteAtOnceAndActFromTheNextRun) {
  const ToggleCase& c = GetParam();
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  Bytes config = ReadBytes(machine.Home("VI98.CFG"));

  EXPECT_EQ(RunScenario(machine, c.keys + " Alt-X", {}).exit_code, 255);
  // The expected file is the old one with a single byte cleared. Comparing the whole file catches
  // a rewrite that disturbs a neighbouring field.
  config[c.offset] = 0;
  EXPECT_EQ(ReadBytes(machine.Home("VI98.CFG")), config) << "one byte changed, the rest as it was";
  EXPECT_EQ(DosAttributes(machine.Home("VI98.CFG")), 0x02);

  c.change(machine);
  const ScenarioRun next = RunScenario(machine, "Enter", {"A"});
  EXPECT_EQ(next.exit_code, 255) << next.err;
  c.next_run(machine, next);
}

// Two steps down and Enter open Setup. Then one step reaches the IDE port, two steps drive A: and
// three the log, and Enter opens the question. Down Enter answers No. A new item in either menu
// shifts these counts.
INSTANTIATE_TEST_SUITE_P(
    ScenarioToggles, ScenarioSetupToggle,
    ::testing::Values(
        ToggleCase{"LogFile", "Down Down Enter Down Down Down Enter Down Enter", 116, NoChange,
                   [](const ScenarioMachine&, const ScenarioRun& run) { EXPECT_TRUE(run.log.empty()); }},
        ToggleCase{"DriveA", "Down Down Enter Down Down Enter Down Enter", 113, InfectDiskette,
                   [](const ScenarioMachine&, const ScenarioRun& run) {
                     EXPECT_FALSE(LogsAny(run.LogTexts(), "@ ATTENTION!"));
                   }},
        // A new table, made with the IDE read off, holds Stealth II's MBR.
        ToggleCase{"IdePort", "Down Down Enter Down Enter Down Enter", 107,
                   [](const ScenarioMachine& m) {
                     StealthTwo(m);
                     fs::remove(m.Home("VI98.TBL"));
                   },
                   [](const ScenarioMachine&, const ScenarioRun& run) {
                     EXPECT_FALSE(LogsAny(run.LogTexts(), "! Active Stealth II virus!"));
                   }}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The diskette in drive A:.

// The sectors a run's writes replaced, as the machine folder keeps them.
std::vector<Bytes> KeptSectors(const ScenarioMachine& m) {
  std::vector<Bytes> kept;
  std::error_code error;
  // The overload with an error code gives an empty range when the backups folder does not exist,
  // so a machine on which nothing was written yields an empty list instead of an exception. The
  // entries come in no fixed order, which matters as soon as a test expects more than one.
  for (const auto& entry : fs::directory_iterator(m.folder() / "backups", error)) {
    // The folder also holds backups.log, which is not a sector.
    if (entry.path().extension() == ".bin") kept.push_back(ReadBytes(entry.path()));
  }
  return kept;
}

class ScenarioDriveA : public ::testing::TestWithParam<std::pair<std::string, bool>> {};

// Answers the virus warning in one of two ways and compares the diskette image before and after. A
// cure may change the first 512 bytes only, must keep the sector it replaced and must leave
// nothing for the next run to report.
TEST_P(ScenarioDriveA, ShouldWarnAndCureOnlyOnOk) {
  const auto& [keys, cured] = GetParam();
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  InfectDiskette(machine);
  const Bytes infected = ReadBytes(machine.folder() / "disks" / "floppy.img");
  const ScenarioRun run = RunScenario(machine, keys, {"A"});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_TRUE(run.AnyDumpShows(" VIRUS found! "));
  EXPECT_TRUE(LogsInOrder(run.LogTexts(), {DisketteAlarm, "MBR  [BIOS]: "}));
  const Bytes after = ReadBytes(machine.folder() / "disks" / "floppy.img");
  EXPECT_EQ(Slice(after, 512, after.size()), Slice(infected, 512, infected.size())) << "only the boot sector";
  if (!cured) {
    EXPECT_EQ(after, infected);
    // Without a write not even the folder for kept sectors is made.
    EXPECT_FALSE(fs::exists(machine.folder() / "backups"));
    return;
  }
  // Exactly one sector is kept, and it is the infected boot sector as it was before the cure.
  EXPECT_EQ(KeptSectors(machine), std::vector<Bytes>{Slice(infected, 0, 512)}) << "the cure keeps the sector it replaced";
  EXPECT_NE(Slice(after, StonedOffset, StonedSignature.size()), StonedSignature);
  EXPECT_FALSE(LogsAny(RunScenario(machine, "", {"A"}).LogTexts(), "@ ATTENTION!"));
}

// Cancel has the focus, so a bare Enter leaves the diskette as it is. The cure takes a deliberate
// step left to Ok.
INSTANTIATE_TEST_SUITE_P(ScenarioAnswers, ScenarioDriveA,
                         ::testing::Values(std::pair<std::string, bool>{"Enter", false},
                                           std::pair<std::string, bool>{"Left Enter", true}),
                         [](const auto& info) { return info.param.second ? "Ok" : "CancelFocused"; });

// ---------------------------------------------------------------------------
// Create table, from the Setup menu.

struct CreateTableCase {
  std::string name;
  bool table_there;
  std::string answers;  // to "Create new ?" when asked, and Ok to the message that follows
  bool created;
  std::vector<std::string> log;  // the run's lines between open and close
};
void PrintTo(const CreateTableCase& c, std::ostream* out) { *out << c.name; }

class ScenarioCreateTable : public ::testing::TestWithParam<CreateTableCase> {};

// Two steps down and Enter open Setup, where Create table is the first item. The question must
// appear only when a table is there, and the log gets a line only when one is replaced.
TEST_P(ScenarioCreateTable, ShouldAskBeforeReplacingAndLogOnlyAReplacement) {
  const CreateTableCase& c = GetParam();
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  // Read before the table is removed, so that the new one can be compared with it even in the case
  // that starts without a table.
  const Bytes table = ReadBytes(machine.Home("VI98.TBL"));
  if (!c.table_there) fs::remove(machine.Home("VI98.TBL"));
  const ScenarioRun run = RunScenario(machine, "Down Down Enter Enter " + c.answers + " Alt-X", {});

  EXPECT_EQ(run.exit_code, 255) << run.err;
  EXPECT_EQ(run.AnyDumpShows("System table already exists!"), c.table_there);
  EXPECT_EQ(run.AnyDumpShows(" System table is successfully created! "), c.created);
  // The log is compared as a whole, so a line too many fails as surely as a missing one.
  std::vector<std::string> log = {"# Log file open"};
  log.insert(log.end(), c.log.begin(), c.log.end());
  log.insert(log.end(), {"# Log file closed", ""});
  EXPECT_EQ(run.LogTexts(), log);
  const Bytes now = ReadBytes(machine.Home("VI98.TBL"));
  ASSERT_EQ(now.size(), TableSize);
  EXPECT_EQ(DosAttributes(machine.Home("VI98.TBL")), 0x02);
  if (!c.created) {
    EXPECT_EQ(now, table);
  }
  // The images are compared as stored, still scrambled. They are equal only if the new table was
  // also scrambled with the same constant as the old one.
  EXPECT_EQ(Slice(now, TableMbrOffset, 512), Slice(table, TableMbrOffset, 512)) << "the same disk, the same image";
}

INSTANTIATE_TEST_SUITE_P(
    ScenarioCommands, ScenarioCreateTable,
    ::testing::Values(CreateTableCase{"ReplacedOnYes", true, "Enter Enter", true, {"# The new system table is created"}},
                      CreateTableCase{"KeptOnNo", true, "Right Enter", false, {}},
                      CreateTableCase{"MadeWithoutAQuestion", false, "Enter", true, {}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The five kinds of change the results review knows, after a first run, with
// the review's answers and what they leave behind.

struct Before {
  Bytes table;
  Bytes file_table;
  Bytes config;
  Bytes mbr;
};

using Effect = std::function<void(const ScenarioMachine&, const Before&, const ScenarioRun&)>;

struct ReviewCase {
  std::string name;
  Change change;
  std::string keys;  // the answers
  int code;
  std::string asked;                   // a text of a dump; empty: nothing is asked
  std::vector<std::string> logged;     // beginnings of lines, in this order
  std::vector<std::string> unlogged;   // beginnings of lines it must not log
  Effect effect;                       // nullptr: none to check
};
void PrintTo(const ReviewCase& c, std::ostream* out) { *out << c.name; }

class ScenarioReview : public ::testing::TestWithParam<ReviewCase> {};

// Takes the state after the first run, applies the change and runs the pass with the case's
// answers. The effect then compares the files and the disk with the saved state. Some effects
// start a further run, because an answer is only proved by what the next pass finds.
TEST_P(ScenarioReview, ShouldReportTheChangeAndActOnTheAnswers) {
  const ReviewCase& c = GetParam();
  ScenarioMachine machine;
  ASSERT_EQ(FirstRun(machine), 255);
  // Saved before the change, so before.mbr is the MBR that the table holds and the constant can be
  // worked out from the pair.
  const Before before{ReadBytes(machine.Home("VI98.TBL")), ReadBytes(machine.Home("VI98F.TBL")),
                      ReadBytes(machine.Home("VI98.CFG")), machine.HddSector(0)};
  c.change(machine);
  const ScenarioRun run = RunScenario(machine, c.keys, {"A"});

  EXPECT_EQ(run.exit_code, c.code) << run.err;
  if (c.asked.empty()) {
    EXPECT_TRUE(run.dumps.empty()) << run.dumps.size() << " waits";
  } else {
    EXPECT_TRUE(run.AnyDumpShows(c.asked)) << c.asked;
  }
  EXPECT_TRUE(LogsInOrder(run.LogTexts(), c.logged));
  for (const std::string& line : c.unlogged) EXPECT_FALSE(LogsAny(run.LogTexts(), line)) << line;
  // A case may give nullptr here, and calling an empty function would throw.
  if (c.effect) c.effect(machine, before, run);
}

void TableUnchanged(const ScenarioMachine& m, const Before& before, const ScenarioRun&) {
  EXPECT_EQ(ReadBytes(m.Home("VI98.TBL")), before.table);
}

// The next run still finds the MBR changed.
void TableUnchangedAndAskedAgain(const ScenarioMachine& m, const Before& before, const ScenarioRun& run) {
  TableUnchanged(m, before, run);
  // Right Enter declines to look at the details, which leaves the table alone once more.
  EXPECT_TRUE(RunScenario(m, "Right Enter", {"A"}).AnyDumpShows("Changes in MasterBootRecord are found!!!"));
}

void NewMbrStored(const ScenarioMachine& m, const Before& before, const ScenarioRun&) {
  const Bytes table = ReadBytes(m.Home("VI98.TBL"));
  ASSERT_EQ(table.size(), before.table.size());
  // The constant comes from the old MBR and the old table and is then applied to the new image.
  // The update therefore has to keep the constant, or the boot image next to it could no longer be
  // read with the same one.
  const std::optional<uint8_t> mask = ScrambleMaskOf(before.mbr, Slice(before.table, TableMbrOffset, 512));
  ASSERT_TRUE(mask);
  EXPECT_EQ(Unscramble(Slice(table, TableMbrOffset, 512), *mask), m.HddSector(0));
  for (size_t i = 0; i < table.size(); ++i) {
    // Bytes 627 to 1138 are the image that was replaced. The other 1651 bytes, the table's date
    // among them, must be as they were.
    if (i < TableMbrOffset || i >= TableMbrOffset + 512) {
      ASSERT_EQ(table[i], before.table[i]) << "byte " << i;
    }
  }
  const ScenarioRun next = RunScenario(m, "", {"A"});
  EXPECT_EQ(next.exit_code, 255);
  EXPECT_TRUE(next.dumps.empty()) << "the stored MBR is the disk's";
}

void MbrWrittenBack(const ScenarioMachine& m, const Before& before, const ScenarioRun& run) {
  const Bytes changed = m.HddSector(0);
  EXPECT_EQ(m.HddSector(0), before.mbr);
  EXPECT_TRUE(run.final.Shows("Press Reset for restarting!")) << "after a restore the program goes no further";
  // A Yes given by mistake can be taken back: the MBR the restore replaced
  // is kept, with a line on how to put it back.
  const std::vector<Bytes> kept = KeptSectors(m);
  // Stops the test before kept[0] is used. One sector is expected because the restore writes only
  // the MBR.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].size(), 512u);
  // The kept sector is the changed one that the restore overwrote, not the stored one it wrote.
  EXPECT_NE(kept[0], before.mbr);
  std::ifstream log(m.folder() / "backups" / "backups.log");
  std::string line;
  std::getline(log, line);
  // Drive 80h is the BIOS number of the first hard disk, and LBA 0 is its MBR.
  EXPECT_NE(line.find("drive 80h  LBA 0  1 sector of disks/hdd.img kept in backups/"), std::string::npos) << line;
}

void MbrNotWritten(const ScenarioMachine& m, const Before& before, const ScenarioRun& run) {
  EXPECT_NE(m.HddSector(0), before.mbr) << "the changed MBR stays on the disk";
  TableUnchanged(m, before, run);
  EXPECT_TRUE(KeptSectors(m).empty()) << "nothing written, nothing kept";
}

// Covers the analyzer, which has to tell the two parts of the MBR apart: the loader was changed
// and the partition table was not. The answers then decline the update, so the table stays as it
// was.
void AnalyzerSawOnlyTheLoader(const ScenarioMachine& m, const Before& before, const ScenarioRun& run) {
  EXPECT_TRUE(run.AnyDumpShows("Partition table was NOT changed."));
  EXPECT_TRUE(run.AnyDumpShows("The sector is standart. Update the table"));
  TableUnchanged(m, before, run);
}

// For the cases in which Continue must end the MBR review without offering an update. Their keys
// hold no answer to such a question either.
void NothingToUpdate(const ScenarioMachine& m, const Before& before, const ScenarioRun& run) {
  EXPECT_FALSE(run.AnyDumpShows("To update the table?"));
  TableUnchanged(m, before, run);
}

void DiskCountStored(const ScenarioMachine& m, const Before& before, const ScenarioRun&) {
  Bytes expected = before.config;
  // The count is a word stored low byte first, so going from 1 to 2 changes one byte. The
  // comparison with the whole file shows that the rest was kept.
  expected[ConfigDiskCountOffset] = 2;
  EXPECT_EQ(ReadBytes(m.Home("VI98.CFG")), expected);
  EXPECT_EQ(DosAttributes(m.Home("VI98.CFG")), 0x02);
  const ScenarioRun next = RunScenario(m, "", {"A"});
  EXPECT_TRUE(next.dumps.empty());
  EXPECT_FALSE(LogsAny(next.LogTexts(), "! CHANGES!"));
}

void ConfigUnchanged(const ScenarioMachine& m, const Before& before, const ScenarioRun&) {
  EXPECT_EQ(ReadBytes(m.Home("VI98.CFG")), before.config);
}

void FileTableRebuilt(const ScenarioMachine& m, const Before& before, const ScenarioRun&) {
  EXPECT_NE(ReadBytes(m.Home("VI98F.TBL")), before.file_table);
  EXPECT_EQ(DosAttributes(m.Home("VI98F.TBL")), 0x02);
  EXPECT_FALSE(fs::exists(m.OnC("VI98F.TMP")));
  // The rebuilt table is proved by the next pass: it holds the grown file's new size and
  // fingerprint, so nothing counts as changed any more.
  const ScenarioRun next = RunScenario(m, "", {"A"});
  EXPECT_TRUE(LogsAny(next.LogTexts(), "FILE       :  There are no changed files"));
}

void FileTableKept(const ScenarioMachine& m, const Before& before, const ScenarioRun&) {
  EXPECT_EQ(ReadBytes(m.Home("VI98F.TBL")), before.file_table);
  EXPECT_FALSE(fs::exists(m.OnC("VI98F.TMP")));
  // The old entry is still in the table, so the same file is reported again.
  const ScenarioRun next = RunScenario(m, "Esc Right Enter", {"A"});
  EXPECT_TRUE(LogsAny(next.LogTexts(), "! CHANGES! Was changed 1 files!"));
}

// Returns a change that hides one sector behind 512 zero bytes, for whichever key it is given. The
// key is captured by copy, since the change runs later.
Change StealthHook(const std::string& key) {
  return [key](const ScenarioMachine& m) {
    AddHook(m, key + " = \"" + SectorFile(m, "zero.sec", Bytes(512, 0)) + "\"");
  };
}

// A boot virus on the disk that shows the old, clean MBR through int 13h.
void StealthVirus(const ScenarioMachine& m) {
  // The clean sector has to be saved before the next line overwrites it; otherwise the hook would
  // show the infected MBR and there would be no stealth to find.
  const std::string clean = SectorFile(m, "clean.sec", m.HddSector(0));
  // The sector holds only the virus's signature on zeros. The disk has no partition table left, so
  // the loader and the partitions are both changed here.
  m.WriteHdd(0, With(Bytes(512, 0), StonedOffset, StonedSignature));
  AddHook(m, "stealth-mbr = \"" + clean + "\"");
}

// In the MBR review the first Enter opens the details, where the analyzer has the focus, one step
// right is Continue and two steps right is Restore. Restore asks again with No in focus, so Left
// Enter confirms it and a bare Enter takes it back. The run after a confirmed restore ends with
// 124; the refused one returns to the same choice and goes on with Continue.
INSTANTIATE_TEST_SUITE_P(
    ScenarioChanges, ScenarioReview,
    ::testing::Values(
        ReviewCase{"MbrChangedNotMapped", ChangeMbr, "Right Enter", 255, "To map explicitly?",
                   {"MBR  [BIOS]: ", "! CHANGES! Changed MBR - code of loader"}, {"@ ", "! The new MBR"},
                   TableUnchangedAndAskedAgain},
        ReviewCase{"MbrChangedContinueAndUpdate", ChangeMbr, "Enter Right Enter Enter", 255, "To update the table?",
                   {"! CHANGES! Changed MBR - code of loader", "! The new MBR is saved in the table"}, {},
                   NewMbrStored},
        ReviewCase{"MbrChangedContinueWithoutUpdate", ChangeMbr, "Enter Right Enter Right Enter", 255,
                   "To update the table?", {}, {"! The new MBR is saved in the table"}, TableUnchanged},
        ReviewCase{"MbrChangedAnalyzerThenContinue", ChangeMbr, "Enter Enter Esc Right Enter Right Enter", 255,
                   "Code of loader is changed!", {}, {}, AnalyzerSawOnlyTheLoader},
        ReviewCase{"MbrChangedRestored", ChangeMbr, "Enter Right Right Enter Left Enter Enter", 124,
                   "Restoring is conducted successfully!", {"! MBR is restored from the table"}, {}, MbrWrittenBack},
        // A boot virus seen through int 13h is no resident protector: the
        // pass goes on to the review, which names it and writes the stored
        // sector back.
        ReviewCase{"BootVirusInTheMbrRestored",
                   [](const ScenarioMachine& m) { m.WriteHdd(0, With(Bytes(512, 0), StonedOffset, StonedSignature)); },
                   "Enter Right Right Enter Left Enter Enter",
                   124,
                   "Found virus  - m512.Stoned.based",
                   {"MBR  [BIOS]:  infected - m512.Stoned.based"},
                   {"# ALARM!"},
                   MbrWrittenBack},
        ReviewCase{"MbrChangedRestoreAnsweredNo", ChangeMbr, "Enter Right Right Enter Enter Right Enter Right Enter",
                   255, "You are sure ?", {}, {"! MBR is restored", "! MBR is not restored"}, MbrNotWritten},
        ReviewCase{"MbrChangedWithANewConfiguration",
                   [](const ScenarioMachine& m) {
                     ChangeMbr(m);
                     fs::remove(m.Home("VI98.CFG"));
                   },
                   "Enter Right Enter", 255, "MASTER-BOOT sector was changed!", {}, {}, NothingToUpdate},
        ReviewCase{"StealthVirusInTheMbr",
                   StealthVirus,
                   "Enter Right Enter",
                   255,
                   "Found virus  - m512.Stoned.based",
                   {"MBR  [BIOS]:  infected - m512.Stoned.based", "MBR  [i13h]: ",
                    "MBR  [i25h]:  infected - m512.Stoned.based", "@ MBR  [BIOS]: active Stealth-algoritm !!!"},
                   {},
                   NothingToUpdate},
        ReviewCase{"SecondHardDiskStored",
                   AddSecondHardDisk,
                   "Enter",
                   255,
                   "[The amount of disks was changed!]",
                   {"! CHANGES! Changed amount HDD - was: 1 has become: 2", "! The new amount HDD is saved: 2"},
                   {},
                   DiskCountStored},
        ReviewCase{"SecondHardDiskNotStored",
                   AddSecondHardDisk,
                   "Right Enter",
                   255,
                   "Was: 1 has become: 2 дисков",
                   {"! CHANGES! Changed amount HDD - was: 1 has become: 2"},
                   {"! The new amount HDD is saved"},
                   ConfigUnchanged},
        ReviewCase{"FileChangedAndTableUpdated", GrowSampleProgram, "Esc Enter", 255,
                   "You want to update data in the table?",
                   {"! CHANGES! Was changed 1 files!", "# Table is updated..."}, {}, FileTableRebuilt},
        ReviewCase{"FileChangedAndTableKept", GrowSampleProgram, "Esc Right Enter", 255,
                   "You want to update data in the table?", {"! CHANGES! Was changed 1 files!"},
                   {"# Table is updated..."}, FileTableKept},
        ReviewCase{"StealthInTheMbr",
                   StealthHook("stealth-mbr"),
                   "",
                   255,
                   "",
                   {"MBR  [BIOS]: ", "MBR  [i13h]:  MBR non standart!", "@ MBR  [BIOS]: active Stealth-algoritm !!!"},
                   {"@ BOOT", "! CHANGES!"},
                   nullptr},
        ReviewCase{"StealthInTheBootRecord",
                   StealthHook("stealth-boot"),
                   "",
                   255,
                   "",
                   {"BOOT [i13h]:  BOOT non standart!", "@ BOOT [BIOS]: active Stealth-algoritm !!!"},
                   {"@ MBR", "! CHANGES!"},
                   nullptr},
        ReviewCase{"MemoryNotStandard",
                   [](const ScenarioMachine& m) { m.SetTomlLine("base-memory-kb =", "base-memory-kb = 639"); },
                   "",
                   255,
                   "",
                   {"! NON-STANDARD size of memory -   639 Kb", "MBR  [BIOS]: "},
                   {"! CHANGES!"},
                   nullptr}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Files changed under c/ after the first run, and the lines the review logs
// for each.

struct FileChangeCase {
  std::string name;
  std::string path;  // under C:\ .
  // Needed for a file that the list does not name yet, such as the .TXT case; a file no mask names
  // is not in the table and could not be reported.
  std::string mask;  // a line added to FILES.DAT before the first run, or empty
  Bytes before;
  std::optional<Bytes> after;  // nothing: deleted
};
void PrintTo(const FileChangeCase& c, std::ostream* out) { *out << c.name; }

class ScenarioChangedFile : public ::testing::TestWithParam<FileChangeCase> {};

// Tells which files the expected log gives a real fingerprint. The comparison is case sensitive,
// so paths have to be in capitals. The length test comes first because size() - 4 would wrap
// around on a shorter path and make compare throw.
bool Protected(const std::string& path) {
  for (const char* extension : {".COM", ".EXE", ".SYS", ".BAT"}) {
    if (path.size() > 4 && path.compare(path.size() - 4, 4, extension) == 0) return true;
  }
  return false;
}

// Works out the expected log lines from the contents before and after, instead of listing them
// with each case. The file is written before the first run, which puts it in the table, then
// changed or deleted for the second.
TEST_P(ScenarioChangedFile, ShouldLogItsLengthsAndFingerprints) {
  const FileChangeCase& c = GetParam();
  ScenarioMachine machine;
  std::string dos_path = "C:\\" + c.path;
  // The log names files the DOS way: DOS/BEEP.COM on the host is expected as C:\\DOS\\BEEP.COM.
  std::replace(dos_path.begin(), dos_path.end(), '/', '\\');
  WriteBytes(machine.OnC(c.path), c.before);
  if (!c.mask.empty()) {
    Bytes masks = ReadBytes(machine.Home("FILES.DAT"));
    // The mask goes at the end of the list as a line of its own, with a DOS line end.
    const Bytes line = TextBytes(c.mask + "\r\n");
    masks.insert(masks.end(), line.begin(), line.end());
    WriteBytes(machine.Home("FILES.DAT"), masks);
  }
  ASSERT_EQ(FirstRun(machine), 255);
  if (c.after) {
    WriteBytes(machine.OnC(c.path), *c.after);
  } else {
    fs::remove(machine.OnC(c.path));
  }
  const ScenarioRun run = RunScenario(machine, "Esc Right Enter", {"A"});
  ASSERT_EQ(run.exit_code, 255) << run.err;
  const std::vector<std::string> log = run.LogTexts();

  const std::string& name = dos_path;
  if (!c.after) {
    // A deleted file counts as one changed file, but it has no new length or fingerprint, so the
    // lines that compare them must be absent.
    EXPECT_TRUE(LogsInOrder(log, {"! CHANGES! Was changed 1 files!", "! " + name + " - file deleted from disk!"}));
    EXPECT_FALSE(LogsAny(log, "! " + name + " old length:"));
    return;
  }
  const size_t old_size = c.before.size();
  const size_t new_size = c.after->size();
  // A file of another kind is expected to be stored and reported with 0, before and after, so a
  // change in it shows only through its length.
  const uint16_t old_crc = Protected(name) ? FileFingerprint(c.before) : 0;
  const uint16_t new_crc = Protected(name) ? FileFingerprint(*c.after) : 0;
  // A change behind the fingerprinted part is expected to go unnoticed. With 3000 bytes and a
  // change at offset 2500 both the length and the fingerprint stay the same, so the log has to say
  // that nothing changed. At offset 2048 the fingerprint differs and the lines below apply.
  if (old_size == new_size && old_crc == new_crc) {
    EXPECT_TRUE(LogsAny(log, "FILE       :  There are no changed files"));
    EXPECT_FALSE(LogsAny(log, "! CHANGES!"));
    return;
  }
  std::vector<std::string> expected = {"! CHANGES! Was changed 1 files!",
                                       "! " + name + " old length: " + std::to_string(old_size) +
                                           ", new length: " + std::to_string(new_size)};
  // Only growth is given as a difference. From abc to abcdef the lengths are 3 and 6 and the line
  // ends in +3; the other way round there is no such line.
  if (new_size > old_size) expected.push_back(name + " difference: +" + std::to_string(new_size - old_size));
  // Logged even when the fingerprint is the same, as for the .TXT file, where both values are 0.
  // The extra line about a changed CRC comes only when they differ.
  expected.push_back("! " + name + " old CRC16: " + Hex4(old_crc) + ", new CRC16: " + Hex4(new_crc));
  if (old_crc != new_crc) expected.push_back("! " + name + " CHANGED CRC!");
  EXPECT_TRUE(LogsInOrder(log, expected)) << ::testing::PrintToString(expected);
  if (new_size <= old_size) {
    EXPECT_FALSE(LogsAny(log, name + " difference:"));
  }
  if (old_crc == new_crc) {
    EXPECT_FALSE(LogsAny(log, "! " + name + " CHANGED CRC!"));
  }
}

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

// Flips all eight bits, so the byte is sure to change: 0x90 becomes 0x6F. The offset must lie
// inside the contents. The argument is a copy, so the caller's bytes stay as they were.
Bytes ChangedAt(Bytes bytes, size_t offset) {
  bytes[offset] ^= 0xFF;
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    ScenarioFiles, ScenarioChangedFile,
    ::testing::Values(FileChangeCase{"Grown", "DOS/BEEP.COM", "", TextBytes("abc"), TextBytes("abcdef")},
                      FileChangeCase{"Shrunk", "DOS/BEEP.COM", "", TextBytes("abcdef"), TextBytes("abc")},
                      FileChangeCase{"SameLengthNewBytes", "DOS/BEEP.COM", "", TextBytes("abc"), TextBytes("abd")},
                      // Only the first 2049 bytes are fingerprinted.
                      FileChangeCase{"ChangedBeyondTheFingerprint", "DOS/BEEP.COM", "", Filled(3000, 0x90),
                                     ChangedAt(Filled(3000, 0x90), 2500)},
                      FileChangeCase{"ChangedInTheLastFingerprintedByte", "DOS/BEEP.COM", "", Filled(3000, 0x90),
                                     ChangedAt(Filled(3000, 0x90), 2048)},
                      FileChangeCase{"Deleted", "DOS/BEEP.COM", "", TextBytes("abc"), std::nullopt},
                      FileChangeCase{"UnprotectedGrown", "DOS/README.TXT", "C:\\DOS\\*.TXT", TextBytes("abc"),
                                     TextBytes("abcd")}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zv::scenario
