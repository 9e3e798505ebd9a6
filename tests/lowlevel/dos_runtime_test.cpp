/*
 * Checks the file, directory and process calls of the DOS runtime by running them on an emulated
 * machine and comparing with the host's view of its C: drive. Tests lay out files on the host
 * first, then call pc(), which starts the machine, and work through DosFile or DirectorySearch.
 * Try calls return a DOS or I/O error code, with 0 for success, while their plain counterparts
 * throw RunTimeError with that code. Files must be closed before the host reads them back, so that
 * what was written has reached the disk.
 */
#include "lowlevel/dos_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace zv::lowlevel {
namespace {

using testing::ReadFileBytes;
using testing::TestMachine;
using testing::TestRun;
using testing::WriteFileBytes;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The quotient breaks the 256-byte period of i * 7, so that a block moved to the wrong place
// shows. Byte 0 is 0, and byte 256 is 1792 + 1 = 1793, which is 1 in its low byte.
std::vector<uint8_t> Pattern(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// The machine starts on first use, so that a test can lay out its files
// first, as they would be before DOS boots.
class DosRuntime : public ::testing::Test {
 protected:
  Platform& pc() {
    // Later calls return the same machine, so files and attributes set through DOS last for the
    // whole test.
    if (!run_) run_.emplace(machine);
    return run_->pc();
  }

  TestMachine machine;

 private:
  // Declared after the machine it was started from, so it is destroyed before it.
  std::optional<TestRun> run_;
};

TEST_F(DosRuntime, ShouldWriteRecordsAndReadThemBackBySeek) {
  const std::vector<uint8_t> records = Pattern(3 * 87);
  DosFile file(pc());
  file.Assign("C:\\ZV\\REC.DAT");
  ASSERT_EQ(file.TryRewrite(87), 0);
  EXPECT_TRUE(file.IsOpen());
  file.BlockWrite(records, 3);
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFileBytes(machine.OnC("ZV/REC.DAT")), records);

  ASSERT_EQ(file.TryReset(87, true), 0);
  EXPECT_EQ(file.FileSize(), 3u);
  // Seek counts records, not bytes: record 2 starts at byte 2 * 87 = 174.
  file.Seek(2);
  std::vector<uint8_t> third(87);
  file.BlockRead(third, 1);
  EXPECT_TRUE(std::equal(third.begin(), third.end(), records.begin() + 2 * 87));
  // FileSize leaves the position where it was.
  file.Seek(1);
  EXPECT_EQ(file.FileSize(), 3u);
  file.BlockRead(third, 1);
  EXPECT_TRUE(std::equal(third.begin(), third.end(), records.begin() + 87));
  file.Close();
}

TEST_F(DosRuntime, ShouldMoveTransfersLargerThanItsBufferWhole) {
  const std::vector<uint8_t> bytes = Pattern(40000);
  // 40 records of 1000 bytes make 40000, which fits in 16 bits unsigned but not signed, so a count
  // kept as a signed word would fail here too.
  DosFile file(pc());
  file.Assign("C:\\ZV\\BIG.DAT");
  file.Rewrite(1000);
  file.BlockWrite(bytes, 40);
  file.Close();
  EXPECT_EQ(ReadFileBytes(machine.OnC("ZV/BIG.DAT")), bytes);

  std::vector<uint8_t> back(40000);
  // With records of one byte the count is in bytes, and the whole file is asked for in one call.
  file.Reset(1);
  uint16_t transferred = 0;
  file.BlockRead(back, 40000, &transferred);
  EXPECT_EQ(transferred, 40000);
  EXPECT_EQ(back, bytes);
  file.Close();
}

TEST_F(DosRuntime, ShouldLeaveTheFileAloneWhenWritingNoRecordsOrNoText) {
  WriteFileBytes(machine.OnC("ZV/KEEP.DAT"), Bytes("0123456789"));
  DosFile file(pc());
  file.Assign("C:\\ZV\\KEEP.DAT");
  file.Reset(1);
  // The position is in the middle on purpose. A DOS write of zero bytes cuts the file at the
  // current position, so passing an empty write on to DOS would leave "0123".
  file.Seek(4);
  file.BlockWrite({}, 0);
  file.Write("");
  file.Close();
  EXPECT_EQ(ReadFileBytes(machine.OnC("ZV/KEEP.DAT")), Bytes("0123456789"));
}

TEST_F(DosRuntime, ShouldReportAShortReadUnlessAskedHowManyRecordsCame) {
  WriteFileBytes(machine.OnC("ZV/SHORT.DAT"), Bytes("0123456789"));
  DosFile file(pc());
  file.Assign("C:\\ZV\\SHORT.DAT");
  std::vector<uint8_t> into(12);

  // Ten bytes hold two whole records of 4 and a rest of 2, so asking for three comes up short.
  file.Reset(4);
  EXPECT_EQ(file.TryBlockRead(into, 3), IoReadError);
  file.Reset(4);
  try {
    file.BlockRead(into, 3);
    FAIL() << "a short read must be fatal";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), IoReadError);
  }

  file.Reset(4);
  // The 99 can't be mistaken for a result. Given a place for the count, a short read is no error:
  // 10 / 4 gives 2 whole records, and only their 8 bytes are checked.
  uint16_t transferred = 99;
  EXPECT_EQ(file.TryBlockRead(into, 3, &transferred), 0);
  EXPECT_EQ(transferred, 2);
  EXPECT_EQ(std::string(into.begin(), into.begin() + 8), "01234567");
  // At the end of the file the count is 0 and the code still 0, so a caller that passes a count
  // must look at it to find the end.
  EXPECT_EQ(file.TryBlockRead(into, 1, &transferred), 0);
  EXPECT_EQ(transferred, 0);
  file.Close();
}

TEST_F(DosRuntime, ShouldAnswerFileNotOpenOnAClosedFile) {
  WriteFileBytes(machine.OnC("ZV/CLOSED.DAT"), Bytes("abc"));
  DosFile file(pc());
  file.Assign("C:\\ZV\\CLOSED.DAT");
  std::vector<uint8_t> buffer(4);
  uint32_t size = 0;
  // The operations hold the file by reference, so the same list runs twice: on a file never
  // opened, and on one opened and closed again.
  const std::vector<std::pair<const char*, std::function<uint16_t()>>> operations{
      {"read", [&] { return file.TryBlockRead(buffer, 1); }},
      {"write", [&] { return file.TryBlockWrite(buffer, 1); }},
      {"seek", [&] { return file.TrySeek(0); }},
      {"size", [&] { return file.TryFileSize(size); }},
      {"text", [&] { return file.TryWriteLine("x"); }},
      {"close", [&] { return file.TryClose(); }},
  };
  for (const auto& [name, operation] : operations) EXPECT_EQ(operation(), IoFileNotOpen) << name;

  file.Reset(1);
  file.Close();
  for (const auto& [name, operation] : operations) EXPECT_EQ(operation(), IoFileNotOpen) << name << " after close";
  EXPECT_EQ(ReadFileBytes(machine.OnC("ZV/CLOSED.DAT")), Bytes("abc"));
}

TEST_F(DosRuntime, ShouldGiveDosErrorsForMissingFilesAndFolders) {
  DosFile file(pc());
  file.Assign("C:\\ZV\\NONE.DAT");
  EXPECT_EQ(file.TryReset(1), DosFileNotFound);
  // Append does not create a missing file, unlike Rewrite; the check on the host below confirms
  // that none appeared.
  EXPECT_EQ(file.TryAppend(), DosFileNotFound);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(machine.OnC("ZV/NONE.DAT")));
  EXPECT_EQ(file.TryErase(), DosFileNotFound);

  // When the folder itself is missing the code is a different one, and Rewrite cannot create the
  // file either.
  file.Assign("C:\\NOWHERE\\NONE.DAT");
  EXPECT_EQ(file.TryReset(1), DosPathNotFound);
  EXPECT_EQ(file.TryRewrite(1), DosPathNotFound);
  try {
    file.Reset(1);
    FAIL() << "a failed open must be fatal";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code(), DosPathNotFound);
  }
}

TEST_F(DosRuntime, ShouldAppendTextLinesAfterWhatIsThere) {
  WriteFileBytes(machine.OnC("ZV/LOG.TXT"), Bytes("old\r\n"));
  DosFile file(pc());
  file.Assign("C:\\ZV\\LOG.TXT");
  ASSERT_EQ(file.TryAppend(), 0);
  file.Write("new ");
  file.WriteLine("line");
  // An empty line still writes its CR and LF, which gives the second pair at the end of the
  // expected text.
  file.WriteLine("");
  file.Close();
  EXPECT_EQ(ReadFileBytes(machine.OnC("ZV/LOG.TXT")), Bytes("old\r\nnew line\r\n\r\n"));
}

TEST_F(DosRuntime, ShouldEmptyAFileOnRewrite) {
  WriteFileBytes(machine.OnC("ZV/OLD.DAT"), Bytes("a long old content"));
  DosFile file(pc());
  file.Assign("C:\\ZV\\OLD.DAT");
  // Without the emptying, the three new bytes would only replace the start and leave "newong old
  // content".
  file.Rewrite(1);
  file.Write("new");
  file.Close();
  EXPECT_EQ(ReadFileBytes(machine.OnC("ZV/OLD.DAT")), Bytes("new"));
}

TEST_F(DosRuntime, ShouldOpenAReadOnlyFileOnlyForReading) {
  WriteFileBytes(machine.OnC("ZV/RO.DAT"), Bytes("fixed"));
  // The attribute is set through DOS, so the host must write the content first.
  ASSERT_EQ(SetFileAttributes(pc(), "C:\\ZV\\RO.DAT", AttrReadOnly), 0);
  DosFile file(pc());
  file.Assign("C:\\ZV\\RO.DAT");
  // Reset asks for reading and writing unless told otherwise, so DOS refuses it here. Passing true
  // asks for reading only, and then a later write is what fails.
  EXPECT_EQ(file.TryReset(1), DosAccessDenied);
  EXPECT_EQ(file.TryRewrite(1), DosAccessDenied);
  ASSERT_EQ(file.TryReset(1, true), 0);
  std::vector<uint8_t> into(5);
  file.BlockRead(into, 5);
  EXPECT_EQ(into, Bytes("fixed"));
  EXPECT_EQ(file.TryWrite("x"), DosAccessDenied);
  file.Close();
  EXPECT_EQ(ReadFileBytes(machine.OnC("ZV/RO.DAT")), Bytes("fixed"));
}

TEST_F(DosRuntime, ShouldCloseAnOpenFileBeforeOpeningItAgain) {
  WriteFileBytes(machine.OnC("ZV/AGAIN.DAT"), Bytes("x"));
  DosFile file(pc());
  file.Assign("C:\\ZV\\AGAIN.DAT");
  // Far more opens than DOS has handles: each must give the last one back.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(file.TryReset(1), 0) << "open " << i;
  file.Close();
}

TEST_F(DosRuntime, ShouldEraseAFile) {
  WriteFileBytes(machine.OnC("ZV/GONE.DAT"), Bytes("x"));
  DosFile file(pc());
  file.Assign("C:\\ZV\\GONE.DAT");
  file.Erase();
  EXPECT_FALSE(std::filesystem::exists(machine.OnC("ZV/GONE.DAT")));
}

TEST_F(DosRuntime, ShouldSetAndGetAttributes) {
  WriteFileBytes(machine.OnC("ZV/ATTR.DAT"), Bytes("x"));
  // The closing 0 follows a case with four bits set, so it shows that setting replaces the old
  // attributes and does not add to them.
  const uint16_t cases[] = {AttrHidden, AttrArchive, AttrReadOnly | AttrHidden | AttrSystem | AttrArchive, 0};
  for (uint16_t attributes : cases) {
    ASSERT_EQ(SetFileAttributes(pc(), "C:\\ZV\\ATTR.DAT", attributes), 0);
    // Starts at a value that is none of the cases, so a call that leaves it untouched is noticed.
    uint16_t read = 0xFFFF;
    ASSERT_EQ(GetFileAttributes(pc(), "C:\\ZV\\ATTR.DAT", read), 0);
    EXPECT_EQ(read, attributes);
  }
  uint16_t unused = 0;
  EXPECT_EQ(GetFileAttributes(pc(), "C:\\ZV\\NONE.DAT", unused), DosFileNotFound);
  EXPECT_EQ(SetFileAttributes(pc(), "C:\\ZV\\NONE.DAT", AttrHidden), DosFileNotFound);
}

TEST_F(DosRuntime, ShouldRefuseAPathLongerThanDosTakes) {
  // 303 characters in all. The path must be refused as a whole: cut to a length that fits, it
  // would name another file.
  const std::string path = "C:\\" + std::string(300, 'A');
  DosFile file(pc());
  file.Assign(path);
  EXPECT_EQ(file.TryRewrite(1), DosPathNotFound);
  uint16_t unused = 0;
  EXPECT_EQ(GetFileAttributes(pc(), path, unused), DosPathNotFound);
}

// A folder with two plain files, a hidden one and a subfolder. The sizes 3, 5 and 1 differ, so a
// size reported with the wrong name shows.
class DirectorySearches : public DosRuntime {
 protected:
  void SetUp() override {
    WriteFileBytes(machine.OnC("T/A.EXE"), Bytes("aaa"));
    WriteFileBytes(machine.OnC("T/B.COM"), Bytes("bbbbb"));
    WriteFileBytes(machine.OnC("T/H.EXE"), Bytes("h"));
    std::filesystem::create_directories(machine.OnC("T/SUB"));
    ASSERT_EQ(SetFileAttributes(pc(), "C:\\T\\H.EXE", AttrHidden), 0);
  }

  // Every name a search finds, each with its size.
  std::set<std::string> FindAll(std::string_view pattern, uint8_t attributes) {
    // A set, because the order of the entries does not matter to the tests. A name found twice
    // with the same size would not show.
    std::set<std::string> names;
    DirectorySearch search(pc());
    SearchRecord found;
    // Any code but 0 ends the loop, so a search that fails outright gives an empty set, just like
    // one without a match.
    for (uint16_t code = search.FindFirst(pattern, attributes, found); code == 0; code = search.FindNext(found)) {
      names.insert(found.name + " " + std::to_string(found.size));
    }
    return names;
  }
};

TEST_F(DirectorySearches, ShouldFindHiddenFilesAndFoldersOnlyWhenAsked) {
  EXPECT_EQ(FindAll("C:\\T\\*.EXE", 0), (std::set<std::string>{"A.EXE 3"}));
  // The attributes widen a search and do not narrow it: asking for hidden files still finds the
  // plain ones.
  EXPECT_EQ(FindAll("C:\\T\\*.EXE", AttrHidden), (std::set<std::string>{"A.EXE 3", "H.EXE 1"}));
  EXPECT_EQ(FindAll("C:\\T\\*.*", 0), (std::set<std::string>{"A.EXE 3", "B.COM 5"}));
  EXPECT_EQ(FindAll("C:\\T\\*.*", AttrAnyFile),
            (std::set<std::string>{"A.EXE 3", "B.COM 5", "H.EXE 1", "SUB 0"}));
  EXPECT_EQ(FindAll("C:\\T\\?.COM", 0), (std::set<std::string>{"B.COM 5"}));
}

TEST_F(DirectorySearches, ShouldReportAttributesAndTheFilesStamp) {
  DirectorySearch search(pc());
  SearchRecord found;
  ASSERT_EQ(search.FindFirst("C:\\T\\H.EXE", AttrHidden, found), 0);
  EXPECT_EQ(found.name, "H.EXE");
  EXPECT_EQ(found.attributes, AttrHidden);
  // The stamp packs the date into the high word and the time into the low one.
  EXPECT_NE(found.time >> 16, 0u);  // a date after 1980
  ASSERT_EQ(search.FindFirst("C:\\T\\SUB", AttrDirectory, found), 0);
  EXPECT_EQ(found.attributes & AttrDirectory, AttrDirectory);
}

TEST_F(DirectorySearches, ShouldSayWhenNothingMatches) {
  DirectorySearch search(pc());
  SearchRecord found;
  EXPECT_EQ(search.FindFirst("C:\\T\\*.XYZ", AttrAnyFile, found), DosNoMoreFiles);
  // The file exists but is hidden, and a search that did not ask for hidden files answers as if
  // nothing matched. A missing folder has its own code.
  EXPECT_EQ(search.FindFirst("C:\\T\\H.EXE", 0, found), DosNoMoreFiles);
  EXPECT_EQ(search.FindFirst("C:\\NOWHERE\\*.*", 0, found), DosPathNotFound);
  ASSERT_EQ(search.FindFirst("C:\\T\\A.EXE", 0, found), 0);
  EXPECT_EQ(search.FindNext(found), DosNoMoreFiles);
}

TEST_F(DirectorySearches, ShouldKeepTwoInterleavedSearchesApart) {
  const std::set<std::string> exe_alone = FindAll("C:\\T\\*.EXE", AttrHidden);
  const std::set<std::string> all_alone = FindAll("C:\\T\\*.*", AttrAnyFile);

  // DOS keeps the state of a search in the current transfer area, so two searches sharing one
  // would continue each other. Taking turns, they must find what each found alone; the first ends
  // after 2 names and the second goes on to 4.
  DirectorySearch exe(pc()), all(pc());
  SearchRecord a, b;
  std::set<std::string> exe_names, all_names;
  uint16_t exe_code = exe.FindFirst("C:\\T\\*.EXE", AttrHidden, a);
  uint16_t all_code = all.FindFirst("C:\\T\\*.*", AttrAnyFile, b);
  while (exe_code == 0 || all_code == 0) {
    if (exe_code == 0) {
      exe_names.insert(a.name + " " + std::to_string(a.size));
      exe_code = exe.FindNext(a);
    }
    if (all_code == 0) {
      all_names.insert(b.name + " " + std::to_string(b.size));
      all_code = all.FindNext(b);
    }
  }
  EXPECT_EQ(exe_names, exe_alone);
  EXPECT_EQ(all_names, all_alone);
}

TEST(DosRuntimeProcess, ShouldReadTheProgramPathAndTheCommandTail) {
  TestMachine machine;
  machine.SetTomlLine("program =", "program = 'C:\\TOOLS\\CHECK.EXE'");
  TestRun run(machine, "", "A /nl");
  EXPECT_EQ(ProgramPath(run.pc()), "C:\\TOOLS\\CHECK.EXE");
  // DOS keeps the space between the program's name and its arguments, so the tail starts with it.
  // Without arguments the tail is empty, with no space.
  EXPECT_EQ(CommandTail(run.pc()), " A /nl");

  TestMachine plain;
  TestRun bare(plain);
  EXPECT_EQ(ProgramPath(bare.pc()), "C:\\ZV\\ZV.EXE");
  EXPECT_EQ(CommandTail(bare.pc()), "");
}

TEST(DosRuntimeProcess, ShouldReadDateTimeAndVersionFromDos) {
  TestMachine machine;
  machine.SetTomlLine("start =", "start = \"1999-12-31T23:59:58\"");
  // The minor number is a count of hundredths, so "7.10" must come back as 10 and not as 1.
  machine.SetTomlLine("version =", "version = \"7.10\"");
  TestRun run(machine);
  const DosDate date = GetDate(run.pc());
  EXPECT_EQ(date.year, 1999);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);
  // DOS counts weekdays from Sunday as 0.
  EXPECT_EQ(date.weekday, 5);  // a Friday
  const DosTime time = GetTime(run.pc());
  EXPECT_EQ(time.hour, 23);
  EXPECT_EQ(time.minute, 59);
  EXPECT_EQ(time.second, 58);
  const DosVersionNumber version = DosVersion(run.pc());
  EXPECT_EQ(version.major, 7);
  EXPECT_EQ(version.minor, 10);
}

}  // namespace
}  // namespace zv::lowlevel
