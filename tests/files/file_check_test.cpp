/*
 * Runs the check of files against a stored table and compares the list of changed files, the log,
 * the screen and the table's attributes with what they should be. CheckFixture builds the table in
 * its constructor; a test then calls ChangeFiles before it makes its FilesRun, and HideOne after,
 * as that works through the run. Key scripts answer the question that Esc brings up, and
 * WatchDialogs takes a picture of the screen while it is open. The tests without the fixture cover
 * a missing, a cut-off and a newly built table.
 */
#include "files/file_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "files/changed_files.h"
#include "files/file_table.h"
#include "files_fixture.h"
#include "platform/toolkit/text_strings.h"
#include "run/critical_errors.h"

namespace zv::testing {
namespace {

// The file the tests reach on the host as machine.Home("VI98F.TBL"), by its DOS name.
constexpr const char* TableDosPath = "C:\\ZV\\VI98F.TBL";
// Scan code 01h in the high byte and the character 1Bh in the low one, as the BIOS returns keys.
constexpr uint16_t EscKey = 0x011B;

// One record of the changed-file list, read at its offsets.
struct ListRow {
  std::string path;
  int32_t old_size = 0;
  int32_t new_size = 0;
  uint16_t old_crc = 0;
  uint16_t new_crc = 0;
  uint8_t deleted = 0;
  // Lets whole lists be compared with EXPECT_EQ, order included.
  friend bool operator==(const ListRow&, const ListRow&) = default;
};

// GoogleTest prints the rows of a failed comparison through this.
std::ostream& operator<<(std::ostream& out, const ListRow& row) {
  // `std::hex` stays in force on the stream until it is undone; without `std::dec` the sizes of
  // the next row would come out in hexadecimal. The cast to int prints the flag as a number and
  // not as a character.
  return out << "{" << row.path << ", " << row.old_size << " -> " << row.new_size << ", " << std::hex << row.old_crc
             << " -> " << row.new_crc << std::dec << ", deleted " << int{row.deleted} << "}";
}

int32_t LongAt(const Bytes& b, size_t at) {
  // Low byte first: C2h, 0Bh, 0, 0 give 0BC2h = 3010. The top byte is made unsigned before the
  // shift, so that a value of 80h or more is not moved into the sign bit of an int. The caller
  // makes sure that four bytes are there.
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24);
}
uint16_t WordAt(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The rows of a list file; every byte that no field names must be 0.
std::vector<ListRow> ReadListFile(const std::filesystem::path& host) {
  const Bytes file = ReadFileBytes(host);
  // A record is 298 bytes. A remainder is reported here, and the loop then reads the whole records
  // only; an empty file gives no rows.
  EXPECT_EQ(file.size() % 298, 0u);
  std::vector<ListRow> rows;
  for (size_t at = 0; at + 298 <= file.size(); at += 298) {
    const Bytes r(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 298));
    ListRow row;
    // The path is a Pascal string: its length in byte 0, its characters from byte 1 on.
    row.path.assign(reinterpret_cast<const char*>(r.data() + 1), r[0]);
    row.old_size = LongAt(r, 259);
    row.new_size = LongAt(r, 263);
    row.old_crc = WordAt(r, 271);
    row.new_crc = WordAt(r, 273);
    row.deleted = r[297];
    // Starts right behind the path's last character: for C:\APP\GONE.COM, 15 characters long, at
    // byte 16. Remains of a longer path from an earlier record would be found this way.
    for (size_t i = 1 + r[0]; i < 298; ++i) {
      const bool named = (i >= 259 && i < 267) || (i >= 271 && i < 275) || i == 297;
      if (!named) {
        EXPECT_EQ(r[i], 0) << row.path << " byte " << i;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// The screen's bytes, characters and attributes.
Bytes Screen(TestRun& run) {
  // Two bytes to a cell, row after row, 4000 in all. The tests below work out offsets from this
  // layout.
  Bytes bytes;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      bytes.push_back(run.Char(row, column));
      bytes.push_back(run.Attr(row, column));
    }
  }
  return bytes;
}

// C:\APP as the table was built from "C:\APP\*.*", and how each file has
// changed by the time of the check (in the order the table lists them).
class CheckFixture : public ::testing::Test {
 protected:
  CheckFixture() {
    // The masks and the files must be in place before the run that builds the table. That run ends
    // with the constructor, so each test starts with a finished table and no program running.
    WriteFileBytes(machine.Home("FILES.DAT"), BytesOf("C:\\APP\\*.*\r\n"));
    for (const auto& [name, bytes] : Before()) WriteFileBytes(App(name), bytes);
    FilesRun build(machine);
    files::BuildFileTable(build.program());
  }

  // Serves both for writing the files and, through Old, as the record of what they held after they
  // have been changed on the disk.
  static std::vector<std::pair<std::string, Bytes>> Before() {
    return {
        {"CHANGED.COM", Pattern(1000, 1)},  // same length, another first byte
        {"GONE.COM", Pattern(500, 2)},      // deleted
        {"GROWN.EXE", Pattern(3000, 3)},    // longer, the first 2049 bytes as they were
        {"HIDDEN.COM", Pattern(400, 4)},    // made hidden, nothing else
        {"NOTE.TXT", BytesOf("note")},      // not protected, one byte longer
        {"SAME.COM", Pattern(600, 5)},      // untouched
        {"TAIL.COM", Pattern(3000, 6)},     // changed past byte 2048 only
    };
  }
  std::filesystem::path App(const std::string& name) const { return machine.OnC("APP/" + name); }
  // A name that is not in the list gives no bytes, so a caller that indexes the result must use
  // one from Before.
  Bytes Old(const std::string& name) const {
    for (const auto& [n, bytes] : Before()) {
      if (n == name) return bytes;
    }
    return {};
  }

  // Changes made on the host, before the run of the check lists C:\APP.
  void ChangeFiles() {
    Bytes changed = Old("CHANGED.COM");
    // Turning over all the bits makes sure that the byte differs while the length stays the same.
    changed[0] ^= 0xFF;
    WriteFileBytes(App("CHANGED.COM"), changed);
    std::filesystem::remove(App("GONE.COM"));
    Bytes grown = Old("GROWN.EXE");
    // Ten more bytes make 3010. The part the CRC covers is unchanged, so the size alone must put
    // this file on the list.
    grown.resize(grown.size() + 10, 0x90);
    WriteFileBytes(App("GROWN.EXE"), grown);
    WriteFileBytes(App("NOTE.TXT"), BytesOf("note!"));
    Bytes tail = Old("TAIL.COM");
    // Byte 2500 lies beyond the part the CRC covers and the size stays 3000, so the check sees no
    // difference and ExpectedList leaves the file out.
    tail[2500] ^= 0xFF;
    WriteFileBytes(App("TAIL.COM"), tail);
  }
  // Holds for the run it is given: a test that makes a FilesRun and does not call this finds the
  // file not hidden.
  void HideOne(FilesRun& files) { files.SetAttributes("C:\\APP\\HIDDEN.COM", lowlevel::AttrHidden); }

  std::vector<ListRow> ExpectedList() const {
    const Bytes changed_now = [&] {
      Bytes b = Old("CHANGED.COM");
      b[0] ^= 0xFF;
      return b;
    }();
    // GONE.COM has zeros for its new size and CRC and the deleted flag set. HIDDEN.COM has equal
    // sizes and CRCs, its attribute being the only change. NOTE.TXT is not protected and has no
    // CRC, so both are 0. SAME.COM and TAIL.COM must not appear.
    return {
        {"C:\\APP\\CHANGED.COM", 1000, 1000, ReferenceCrc(Old("CHANGED.COM")), ReferenceCrc(changed_now), 0},
        {"C:\\APP\\GONE.COM", 500, 0, ReferenceCrc(Old("GONE.COM")), 0, 1},
        {"C:\\APP\\GROWN.EXE", 3000, 3010, ReferenceCrc(Old("GROWN.EXE")), ReferenceCrc(Old("GROWN.EXE")), 0},
        {"C:\\APP\\HIDDEN.COM", 400, 400, ReferenceCrc(Old("HIDDEN.COM")), ReferenceCrc(Old("HIDDEN.COM")), 0},
        {"C:\\APP\\NOTE.TXT", 4, 5, 0, 0, 0},
    };
  }

  // The list goes to DOS's current directory, which is the root of C: unless a test sets another.
  std::filesystem::path ListFile() const { return machine.OnC("VI98F.TMP"); }
  std::string Log() const { return TextOf(machine.Home("VI98.LOG")); }

  TestMachine machine;
};

// A key the user types while the check works reaches its poll: the
// script's "wait:0" makes it there at once rather than at the next wait.

// The check's own question, seen from inside: the screen as it stands
// while the dialog is open, and the dialog's frame rows.
struct SeenInDialog {
  // Gets one line for each dialog opened, so an empty vector means that nothing was asked. The
  // other fields keep the latest dialog only.
  std::vector<std::string> first_lines;
  Bytes screen;
  uint8_t frame_top = 0;
  uint8_t frame_bottom = 0;
};

void WatchDialogs(TestRun& run, SeenInDialog& seen) {
  // The picture is taken before the dialog's own lines are written; the usual procedure then
  // writes them, so the dialog goes on as normal. Both references are kept, so `run` and `seen`
  // must outlive the check.
  run.program().DialogBodyProc = [&run, &seen](ui::ScreenPart& program, const std::string& line1, const std::string& line2,
                                              const ui::DialogFrame& frame) {
    seen.first_lines.push_back(line1);
    seen.screen = Screen(run);
    seen.frame_top = frame.Top;
    seen.frame_bottom = frame.Bottom;
    ui::WriteDialogBody(program, line1, line2, frame);
  };
}

TEST_F(CheckFixture, ShouldListTheChangedTheGrownTheVanishedAndTheHiddenFilesInTableOrder) {
  ChangeFiles();
  FilesRun files(machine);
  HideOne(files);
  files.OpenLog();
  files::CheckFiles(files.program());
  files.run().WriteDosBuffers();  // the log is still open

  EXPECT_EQ(ReadListFile(ListFile()), ExpectedList());
  // The list belongs in the current directory and not next to the table.
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98F.TMP")));
  EXPECT_EQ(files.Attributes(TableDosPath), lowlevel::AttrHidden);
  EXPECT_NE(Log().find("# The check of files is begin\r\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("# The check of files is finished!\r\n"), std::string::npos) << Log();
  // The check's window is gone again.
  EXPECT_EQ(files.run().kit().windows().Count(), 0u);
}

TEST_F(CheckFixture, ShouldReadTheListBackRecordByRecord) {
  ChangeFiles();
  FilesRun files(machine);
  HideOne(files);
  files::CheckFiles(files.program());

  files::ChangedFileList list(files.program().platform);
  ASSERT_TRUE(list.Open());
  ASSERT_EQ(list.Count(), 5u);
  // Records count from 0, so this is the second one. Read also sets the place from which ReadNext
  // goes on, which is why the loop below begins with the third.
  const files::ChangedFileEntry gone = list.Read(1);
  EXPECT_EQ(gone.Path, "C:\\APP\\GONE.COM");
  EXPECT_TRUE(gone.Deleted);
  EXPECT_EQ(gone.NewSize, 0);
  std::vector<std::string> paths;
  files::ChangedFileEntry entry;
  while (list.ReadNext(entry)) paths.push_back(entry.Path);
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\APP\\GROWN.EXE", "C:\\APP\\HIDDEN.COM", "C:\\APP\\NOTE.TXT"}));
  // The list is closed before it is erased; after that, Open reports failure instead of making a
  // new file.
  list.Close();
  list.Erase();
  EXPECT_FALSE(std::filesystem::exists(ListFile()));
  EXPECT_FALSE(list.Open());
}

TEST_F(CheckFixture, ShouldLeaveAnEmptyListWhenNothingChanged) {
  FilesRun files(machine);
  files::CheckFiles(files.program());
  ASSERT_TRUE(std::filesystem::exists(ListFile()));
  // No changes still leave a list, an empty one. A check broken off by the user leaves no file at
  // all.
  EXPECT_EQ(std::filesystem::file_size(ListFile()), 0u);
}

TEST_F(CheckFixture, ShouldWriteTheListInDosCurrentDirectory) {
  // Putting a file there makes the directory exist on the host before DOS is told to start in it.
  WriteFileBytes(machine.OnC("WORK/KEEP.TXT"), BytesOf("x"));
  machine.SetTomlLine("current-directory =", "current-directory = 'C:\\WORK'");
  ChangeFiles();
  FilesRun files(machine);
  files::CheckFiles(files.program());
  EXPECT_EQ(ReadListFile(machine.OnC("WORK/VI98F.TMP")).size(), 4u);  // the hidden one is not hidden here
  EXPECT_FALSE(std::filesystem::exists(ListFile()));
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98F.TMP")));
}

TEST_F(CheckFixture, ShouldRememberAKeyOtherThanEscAndGoOn) {
  ChangeFiles();
  FilesRun files(machine, "wait:0 x");
  HideOne(files);
  SeenInDialog seen;
  WatchDialogs(files.run(), seen);
  files::CheckFiles(files.program());
  // Only the character is compared; the high byte holds the scan code.
  EXPECT_EQ(files.program().LastKey & 0xFF, 'x');
  EXPECT_TRUE(seen.first_lines.empty());
  EXPECT_EQ(ReadListFile(ListFile()), ExpectedList());
}

TEST_F(CheckFixture, ShouldAskOnEscAndStopAfterYesLeavingNoListAndTheScreenAsItWas) {
  ChangeFiles();
  // Yes has the focus when the question opens, so Enter alone confirms the break.
  FilesRun files(machine, "wait:0 Esc Enter");
  HideOne(files);
  files.OpenLog();
  TestRun& run = files.run();
  // A pattern in a colour of its own, so that a cell the check touched and did not restore stands
  // out.
  run.kit().screen().Fill(toolkit::FullScreen, '\xB0', 0x71);
  const Bytes before = Screen(run);
  const toolkit::TextWindowState text_before = run.kit().crt().Save();
  SeenInDialog seen;
  WatchDialogs(run, seen);

  files::CheckFiles(files.program());
  run.WriteDosBuffers();  // the log is still open

  EXPECT_EQ(seen.first_lines, std::vector<std::string>{"You want to interrupt check of files?"});
  EXPECT_EQ(files.program().LastKey, EscKey);
  EXPECT_FALSE(std::filesystem::exists(ListFile()));
  EXPECT_EQ(files.Attributes(TableDosPath), lowlevel::AttrHidden);
  EXPECT_NE(Log().find("# The check of files is interrupted!\r\n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("# The check of files is finished!"), std::string::npos) << Log();
  // The check window keeps nothing of what it covered: its last word
  // stays. Everything else but the hint's row is as before; that row is
  // blanked.
  EXPECT_NE(run.Row(21).find("Check interrupt!"), std::string::npos) << run.Row(21);
  Bytes after = Screen(run);
  // The window's cells are set back to the old picture before the comparison, as they are meant to
  // differ. A row is 160 bytes; `from` is the left cell's character and `to` lies just past the
  // right cell's attribute.
  for (int row = files::CheckWindowRect.top; row <= files::CheckWindowRect.bottom; ++row) {
    const size_t from = static_cast<size_t>((row - 1) * 160 + (files::CheckWindowRect.left - 1) * 2);
    const size_t to = static_cast<size_t>((row - 1) * 160 + files::CheckWindowRect.right * 2);
    std::copy(before.begin() + static_cast<std::ptrdiff_t>(from), before.begin() + static_cast<std::ptrdiff_t>(to),
              after.begin() + static_cast<std::ptrdiff_t>(from));
  }
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(run.Char(24, column), ' ');
    EXPECT_EQ(run.Attr(24, column), 0x1F);
  }
  // The hint's row has been checked by itself above, so it is taken out of the comparison too.
  const size_t row24 = 23 * 160;
  std::copy(before.begin() + row24, before.begin() + row24 + 160, after.begin() + row24);
  EXPECT_EQ(after, before);
  EXPECT_EQ(run.kit().crt().Save(), text_before);
  // The question is drawn in a frame of rows 5-13; the shared frame must have its 5-15 back
  // afterwards.
  EXPECT_EQ(files.program().DefaultDialogFrame.Top, 5);
  EXPECT_EQ(files.program().DefaultDialogFrame.Bottom, 15);
}

TEST_F(CheckFixture, ShouldShowTheFileInHandTheHintAndTheHigherDialogWhileAsking) {
  ChangeFiles();
  FilesRun files(machine, "wait:0 Esc Enter");
  TestRun& run = files.run();
  run.kit().screen().Fill(toolkit::FullScreen, '\xB0', 0x71);
  SeenInDialog seen;
  WatchDialogs(run, seen);
  files::CheckFiles(files.program());

  ASSERT_FALSE(seen.screen.empty());
  // Characters lie at even offsets and attributes at the odd ones after them: row 20, column 2 is
  // at ((19 x 80) + 1) x 2 = 3042, its colour at 3043.
  auto cell = [&](int row, int column) { return seen.screen[static_cast<size_t>(((row - 1) * 80 + column - 1) * 2)]; };
  auto attr = [&](int row, int column) {
    return seen.screen[static_cast<size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
  };
  auto text = [&](int row, int column, int count) {
    std::string t;
    for (int c = column; c < column + count; ++c) t += static_cast<char>(cell(row, c));
    return t;
  };
  // Rows 8-10, widened to the dialog's least height: 5-13, not the shared
  // frame's 5-15.
  EXPECT_EQ(seen.frame_top, 5);
  EXPECT_EQ(seen.frame_bottom, 13);
  // The check window: frame in 1Bh, header in 1Fh, no shadow.
  EXPECT_EQ(attr(20, 2), 0x1B);
  EXPECT_EQ(attr(22, 79), 0x1B);
  const size_t header = text(20, 1, 80).find(" Check Files ");
  ASSERT_NE(header, std::string::npos);
  // `find` counts from 0 and columns from 1, and the header starts with a space, so + 2 is the
  // column of its first letter.
  EXPECT_EQ(attr(20, static_cast<int>(header) + 2), 0x1F);
  // 71h is the fill's colour: the row under the window and the column to its right, where a shadow
  // would fall, still show it.
  EXPECT_EQ(attr(23, 40), 0x71);
  EXPECT_EQ(attr(21, 80), 0x71);
  // The progress line names the first file; the CRC field its new crc.
  EXPECT_EQ(text(21, 3, 76), " " + toolkit::PadRight("C:\\APP\\CHANGED.COM", 75));
  EXPECT_EQ(attr(21, 3), 0x1F);
  EXPECT_EQ(attr(21, 78), 0x1F);
  EXPECT_EQ(text(22, 63, 15), " [CRC16: " + toolkit::HexWord(ExpectedList()[0].new_crc) + "] ");
  EXPECT_EQ(attr(22, 63), 0x1E);
  // 54 characters of text and 26 spaces cover the full 80 columns, so nothing of the fill is left
  // in the row.
  EXPECT_EQ(text(24, 1, 80), std::string(" \"Yes\" - break, \"No\" - continue, \"Cancel\" - exit to OS") +
                                 std::string(26, ' '));
  EXPECT_EQ(attr(24, 1), 0x1F);
}

TEST_F(CheckFixture, ShouldGoOnWithTheSameFileAfterEscAndNo) {
  ChangeFiles();
  // Right moves the focus from Yes to No. The key arrives during the first file, CHANGED.COM, so
  // the full list below shows that this file was neither skipped nor listed twice.
  FilesRun files(machine, "wait:0 Esc Right Enter");
  HideOne(files);
  files.OpenLog();
  files::CheckFiles(files.program());
  files.run().WriteDosBuffers();  // the log is still open
  EXPECT_EQ(files.program().LastKey, EscKey);
  EXPECT_EQ(ReadListFile(ListFile()), ExpectedList());
  EXPECT_NE(Log().find("# The check of files is finished!\r\n"), std::string::npos) << Log();
  EXPECT_EQ(files.run().Char(24, 1), ' ');
  EXPECT_EQ(files.run().Attr(24, 1), 0x1F);
}

TEST_F(CheckFixture, ShouldEndTheRunWith20AfterEscAndCancel) {
  ChangeFiles();
  // Two steps to the right reach Cancel, which ends the program by throwing ProgramEnd. The code
  // starts at -1 so that a check that simply returned would fail the test.
  FilesRun files(machine, "wait:0 Esc Right Right Enter");
  int code = -1;
  try {
    files::CheckFiles(files.program());
  } catch (const ProgramEnd& end) {
    code = end.code();
  }
  EXPECT_EQ(code, files::CheckCancelledExit);
  EXPECT_EQ(files.program().LastKey, EscKey);
  EXPECT_FALSE(std::filesystem::exists(ListFile()));
  // The program in `files` has ended, so a new run looks at the table: it must have been hidden
  // again on this way out too.
  TestRun look(machine);
  uint16_t attributes = 0;
  ASSERT_EQ(lowlevel::GetFileAttributes(look.program().platform, TableDosPath, attributes), 0);
  EXPECT_EQ(attributes, lowlevel::AttrHidden);
}

// A table shorter than 55 bytes is no table; one of 55 is read, though not
// even its first record is whole.
TEST(CheckFiles, ShouldCountATableOf54BytesAsAbsentAndReadOneOf55) {
  for (const size_t bytes : {size_t{54}, size_t{55}}) {
    TestMachine machine;
    WriteFileBytes(machine.OnC("APP/ONE.COM"), BytesOf("abc"));
    WriteTableFile(machine.Home("VI98F.TBL"), {{"C:\\APP\\ONE.COM", 3, 0x1111}});
    Bytes table = ReadFileBytes(machine.Home("VI98F.TBL"));
    // Cutting a well-formed table leaves its remaining bytes right, so the length alone decides
    // between the two cases.
    table.resize(bytes);
    WriteFileBytes(machine.Home("VI98F.TBL"), table);
    FilesRun files(machine, "Right Enter");  // No, should it ask
    SeenInDialog seen;
    WatchDialogs(files.run(), seen);

    files::CheckFiles(files.program());

    if (bytes == 54) {
      EXPECT_EQ(seen.first_lines, std::vector<std::string>{"Table of files is absent!"});
      EXPECT_FALSE(std::filesystem::exists(machine.OnC("VI98F.TMP")));
    } else {
      EXPECT_TRUE(seen.first_lines.empty());
      ASSERT_TRUE(std::filesystem::exists(machine.OnC("VI98F.TMP")));
      // The part record is not taken for a file: the check runs to its end and lists nothing.
      EXPECT_EQ(std::filesystem::file_size(machine.OnC("VI98F.TMP")), 0u);
    }
    EXPECT_EQ(ReadFileBytes(machine.Home("VI98F.TBL")), table) << bytes;
    // The table must be hidden again even when it was taken to be absent.
    EXPECT_EQ(files.Attributes(TableDosPath), lowlevel::AttrHidden) << bytes;
  }
}

TEST(CheckFiles, ShouldBuildTheTableOnYesAndMakeNoList) {
  TestMachine machine;
  WriteFileBytes(machine.OnC("APP/ONE.COM"), BytesOf("abc"));
  WriteFileBytes(machine.Home("FILES.DAT"), BytesOf("C:\\APP\\*.COM\r\n"));
  FilesRun files(machine, "Enter");
  files.OpenLog();
  SeenInDialog seen;
  WatchDialogs(files.run(), seen);

  files::CheckFiles(files.program());
  files.run().WriteDosBuffers();  // the log is still open

  EXPECT_EQ(seen.first_lines, std::vector<std::string>{"Table of files is absent!"});
  // 9738h is the CRC of the three bytes "abc"; the window's CRC field must show the same number.
  EXPECT_EQ(ReadTableFile(machine.Home("VI98F.TBL")), (std::vector<TableRow>{{"C:\\APP\\ONE.COM", 3, 0x9738}}));
  // The last file's fingerprint stays under the word that ends the build.
  EXPECT_NE(files.run().Row(21).find("Table created!"), std::string::npos) << files.run().Row(21);
  EXPECT_NE(files.run().Row(22).find(" [CRC16: 9738] "), std::string::npos) << files.run().Row(22);
  EXPECT_EQ(files.Attributes(TableDosPath), lowlevel::AttrHidden);
  // A table that has just been built is not checked in the same call, so there is no list.
  EXPECT_FALSE(std::filesystem::exists(machine.OnC("VI98F.TMP")));
  EXPECT_NE(TextOf(machine.Home("VI98.LOG")).find("# The file table is created!\r\n"), std::string::npos);
}

TEST(CheckFiles, ShouldBuildNothingOnNo) {
  TestMachine machine;
  FilesRun files(machine, "Right Enter");
  files::CheckFiles(files.program());
  // No is an ordinary way out: the call returns, and neither table nor list is made.
  EXPECT_FALSE(std::filesystem::exists(machine.Home("VI98F.TBL")));
  EXPECT_FALSE(std::filesystem::exists(machine.OnC("VI98F.TMP")));
}

TEST(CheckFiles, ShouldEndWith156WhenTheTableIsToBeBuiltWithoutAMaskList) {
  TestMachine machine;
  // Enter agrees to the build, which then finds no masks to work from and ends the program with an
  // error code of its own.
  std::filesystem::remove(machine.Home("FILES.DAT"));
  FilesRun files(machine, "Enter");
  int code = -1;
  try {
    files::CheckFiles(files.program());
  } catch (const ProgramEnd& end) {
    code = end.code();
  }
  EXPECT_EQ(code, run::NoMaskListError);
}

// The program as AUTOEXEC.BAT starts it: the first run builds the table of
// the sample drive, the second checks against it and finds nothing.
TEST(CheckFiles, ShouldBuildOnTheFirstAutomaticRunAndCheckOnTheNext) {
  TestMachine machine;
  EXPECT_EQ(RunWholeProgram(machine, "A", "Enter").exit_code, 255);
  EXPECT_FALSE(ReadTableFile(machine.Home("VI98F.TBL")).empty());
  const RunResult second = RunWholeProgram(machine, "A");
  EXPECT_EQ(second.exit_code, 255);
  // The second run was given no keys, so this shows that it got through without asking for one.
  EXPECT_FALSE(second.keys_used_up);
  const std::string log = TextOf(machine.Home("VI98.LOG"));
  // Both lines stand in the one log: the second run must add to it and not begin it anew.
  EXPECT_NE(log.find("# The file table is created!"), std::string::npos) << log;
  EXPECT_NE(log.find("# The check of files is finished!"), std::string::npos) << log;
}

}  // namespace
}  // namespace zv::testing
