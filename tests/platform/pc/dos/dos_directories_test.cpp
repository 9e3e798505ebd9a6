// Drives, the current directory, making, removing and renaming.
#include <string>

#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

// These tests put host folders in place first, call Start, then check each change both through DOS
// calls and on the host folder behind drive C:.
class DosDirectories : public DosTest {
 protected:
  // Function 47h counts drives from 1, with 0 for the current one, and writes the path at DS:SI
  // without drive letter or leading backslash, so the root reads as an empty string. It lands at
  // Name2, over any second name an earlier Rename put there.
  std::string CurrentDirectory(uint8_t drive = 0) {
    Registers r = Int21(Registers{.ax = 0x4700, .dx = drive, .si = Name2.offset, .ds = Data});
    EXPECT_TRUE(DosOk(r));
    return memory.StringAt(Name2);
  }
};

TEST_F(DosDirectories, CurrentDirectoryMovesWithChdirAndRelativeNamesFollowIt) {
  WriteHost(Host("ZV/FILES.DAT"), "C:\\DOS\\*.EXE");
  fs::create_directories(Host("DOS"));
  Start();
  EXPECT_EQ(CurrentDirectory(), "");
  EXPECT_TRUE(DosOk(ChangeDirectory("zv")));
  EXPECT_EQ(CurrentDirectory(), "ZV");
  EXPECT_EQ(CurrentDirectory(3), "ZV");  // drive C: by number
  EXPECT_EQ(ReadWhole("FILES.DAT"), "C:\\DOS\\*.EXE");
  Close(MustCreate("VI98F.TMP"));
  EXPECT_TRUE(fs::exists(Host("ZV/VI98F.TMP")));

  // From ZV this climbs to the root and goes down into DOS.
  EXPECT_TRUE(DosOk(ChangeDirectory("..\\DOS")));
  EXPECT_EQ(CurrentDirectory(), "DOS");
  // Only one level lies above DOS, so the two surplus climbs stop at the root instead of failing.
  EXPECT_TRUE(DosOk(ChangeDirectory("..\\..\\..")));
  EXPECT_EQ(CurrentDirectory(), "");
  // Error 3, path not found, covers a missing folder and also a path that ends in a file.
  EXPECT_TRUE(DosFails(ChangeDirectory("NOWHERE"), 3));
  EXPECT_TRUE(DosFails(ChangeDirectory("ZV\\FILES.DAT"), 3));
  // Drive 17 is Q:, counting A: as 1. It is not mapped, which gives 0Fh, invalid drive.
  EXPECT_TRUE(DosFails(Int21(Registers{.ax = 0x4700, .dx = 17, .si = Name2.offset, .ds = Data}), 0x0F));
}

TEST_F(DosDirectories, StartsInTheConfiguredDirectory) {
  fs::create_directories(Host("WORK"));
  WriteHost(Host("WORK/HERE.TXT"), "here");
  // The kernel gets the configuration when Start builds it, so this has to come first.
  config.dos.current_directory = "C:\\WORK";
  Start();
  EXPECT_EQ(CurrentDirectory(), "WORK");
  EXPECT_EQ(ReadWhole("HERE.TXT"), "here");
}

TEST_F(DosDirectories, DrivesAreSelectedByNumberAndUnmappedOnesRefused) {
  fs::path drive_d = temp.path() / "d";
  WriteHost(drive_d / "ON.D", "d");
  WriteHost(Host("ON.C"), "c");
  config.drives.push_back({'D', drive_d});
  Start();
  // Functions 19h and 0Eh count drives from 0, so C: is 2 and D: is 3, while 47h and 36h count
  // from 1.
  EXPECT_EQ(Int21(Registers{.ax = 0x1900}).al(), 2);
  Registers select = Int21(Registers{.ax = 0x0E00, .dx = 3});
  // AL returns how many drive letters there are, not the drive chosen, and is at least 5 though
  // only C: and D: are mapped.
  EXPECT_GE(select.al(), 5);
  EXPECT_EQ(Int21(Registers{.ax = 0x1900}).al(), 3);
  EXPECT_EQ(ReadWhole("ON.D"), "d");
  EXPECT_EQ(ReadWhole("C:ON.C"), "c");
  // The bare name is now looked up on D:, and ON.C lies only on C:.
  EXPECT_TRUE(DosFails(Open("ON.C"), 2));
  Int21(Registers{.ax = 0x0E00, .dx = 7});  // H: is not there: no change
  EXPECT_EQ(Int21(Registers{.ax = 0x1900}).al(), 3);
  // A rename cannot carry a file to another drive: 11h is "not same device".
  EXPECT_TRUE(DosFails(Rename("D:ON.D", "C:ON.D"), 0x11));
}

TEST_F(DosDirectories, FreeSpaceLooksLikeAFat16Volume) {
  Start();
  Registers r = Int21(Registers{.ax = 0x3600, .dx = 3});
  // AX is sectors per cluster and CX bytes per sector: 64 * 512 gives clusters of 32 KiB. DX
  // counts the clusters in total and BX the free ones, so BX may not exceed DX.
  EXPECT_EQ(r.ax, 64);
  EXPECT_EQ(r.cx, 512);
  EXPECT_GT(r.dx, 0);
  EXPECT_LE(r.bx, r.dx);
  // Function 36h reports a bad drive with FFFFh in AX, so the carry flag is not what to test.
  // Drive 4 is D:, unmapped here.
  EXPECT_EQ(Int21(Registers{.ax = 0x3600, .dx = 4}).ax, 0xFFFF);
}

TEST_F(DosDirectories, MakeAndRemoveFoldThroughToTheHost) {
  WriteHost(Host("FULL/FILE.TXT"), "x");
  Start();
  EXPECT_TRUE(DosOk(MakeDirectory("NEWDIR")));
  EXPECT_TRUE(fs::is_directory(Host("NEWDIR")));
  EXPECT_TRUE(DosFails(MakeDirectory("newdir"), 5));
  EXPECT_TRUE(DosFails(MakeDirectory("NO\\SUCH"), 3));
  // Created hidden, so an attribute file joins it in the host folder. The folder must still count
  // as empty for DOS once INSIDE.TXT is deleted.
  Close(MustCreate("NEWDIR\\INSIDE.TXT", 0x02));
  Delete("NEWDIR\\INSIDE.TXT");  // leaves only the attribute file behind
  EXPECT_TRUE(DosOk(RemoveDirectory("NEWDIR")));
  EXPECT_FALSE(fs::exists(Host("NEWDIR")));
  EXPECT_TRUE(DosFails(FindFirst("NEWDIR\\*.*", 0), 3));

  // A folder with files in it gives 5, a path that names a file gives 3.
  EXPECT_TRUE(DosFails(RemoveDirectory("FULL"), 5));
  EXPECT_TRUE(DosFails(RemoveDirectory("FULL\\FILE.TXT"), 3));
  ChangeDirectory("FULL");
  // FULL still holds FILE.TXT, yet the answer is 10h and not 5: being the current directory is the
  // reason reported first.
  EXPECT_TRUE(DosFails(RemoveDirectory("C:\\FULL"), 0x10));
}

TEST_F(DosDirectories, RenameMovesFilesAndRenamesFolders) {
  WriteHost(Host("A.TXT"), "a");
  WriteHost(Host("B.TXT"), "b");
  WriteHost(Host("DIR/IN.TXT"), "in");
  fs::create_directories(Host("OTHER"));
  Start();
  // An existing target is refused, not replaced.
  EXPECT_TRUE(DosFails(Rename("A.TXT", "B.TXT"), 5));
  EXPECT_TRUE(DosFails(Rename("NONE.TXT", "C.TXT"), 2));
  EXPECT_TRUE(DosOk(Rename("a.txt", "OTHER\\MOVED.TXT")));
  EXPECT_EQ(ReadHost(Host("OTHER/MOVED.TXT")), "a");
  EXPECT_TRUE(DosFails(Open("A.TXT"), 2));

  ASSERT_TRUE(DosOk(FindFirst("DIR\\*.*", 0)));  // the old listing is cached ...
  EXPECT_TRUE(DosOk(Rename("DIR", "NEWNAME")));
  EXPECT_TRUE(DosFails(FindNext(), 0x12));          // ... and dropped with the rename
  // The old folder is gone, so the error is 3, path not found, not the 12h of a search without a
  // match.
  EXPECT_TRUE(DosFails(FindFirst("DIR\\*.*", 0), 3));
  EXPECT_EQ(ReadWhole("NEWNAME\\IN.TXT"), "in");
  EXPECT_TRUE(DosFails(Rename("NEWNAME", "OTHER\\NEWNAME"), 5));  // folders stay in their folder
}

TEST_F(DosDirectories, AnOpenFileKeepsWorkingAfterItsRename) {
  WriteHost(Host("LOG.TXT"), "abc");
  Start();
  // Opened read-only and made writable only after the rename, so write access is first needed when
  // the host file already has its new name.
  uint16_t h = MustOpen("LOG.TXT", 0);
  EXPECT_TRUE(DosOk(Rename("LOG.TXT", "LOG.OLD")));
  memory.Write(FlatMemory::Next(SftEntryOf(h), 2).Linear(), 0x02);  // now writable
  // Without the move to the end, "d" would replace the "a" and leave "dbc".
  Seek(h, 2, 0);
  EXPECT_TRUE(DosOk(Write(h, "d")));
  Close(h);
  EXPECT_EQ(ReadHost(Host("LOG.OLD")), "abcd");
}

TEST_F(DosDirectories, AnOpenFileKeepsWorkingAfterItsFolderIsRenamed) {
  WriteHost(Host("LOGS/LOG.TXT"), "abc");
  Start();
  // The file keeps its own name here; it is the folder part of its host path that changes under
  // the open handle.
  uint16_t h = MustOpen("LOGS\\LOG.TXT", 0);
  EXPECT_TRUE(DosOk(Rename("LOGS", "OLDLOGS")));
  memory.Write(FlatMemory::Next(SftEntryOf(h), 2).Linear(), 0x02);
  Seek(h, 2, 0);
  EXPECT_TRUE(DosOk(Write(h, "d")));
  Close(h);
  EXPECT_EQ(ReadHost(Host("OLDLOGS/LOG.TXT")), "abcd");
}

}  // namespace
}  // namespace zv::pc::dos_test
