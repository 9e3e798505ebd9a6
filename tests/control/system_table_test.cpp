#include "control/system_table.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "lowlevel/dos_runtime.h"
#include "lowlevel/int13_trace.h"
#include "platform/toolkit/text_strings.h"
#include "recognition/virus_base.h"
#include "run/log_file.h"
#include "run/scrambler.h"
#include "support/full_disk.h"
#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* TableDosPath = "C:\\ZV\\VI98.TBL";
constexpr FarAddress RomEntry{0xF000, 0xEC59};
constexpr FarAddress HookAddress{0x9F00, 0x0100};
constexpr uint16_t EscKey = 0x011B;
// A first pass also finds no file table and asks whether to make one.
constexpr const char* FirstPassKeys = "Enter";

uint16_t WordAt(const Bytes& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }
uint32_t LongAt(const Bytes& bytes, size_t at) {
  return uint32_t{WordAt(bytes, at)} | (uint32_t{WordAt(bytes, at + 2)} << 16);
}
Bytes Slice(const Bytes& bytes, size_t at, size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
}
Bytes Unscrambled(Bytes block) {
  run::Unscramble(block);
  return block;
}
Bytes Scrambled(Bytes block) {
  run::Scramble(block);
  return block;
}
Bytes Mbr(const Bytes& table) { return Slice(table, control::TableMbrImageOffset, control::TableImageSize); }
Bytes Boot(const Bytes& table) { return Slice(table, control::TableBootImageOffset, control::TableImageSize); }
Bytes Memory(const Program& program) { return Bytes(program.SystemTable.begin(), program.SystemTable.end()); }

Bytes TableFile(const TestMachine& machine) { return ReadFileBytes(machine.Home("VI98.TBL")); }
std::string LogText(const TestMachine& machine) {
  const Bytes log = ReadFileBytes(machine.Home("VI98.LOG"));
  return std::string(log.begin(), log.end());
}

// The screen cells from (row, column) as code-page bytes.
std::string Cells(TestRun& run, int row, int column, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) text += static_cast<char>(run.Char(row, c));
  return text;
}

// A run prepared the way start-up leaves the program for a control pass on
// a machine whose configuration is in place.
class TableRun {
 public:
  explicit TableRun(const TestMachine& machine, std::string_view keys = "") : run_(machine, keys) {
    run_.kit().Initialize();
    PrepareLikeStartUp(run_);
    program().Int13BeforeOs = RomEntry;
    program().StartDate = {1999, 12, 7, 2};
    program().LogOff = true;
  }
  TestRun& run() { return run_; }
  Program& program() { return run_.program(); }

  // With the log open, as a run with logging on has it.
  void OpenLog() {
    program().LogOff = false;
    run::OpenLog(program());
  }
  uint16_t Attributes() {
    uint16_t attributes = 0;
    EXPECT_EQ(lowlevel::GetFileAttributes(run_.pc(), TableDosPath, attributes), 0);
    return attributes;
  }
  void SetAttributes(uint16_t attributes) {
    ASSERT_EQ(lowlevel::SetFileAttributes(run_.pc(), TableDosPath, attributes), 0);
  }

 private:
  TestRun run_;
};

// A table made by the program on this machine, as the file holds it.
Bytes MakeTable(const TestMachine& machine) {
  TableRun table(machine);
  control::CreateSystemTable(table.program());
  return TableFile(machine);
}

// The disk's MBR with a record of the virus base at its offset.
Bytes InfectedMbr(const TestMachine& machine, const recognition::SignatureRecord& record) {
  Bytes sector = machine.ReadHddSector(0);
  std::copy(record.Signature.begin(), record.Signature.end(), sector.begin() + record.Offset);
  return sector;
}

void SetClockStart(const TestMachine& machine) {
  machine.SetTomlLine("start =", "start = \"1999-12-07T10:00:00\"");
}

void AddInt13Hook(const TestMachine& machine, std::string_view trap) {
  machine.AppendToml("[[int13-hook]]\naddress = \"9F00:0100\"\ntrap = \"" + std::string(trap) + "\"\n");
}

TEST(LoadSystemTable, ShouldCreateAHiddenTableOfTheDiskOnTheFirstRun) {
  TestMachine machine;
  SetClockStart(machine);

  ASSERT_EQ(RunWholeProgram(machine, "A", FirstPassKeys).exit_code, 255);

  const Bytes file = TableFile(machine);
  ASSERT_EQ(file.size(), control::SystemTableSize);
  // The header: a length-prefixed text that starts with ESC and a blank,
  // zeros after it.
  EXPECT_EQ(file[0], 27);
  EXPECT_EQ(file[1], 0x1B);
  EXPECT_EQ(file[2], 0x20);
  EXPECT_EQ(std::string(file.begin() + 1, file.begin() + 28), control::TableHeaderText);
  EXPECT_TRUE(std::all_of(file.begin() + 28, file.begin() + 101, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(WordAt(file, 101), 5428);
  {
    TestRun run(machine);
    EXPECT_EQ(LongAt(file, 103), lowlevel::SumBiosRom(run.program()));
    uint16_t attributes = 0;
    EXPECT_EQ(lowlevel::GetFileAttributes(run.pc(), TableDosPath, attributes), 0);
    EXPECT_EQ(attributes, lowlevel::AttrHidden);
  }
  EXPECT_EQ(WordAt(file, 107), 1999);
  EXPECT_EQ(WordAt(file, 109), 12);
  EXPECT_EQ(WordAt(file, 111), 7);
  EXPECT_EQ(WordAt(file, 113), 2) << "7 December 1999 was a Tuesday";

  // Both images scrambled in the file.
  EXPECT_NE(Mbr(file), machine.ReadHddSector(0));
  EXPECT_EQ(Unscrambled(Mbr(file)), machine.ReadHddSector(0));
  EXPECT_NE(Boot(file), machine.ReadHddSector(63));
  EXPECT_EQ(Unscrambled(Boot(file)), machine.ReadHddSector(63));

  // The fillers: plain values 0-254, two different blocks.
  const Bytes filler1 = Slice(file, control::TableFiller1Offset, control::TableFillerSize);
  const Bytes filler2 = Slice(file, control::TableFiller2Offset, control::TableFillerSize);
  for (const Bytes& filler : {filler1, filler2}) {
    EXPECT_TRUE(std::none_of(filler.begin(), filler.end(), [](uint8_t b) { return b == 255; }));
    EXPECT_GT(std::set<uint8_t>(filler.begin(), filler.end()).size(), 100u);
  }
  EXPECT_NE(filler1, filler2);
}

TEST(LoadSystemTable, ShouldHoldTheMbrImageInClearAfterALoad) {
  TestMachine machine;
  const Bytes file = MakeTable(machine);
  TableRun table(machine);
  table.SetAttributes(lowlevel::AttrHidden);

  control::LoadSystemTable(table.program());

  const Bytes memory = Memory(table.program());
  EXPECT_EQ(Mbr(memory), machine.ReadHddSector(0));
  // Nothing reads the boot record's image after a load: it stays as read.
  EXPECT_EQ(Boot(memory), Boot(file));
  EXPECT_EQ(Slice(memory, 0, control::TableMbrImageOffset), Slice(file, 0, control::TableMbrImageOffset));
  EXPECT_EQ(TableFile(machine), file);
  EXPECT_EQ(table.Attributes(), lowlevel::AttrHidden);
  // The step's line, its mark green between the brackets.
  EXPECT_EQ(Cells(table.run(), 1, 1, 35), " Load and check table           [\xFB]");
  EXPECT_EQ(table.run().Attr(1, 34), 0x1A);
}

TEST(LoadSystemTable, ShouldTakeWhatTheFileHoldsWithoutCheckingIt) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
    uint16_t attributes;
  };
  const std::vector<Case> cases = {
      {"a longer file", [](Bytes& f) { f.resize(2200, 0x5C); }, lowlevel::AttrHidden},
      {"an edited header", [](Bytes& f) { std::fill(f.begin(), f.begin() + 101, 'x'); }, lowlevel::AttrHidden},
      {"another stamp and date", [](Bytes& f) { std::fill(f.begin() + 101, f.begin() + 115, 0xEE); },
       lowlevel::AttrHidden},
      {"a read-only table", [](Bytes&) {}, lowlevel::AttrReadOnly},
      {"a read-only, hidden system table", [](Bytes&) {},
       lowlevel::AttrReadOnly | lowlevel::AttrHidden | lowlevel::AttrSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    Bytes file = MakeTable(machine);
    // 255 is never drawn: a new table would not have it.
    file[control::TableFiller1Offset] = 255;
    c.edit(file);
    WriteFileBytes(machine.Home("VI98.TBL"), file);
    TableRun table(machine);
    table.SetAttributes(c.attributes);

    ASSERT_EQ(OutcomeOf([&] { control::LoadSystemTable(table.program()); }), -1);

    Bytes expected = Slice(file, 0, control::SystemTableSize);
    run::Unscramble(std::span(expected).subspan(control::TableMbrImageOffset, control::TableImageSize));
    EXPECT_EQ(Memory(table.program()), expected);
    EXPECT_EQ(TableFile(machine), file);
    EXPECT_EQ(table.Attributes(), lowlevel::AttrHidden);
  }
}

TEST(LoadSystemTable, ShouldStopWith151OnAFileShorterThanOneRecord) {
  for (size_t size : {size_t{0}, size_t{1000}, size_t{2162}}) {
    SCOPED_TRACE(size);
    TestMachine machine;
    Bytes file = MakeTable(machine);
    file.resize(size);
    WriteFileBytes(machine.Home("VI98.TBL"), file);
    TableRun table(machine);
    table.SetAttributes(lowlevel::AttrHidden);

    EXPECT_EQ(OutcomeOf([&] { control::LoadSystemTable(table.program()); }), 151);
    EXPECT_EQ(TableFile(machine), file);
    // Left visible for the user to delete, as the message asks.
    EXPECT_EQ(table.Attributes() & lowlevel::AttrHidden, 0);
  }
}

TEST(LoadSystemTable, ShouldLogTheAlarmWhenAControlPassFindsAnObsoleteTable) {
  TestMachine machine;
  ASSERT_EQ(RunWholeProgram(machine, "A", FirstPassKeys).exit_code, 255);
  Bytes file = TableFile(machine);
  file.resize(2162);
  WriteFileBytes(machine.Home("VI98.TBL"), file);

  const RunResult result = RunWholeProgram(machine, "A");

  EXPECT_EQ(result.exit_code, 151);
  EXPECT_NE(result.screen.find("Error - 151"), std::string::npos) << result.screen;
  EXPECT_NE(result.screen.find("The table is obsolete. Delete the file vi98.tbl !!!"), std::string::npos);
  EXPECT_NE(LogText(machine).find("# ALARM! Exit with the code of an error 151"), std::string::npos);
}

TEST(LoadSystemTable, ShouldRefuseToGoOnWhileInt13ShowsAKnownSectorInTheMbr) {
  struct Case {
    const char* name;
    size_t record;    // index into the virus base
    bool on_disk;     // written into the disk, or only shown by a resident hook
  };
  for (const Case& c : {Case{"the protector on the disk", 6, true},
                        Case{"the protector, seen only through int 13h", 6, false}}) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    const recognition::SignatureRecord& record = recognition::VirusBase[c.record];
    const Bytes infected = InfectedMbr(machine, record);
    if (c.on_disk) {
      machine.WriteHddSector(0, infected);
    } else {
      WriteFileBytes(machine.folder() / "shown.sec", infected);
      machine.AppendToml("[[int13-hook]]\naddress = \"9F00:0100\"\nstealth-mbr = \"shown.sec\"\n");
    }

    const RunResult waiting = RunWholeProgram(machine, "A");
    EXPECT_EQ(waiting.exit_code, 124);
    EXPECT_NE(waiting.screen.find("Installed protect " + std::string(record.Name)), std::string::npos)
        << waiting.screen;
    EXPECT_NE(waiting.screen.find("The further operation is impossible!"), std::string::npos);
    EXPECT_NE(waiting.screen.find(" Warning! "), std::string::npos);
    // The guard comes before the step and before the table is touched.
    {
      TableRun table(machine);
      ASSERT_EQ(OutcomeOf([&] { control::LoadSystemTable(table.program()); }), 124);
      EXPECT_EQ(table.run().Text().find("Load and check table"), std::string::npos) << table.run().Text();
    }
    EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.TBL")));

    const RunResult ended = RunWholeProgram(machine, "A", "Enter");
    EXPECT_EQ(ended.exit_code, 155);
    EXPECT_NE(ended.screen.find("Installed VirusHalt ... It is recommended to delete it!"), std::string::npos)
        << ended.screen;
    EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.TBL")));
  }
}

// Only the resident protector stops the pass: a boot virus in the MBR is
// for the review to name and restore over, so the table is made as usual.
TEST(LoadSystemTable, ShouldGoOnPastABootVirusInTheMbr) {
  TestMachine machine;
  machine.WriteHddSector(0, InfectedMbr(machine, recognition::VirusBase[18]));
  TableRun table(machine);
  control::LoadSystemTable(table.program());
  EXPECT_TRUE(std::filesystem::exists(machine.Home("VI98.TBL")));
  EXPECT_EQ(table.run().Text().find("Installed protect"), std::string::npos) << table.run().Text();
}

TEST(LoadSystemTable, ShouldWarnOfInt13OutsideTheBiosBeforeTheFirstTable) {
  TestMachine machine;
  AddInt13Hook(machine, "follow");
  TableRun table(machine);
  table.program().ConfigCreated = true;
  table.program().Int13BeforeOs = HookAddress;

  ASSERT_EQ(OutcomeOf([&] { control::LoadSystemTable(table.program()); }), 124) << "waits for a key";

  TestRun& run = table.run();
  EXPECT_EQ(run.Attr(5, 5), 0x4E) << "frame";
  EXPECT_EQ(run.Attr(17, 75), 0x4E) << "frame";
  const int header = static_cast<int>(Cells(run, 5, 1, 80).find(" Warning! ")) + 1;
  ASSERT_GT(header, 5);
  EXPECT_EQ(run.Attr(5, header + 1), 0x4B);
  EXPECT_EQ(run.Attr(18, 7), toolkit::ShadowAttribute);
  EXPECT_EQ(run.Attr(6, 76), toolkit::ShadowAttribute);

  struct Line {
    int row;
    std::string text;
    uint8_t attribute;
  };
  const std::vector<Line> lines = {
      {6, "", 0x4F},
      {7, "Before loading OS vector 13h showed not in BIOS!", 0x4E},
      {8, "If you do not use the non-standard loader,", 0x4E},
      {9, "it is very similar availability of a loading virus!", 0x4E},
      {10, "", 0x4F},
      {11, "Press ESC", 0x4F},
      {12, "", 0x4F},
      {13, "Significance of vector Int13h before loading OS was 9F00:0100", 0x4E},
      {14, "", 0x4F},
      {15, "It is recommended to start an antivirus - scaner!", 0xCF},
      {16, "", 0x4F},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.row);
    EXPECT_EQ(Cells(run, line.row, 6, 69), toolkit::PadRight(toolkit::Center(line.text, 68), 69));
    if (!line.text.empty()) {
      const int first = 6 + (68 - static_cast<int>(line.text.size())) / 2;
      EXPECT_EQ(run.Attr(line.row, first), line.attribute);
    }
  }
  EXPECT_EQ(Cells(run, 24, 1, 80), toolkit::PadRight(" Esc - exit", 80));
  EXPECT_EQ(run.Attr(24, 1), 0x1F);
  EXPECT_EQ(run.Attr(24, 80), 0x1F);
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.TBL"))) << "no table before the key";
}

TEST(LoadSystemTable, ShouldGoOnAfterTheWarningWhenAFreshTraceReachesTheBios) {
  TestMachine machine;
  AddInt13Hook(machine, "follow");
  TableRun table(machine, "Esc");
  table.OpenLog();
  Program& program = table.program();
  program.ConfigCreated = true;
  program.Int13BeforeOs = HookAddress;

  ASSERT_EQ(OutcomeOf([&] { control::LoadSystemTable(program); }), -1);
  table.run().WriteDosBuffers();  // the log is still open

  EXPECT_EQ(program.LastKey, EscKey);
  EXPECT_EQ(program.Int13BeforeOs, RomEntry) << "the fresh trace's find";
  EXPECT_NE(LogText(machine).find("! Before loading DOS the vector 13h showed not in BIOS!"), std::string::npos);
  EXPECT_EQ(TableFile(machine).size(), control::SystemTableSize);
  // The window is gone and the step marked where its caption ended.
  EXPECT_EQ(table.run().Text().find("Before loading OS"), std::string::npos);
  EXPECT_EQ(Cells(table.run(), 1, 1, 35), " Load and check table           [\xFB]");
  EXPECT_EQ(table.run().Attr(1, 34), 0x1A);
}

// DOS recorded the hook at 9F00:0100 on the vector before it loaded, and
// no configuration is there yet. A hook that passes the trap flag on lets
// the configuration's trace find the ROM (so it is written, and start-up
// warns that int 13h moved away from that entry), and the guard's trace
// find it again; one that clears the trap flag hides the ROM from both, so
// no configuration is written, the log stays off and the guard ends the run.
TEST(LoadSystemTable, ShouldEndWith25OnlyWhenTheFreshTraceMissesTheBiosToo) {
  struct Case {
    const char* trap;
    std::string startup_keys;  // for start-up's own warning, when it gives one
    int exit_code;
  };
  for (const Case& c : {Case{"follow", "Enter ", 255}, Case{"clear", "", 25}}) {
    SCOPED_TRACE(c.trap);
    TestMachine machine;
    machine.SetTomlLine("recorded-int13 =", "recorded-int13 = \"9F00:0100\"");
    AddInt13Hook(machine, c.trap);

    const RunResult waiting = RunWholeProgram(machine, "A", c.startup_keys);
    EXPECT_EQ(waiting.exit_code, 124);
    EXPECT_NE(waiting.screen.find("Significance of vector Int13h before loading OS was 9F00:0100"),
              std::string::npos)
        << waiting.screen;

    std::filesystem::remove(machine.Home("VI98.CFG"));
    std::filesystem::remove(machine.Home("VI98.LOG"));
    EXPECT_EQ(RunWholeProgram(machine, "A", c.startup_keys + "Esc " + FirstPassKeys).exit_code, c.exit_code);
    const bool goes_on = c.exit_code == 255;
    EXPECT_EQ(std::filesystem::exists(machine.Home("VI98.CFG")), goes_on);
    EXPECT_EQ(std::filesystem::exists(machine.Home("VI98.TBL")), goes_on);
    if (goes_on) {
      EXPECT_NE(LogText(machine).find("! Before loading DOS the vector 13h showed not in BIOS!"), std::string::npos);
    } else {
      EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.LOG")));
    }
  }
}

TEST(LoadSystemTable, ShouldNotWarnUnlessTheConfigurationIsNewAndTheTableMissing) {
  struct Case {
    const char* name;
    bool config_created;
    FarAddress recorded;
    bool table_there;
  };
  const std::vector<Case> cases = {
      {"an old configuration", false, HookAddress, false},
      {"DOS's record in the BIOS", true, FarAddress{0xF000, 0x1234}, false},
      {"a table there", true, HookAddress, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    AddInt13Hook(machine, "clear");
    if (c.table_there) MakeTable(machine);
    TableRun table(machine);
    table.program().ConfigCreated = c.config_created;
    table.program().Int13BeforeOs = c.recorded;

    EXPECT_EQ(OutcomeOf([&] { control::LoadSystemTable(table.program()); }), -1) << "no key is waited for";
    EXPECT_EQ(table.program().Int13BeforeOs, c.recorded) << "no fresh trace";
    EXPECT_EQ(TableFile(machine).size(), control::SystemTableSize);
  }
}

TEST(CreateSystemTable, ShouldStopWith152WhenTheBiosEntryCannotReadTheMbr) {
  struct Case {
    const char* name;
    const char* key;
    const char* line;
  };
  // DOS's record lies in the BIOS segment, so the configuration keeps it as
  // the disk entry, but the ROM's disk service is elsewhere; or the first
  // hard disk is gone.
  for (const Case& c : {Case{"entry beside the disk service", "recorded-int13 =", "recorded-int13 = \"F000:1234\""},
                        Case{"no first hard disk", "drive = 0x80", "drive = 0x81"}}) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    machine.SetTomlLine(c.key, c.line);

    const RunResult result = RunWholeProgram(machine, "A");
    EXPECT_EQ(result.exit_code, 152);
    EXPECT_NE(result.screen.find("It is impossible to read MBR through BIOS..."), std::string::npos) << result.screen;
    // The sectors are read before the file is made: no empty table is left
    // to be turned down as obsolete next time, which would hide the cause.
    EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.TBL")));
    EXPECT_EQ(RunWholeProgram(machine, "A").exit_code, 152);
  }
}

TEST(CreateSystemTable, ShouldStopWith153WhenTheBootRecordCannotBeRead) {
  TestMachine machine;
  // The disk ends just before cylinder 0, head 1, sector 1.
  std::filesystem::resize_file(machine.folder() / "disks/hdd.img", 63 * 512);

  const RunResult result = RunWholeProgram(machine, "A");

  EXPECT_EQ(result.exit_code, 153);
  EXPECT_NE(result.screen.find("It is impossible to read BOOT through BIOS..."), std::string::npos) << result.screen;
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.TBL")));
  EXPECT_EQ(RunWholeProgram(machine, "A").exit_code, 153);
}

// A disk that fills up during the write (a file size limit below the
// table's size stands in for it) must not leave a cut table behind, which
// every later run would refuse with 151.
TEST(CreateSystemTable, ShouldLeaveNoCutTableWhenTheDiskFillsUp) {
  TestMachine machine;
  const auto create_on_a_full_disk = [&] {
    WriteOnAFullDisk<lowlevel::RunTimeError>(
        1024,
        [&] {
          TableRun table(machine);
          control::LoadSystemTable(table.program());
        },
        [&](const lowlevel::RunTimeError& error) {
          const bool left = std::filesystem::exists(machine.Home("VI98.TBL"));
          return FullDiskVerdict{!left, "run-time error " + std::to_string(error.code()) + ", " +
                                            (left ? "a cut table LEFT" : "no table left")};
        });
  };
  EXPECT_EXIT(create_on_a_full_disk(), ::testing::ExitedWithCode(FullDiskSound), "no table left");

  TableRun table(machine);
  EXPECT_EQ(OutcomeOf([&] { control::LoadSystemTable(table.program()); }), -1);
  EXPECT_EQ(TableFile(machine).size(), control::SystemTableSize);
}

TEST(CreateSystemTable, ShouldStopWith150WhenTheFileCannotBeMade) {
  TestMachine machine;
  std::filesystem::create_directory(machine.Home("VI98.TBL"));
  TableRun table(machine);
  EXPECT_EQ(OutcomeOf([&] { control::LoadSystemTable(table.program()); }), 150);
  EXPECT_TRUE(std::filesystem::is_directory(machine.Home("VI98.TBL")));
}

TEST(CreateSystemTable, ShouldHoldBothImagesInClearAndFreshFillersForEachTable) {
  TestMachine machine;
  TableRun table(machine);
  Program& program = table.program();
  program.RandomSeed = 1;
  control::CreateSystemTable(program);
  const Bytes first = TableFile(machine);

  EXPECT_EQ(Mbr(Memory(program)), machine.ReadHddSector(0));
  EXPECT_EQ(Boot(Memory(program)), machine.ReadHddSector(63));
  EXPECT_EQ(program.Snapshot.MbrBios, [&] {
    SectorBuffer sector{};
    const Bytes disk = machine.ReadHddSector(0);
    std::copy(disk.begin(), disk.end(), sector.begin());
    return sector;
  }());

  control::CreateSystemTable(program);
  const Bytes second = TableFile(machine);
  EXPECT_EQ(Mbr(second), Mbr(first));
  EXPECT_EQ(Boot(second), Boot(first));
  EXPECT_NE(Slice(second, control::TableFiller1Offset, control::TableFillerSize),
            Slice(first, control::TableFiller1Offset, control::TableFillerSize));
}

TEST(RewriteTableMbr, ShouldRenewOnlyTheMbrImage) {
  TestMachine machine;
  SetClockStart(machine);
  ASSERT_EQ(RunWholeProgram(machine, "A", FirstPassKeys).exit_code, 255);
  const Bytes before = TableFile(machine);
  TableRun table(machine);
  Program& program = table.program();
  program.StartDate = {2001, 2, 3, 6};  // a later run: the table keeps its own date
  control::LoadSystemTable(program);
  const Bytes loaded = Memory(program);
  table.SetAttributes(lowlevel::AttrReadOnly | lowlevel::AttrHidden);

  for (size_t i = 0; i < program.Snapshot.MbrBios.size(); ++i) {
    program.Snapshot.MbrBios[i] = static_cast<uint8_t>(i * 3);
  }
  program.Snapshot.MbrBiosRead = true;
  const Bytes renewed(program.Snapshot.MbrBios.begin(), program.Snapshot.MbrBios.end());
  control::RewriteTableMbr(program);

  const Bytes after = TableFile(machine);
  ASSERT_EQ(after.size(), control::SystemTableSize);
  EXPECT_EQ(Slice(after, 0, control::TableMbrImageOffset), Slice(before, 0, control::TableMbrImageOffset));
  EXPECT_EQ(WordAt(after, 107), 1999);
  EXPECT_EQ(Slice(after, control::TableFiller2Offset, 1024), Slice(before, control::TableFiller2Offset, 1024))
      << "the second filler and BootImage";
  EXPECT_EQ(Mbr(after), Scrambled(renewed));
  // In memory: the new image in clear, the rest as loaded.
  EXPECT_EQ(Mbr(Memory(program)), renewed);
  Bytes expected = loaded;
  ASSERT_EQ(expected.size(), control::SystemTableSize);
  // Byte by byte: gcc 12 takes a std::copy into a vector of unknown size for
  // an overrun here and warns.
  for (size_t i = 0; i < renewed.size(); ++i) expected[control::TableMbrImageOffset + i] = renewed[i];
  EXPECT_EQ(Memory(program), expected);
  EXPECT_EQ(table.Attributes(), lowlevel::AttrHidden);
}

// A copy whose read failed in this pass is never the new reference.
TEST(RewriteTableMbr, ShouldLeaveTheTableAloneWhenThePassDidNotReadTheMbr) {
  TestMachine machine;
  TableRun table(machine);
  Program& program = table.program();
  control::CreateSystemTable(program);
  const Bytes created = TableFile(machine);

  program.Snapshot.MbrBios.fill(0);
  program.Snapshot.MbrBiosRead = false;
  control::RewriteTableMbr(program);

  EXPECT_EQ(TableFile(machine), created);
  EXPECT_EQ(Unscrambled(Mbr(TableFile(machine))), machine.ReadHddSector(0));
}

TEST(RewriteTableMbr, ShouldKeepTheBootImageScrambledAfterACreation) {
  TestMachine machine;
  TableRun table(machine);
  Program& program = table.program();
  control::CreateSystemTable(program);
  const Bytes created = TableFile(machine);

  program.Snapshot.MbrBios.fill(0x42);
  program.Snapshot.MbrBiosRead = true;
  control::RewriteTableMbr(program);

  const Bytes after = TableFile(machine);
  EXPECT_EQ(Boot(after), Boot(created));
  EXPECT_EQ(Unscrambled(Boot(after)), machine.ReadHddSector(63));
  EXPECT_EQ(Unscrambled(Mbr(after)), Bytes(512, 0x42));
  EXPECT_EQ(Boot(Memory(program)), machine.ReadHddSector(63));
}

TEST(RewriteTableMbr, ShouldStopWith154WhenTheTableIsGone) {
  TestMachine machine;
  TableRun table(machine);
  control::CreateSystemTable(table.program());
  lowlevel::DosFile file(table.run().pc());
  file.Assign(TableDosPath);
  ASSERT_EQ(file.TryErase(), 0);

  EXPECT_EQ(OutcomeOf([&] { control::RewriteTableMbr(table.program()); }), 154);
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98.TBL")));
}

}  // namespace
}  // namespace zv::testing
