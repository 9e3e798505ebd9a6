#include "files/file_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "files/file_crc.h"
#include "files_fixture.h"
#include "run/critical_errors.h"
#include "support/full_disk.h"

namespace zv::testing {
namespace {

constexpr const char* TableDosPath = "C:\\ZV\\VI98F.TBL";

// C:\APP and C:\TOOLS with programs, a text file, and a hidden and a
// system program that no search may find.
struct Layout {
  Bytes one = Pattern(3000, 1);
  Bytes two = Pattern(700, 2);
  Bytes note = BytesOf("a note\r\n");
  Bytes tool = BytesOf("@echo off\r\n");

  void Write(const TestMachine& machine) const {
    WriteFileBytes(machine.OnC("APP/ONE.COM"), one);
    WriteFileBytes(machine.OnC("APP/TWO.EXE"), two);
    WriteFileBytes(machine.OnC("APP/NOTE.TXT"), note);
    WriteFileBytes(machine.OnC("APP/HIDDEN.COM"), one);
    WriteFileBytes(machine.OnC("APP/SYSTEM.SYS"), two);
    WriteFileBytes(machine.OnC("TOOLS/MAKE.BAT"), tool);
  }
  void HideTheTwo(FilesRun& files) const {
    files.SetAttributes("C:\\APP\\HIDDEN.COM", lowlevel::AttrHidden | lowlevel::AttrArchive);
    files.SetAttributes("C:\\APP\\SYSTEM.SYS", lowlevel::AttrSystem);
  }
  TableRow Row(const std::string& path, const Bytes& bytes, bool counted = true) const {
    return {path, static_cast<int32_t>(bytes.size()), counted ? ReferenceCrc(bytes) : uint16_t{0}};
  }
};

void WriteMasks(const TestMachine& machine, std::string_view text) {
  WriteFileBytes(machine.Home("FILES.DAT"), BytesOf(text));
}

TEST(BuildFileTable, ShouldRecordEveryNormalFileTheMasksFindInSearchOrder) {
  TestMachine machine;
  Layout layout;
  layout.Write(machine);
  WriteMasks(machine, "C:\\APP\\*.*\r\nC:\\TOOLS\\*.BAT\r\n");
  FilesRun files(machine);
  layout.HideTheTwo(files);

  std::vector<std::string> shown;
  files::BuildFileTable(files.program(), [&](files::FilesPart&, const std::string& path, uint16_t) { shown.push_back(path); });

  const std::vector<TableRow> expected = {
      layout.Row("C:\\APP\\NOTE.TXT", layout.note, false),
      layout.Row("C:\\APP\\ONE.COM", layout.one),
      layout.Row("C:\\APP\\TWO.EXE", layout.two),
      layout.Row("C:\\TOOLS\\MAKE.BAT", layout.tool),
  };
  EXPECT_EQ(ReadTableFile(machine.Home("VI98F.TBL")), expected);
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98F.TBL")).size(), 4u * files::FileTableRecordSize);
  EXPECT_EQ(shown, (std::vector<std::string>{"C:\\APP\\NOTE.TXT", "C:\\APP\\ONE.COM", "C:\\APP\\TWO.EXE",
                                             "C:\\TOOLS\\MAKE.BAT"}));
  EXPECT_EQ(files.Attributes(TableDosPath), lowlevel::AttrHidden);
  // The fingerprints left the files' own attributes alone.
  EXPECT_EQ(files.Attributes("C:\\APP\\HIDDEN.COM"), lowlevel::AttrHidden | lowlevel::AttrArchive);
}

TEST(BuildFileTable, ShouldSkipOrConfineTheOddLinesOfAMaskList) {
  TestMachine machine;
  Layout layout;
  layout.Write(machine);
  machine.SetTomlLine("current-directory =", "current-directory = 'C:\\APP'");
  const std::string text =
      "\r\n"                                      // empty
      + std::string(255, 'X') + "C:\\TOOLS\\*.BAT\r\n"  // the part past 255 is skipped, not a line
      + "C:\\" + std::string(297, 'A') + "\r\n"  // a 300-character mask: nothing there
      + "C:\\..\\..\\APP\\ONE.COM\n"              // cannot climb out of the drive; LF alone ends a line
      + "*.EXE\r"                                 // the current directory; CR alone ends a line
      + "C:/TOOLS/MAKE.BAT\r\n"                   // forward slashes
      + std::string("C:\\APP\\TWO.EXE\0C:\\X\\", 20) + "\r\n"  // DOS reads a name to its NUL
      + "C:\\NOWHERE\\*.*\r\n"
      + "C:\\APP\\NOTE.TXT"                       // the last line, without a line end
      + "\x1A" "C:\\APP\\ONE.COM\r\n";           // after Ctrl-Z nothing counts
  WriteMasks(machine, text);
  FilesRun files(machine);

  files::BuildFileTable(files.program());

  const std::vector<TableRow> expected = {
      layout.Row("C:\\..\\..\\APP\\ONE.COM", layout.one),
      layout.Row("C:\\APP\\TWO.EXE", layout.two),
      layout.Row("C:\\TOOLS\\MAKE.BAT", layout.tool),
      layout.Row("C:\\APP\\TWO.EXE", layout.two),
      layout.Row("C:\\APP\\NOTE.TXT", layout.note, false),
  };
  EXPECT_EQ(ReadTableFile(machine.Home("VI98F.TBL")), expected);
}

TEST(SearchedDirectory, ShouldCompleteAMaskFromTheCurrentDriveAndDirectory) {
  TestMachine machine;
  WriteFileBytes(machine.OnC("APP/SUB/X.COM"), BytesOf("x"));
  machine.SetTomlLine("current-directory =", "current-directory = 'C:\\APP'");
  FilesRun files(machine);
  Platform& pc = files.program().platform;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\DOS\\*.EXE", "C:\\DOS\\"},
      {"C:\\*.COM", "C:\\"},
      {"*.COM", "C:\\APP\\"},
      {"C:*.COM", "C:\\APP\\"},
      {"SUB\\*.COM", "C:\\APP\\SUB\\"},
      {"\\DOS\\*.EXE", "C:\\DOS\\"},
      {"C:/DOS/*.EXE", "C:\\DOS\\"},
      {"Q:*.COM", "Q:"},  // a drive DOS does not have: nothing to complete
  };
  for (const auto& [mask, directory] : cases) EXPECT_EQ(files::SearchedDirectory(pc, mask), directory) << mask;
}

TEST(BuildFileTable, ShouldEndWith156WithoutAMaskListAndKeepTheTableThatIsThere) {
  TestMachine machine;
  std::filesystem::remove(machine.Home("FILES.DAT"));
  WriteTableFile(machine.Home("VI98F.TBL"), {{"C:\\APP\\ONE.COM", 3000, 0x1234}});
  const Bytes before = ReadFileBytes(machine.Home("VI98F.TBL"));
  FilesRun files(machine);
  int code = -1;
  try {
    files::BuildFileTable(files.program());
  } catch (const ProgramEnd& end) {
    code = end.code();
  }
  EXPECT_EQ(code, run::NoMaskListError);
  EXPECT_EQ(ReadFileBytes(machine.Home("VI98F.TBL")), before);
}

// A build cut off half-way must leave the old table whole, never a shorter
// one that later passes take for the whole: once by a signal or a kill
// (the run stops where it is), once by a disk that fills up (a file size
// limit of a few records stands in for it, so the write of a record
// fails). The next build then puts a whole table in place.
TEST(BuildFileTable, ShouldLeaveTheOldTableWholeWhenTheBuildIsCutOff) {
  TestMachine machine;
  Layout layout;
  layout.Write(machine);
  WriteMasks(machine, "C:\\APP\\*.*\r\nC:\\TOOLS\\*.BAT\r\n");
  const std::vector<TableRow> old_rows = {{"C:\\APP\\ONE.COM", 3000, 0x1234}};
  WriteTableFile(machine.Home("VI98F.TBL"), old_rows);
  const Bytes old_table = ReadFileBytes(machine.Home("VI98F.TBL"));

  {
    FilesRun files(machine);
    int built = 0;
    EXPECT_THROW(files::BuildFileTable(files.program(),
                                       [&](files::FilesPart&, const std::string&, uint16_t) {
                                         if (++built == 2) throw MachineHalt(MachineHalt::Reason::Interrupted);
                                       }),
                 MachineHalt);
    EXPECT_EQ(ReadFileBytes(machine.Home("VI98F.TBL")), old_table) << "interrupted";
  }

  const auto build_on_a_full_disk = [&] {
    WriteOnAFullDisk<lowlevel::RunTimeError>(
        3 * files::FileTableRecordSize,
        [&] {
          FilesRun files(machine);
          files::BuildFileTable(files.program());
        },
        [&](const lowlevel::RunTimeError& error) {
          const bool kept = ReadFileBytes(machine.Home("VI98F.TBL")) == old_table;
          const bool cleared = !std::filesystem::exists(machine.Home("VI98F.NEW"));
          return FullDiskVerdict{kept && cleared, "run-time error " + std::to_string(error.code()) + ", old table " +
                                                      (kept ? "kept" : "LOST") + ", part-built one " +
                                                      (cleared ? "removed" : "LEFT")};
        });
  };
  EXPECT_EXIT(build_on_a_full_disk(), ::testing::ExitedWithCode(FullDiskSound),
              "old table kept, part-built one removed");

  FilesRun files(machine);
  files::BuildFileTable(files.program());
  EXPECT_EQ(ReadTableFile(machine.Home("VI98F.TBL")).size(), 6u) << "the five files of C:\\APP and the batch file";
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98F.NEW")));
  EXPECT_EQ(files.Attributes(TableDosPath), lowlevel::AttrHidden);
}

TEST(FileTableRecord, ShouldReadADamagedRecordWithinItsPathField) {
  files::FileTableRecord record{};
  record.fill(0x41);
  record[files::TablePathOffset] = 0xFF;  // more than the field holds
  run::Scramble(record);
  const files::FileTableEntry entry = files::DecodeFileTableRecord(record);
  EXPECT_EQ(entry.Path, std::string(79, 'A'));
  EXPECT_EQ(entry.Size, 0x41414141);
  EXPECT_EQ(entry.Crc, 0x4141);
}

TEST(FileTableRecord, ShouldStoreAtMost79CharactersOfAPath) {
  const files::FileTableRecord record = files::EncodeFileTableRecord({std::string(90, 'B'), -2, 0xBEEF});
  const files::FileTableEntry entry = files::DecodeFileTableRecord(record);
  EXPECT_EQ(entry.Path, std::string(79, 'B'));
  EXPECT_EQ(entry.Size, -2);
  EXPECT_EQ(entry.Crc, 0xBEEF);
}

}  // namespace
}  // namespace zv::testing
