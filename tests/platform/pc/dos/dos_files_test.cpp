// Handles: create, open, read, write, seek, close, delete, date and time,
// and the access rules, with the host folder as the witness.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

// Host files are put in place before the kernel starts: it lists each
// folder once per run.
class DosFiles : public DosTest {};

TEST_F(DosFiles, WhatIsWrittenReachesTheHostAndReadsBack) {
  Start();
  uint16_t h = MustCreate("C:\\VI98.LOG");
  // The line is 35 characters plus CR and LF, so AX must answer 37 bytes written.
  EXPECT_EQ(Write(h, "07/12/1999 08:05:09 # Log file open\r\n").ax, 37);
  EXPECT_TRUE(DosOk(Close(h)));
  EXPECT_EQ(ReadHost(Host("VI98.LOG")), "07/12/1999 08:05:09 # Log file open\r\n");

  h = MustOpen("vi98.log", 2);
  // Opening puts the position at 0; without this move to the end, "more" would overwrite the start
  // of the log.
  EXPECT_TRUE(DosOk(Seek(h, 2, 0)));
  Write(h, "more\r\n");
  EXPECT_TRUE(DosOk(Seek(h, 0, 0)));
  Registers r = Read(h, 100);
  // 37 + 6 bytes are there. Asking for 100 is no error: AX tells how many came.
  EXPECT_EQ(r.ax, 43);
  EXPECT_EQ(BufferText(r.ax).substr(37), "more\r\n");
  EXPECT_EQ(Read(h, 100).ax, 0);  // at the end
  Close(h);
}

TEST_F(DosFiles, SeekCountsFromStartCurrentOrEndAndAnswersInDxAx) {
  WriteHost(Host("TEN.BIN"), "0123456789");
  Start();
  uint16_t h = MustOpen("TEN.BIN");
  struct Case {
    uint8_t origin;
    int32_t offset;
    uint32_t position;
  };
  // The cases share one handle and depend on their order: 3 from the start, then +4 makes 7, then
  // -2 makes 5. The last lies far beyond the ten bytes, which is allowed, and 12345h needs DX (1)
  // as well as AX (2345h).
  const Case cases[] = {{0, 3, 3}, {1, 4, 7}, {1, -2, 5}, {2, 0, 10}, {2, -1, 9}, {0, 0x12345, 0x12345}};
  for (const Case& c : cases) {
    Registers r = Seek(h, c.origin, c.offset);
    ASSERT_TRUE(DosOk(r));
    EXPECT_EQ(uint32_t{r.dx} << 16 | r.ax, c.position) << int{c.origin} << " " << c.offset;
  }
  Seek(h, 2, -1);
  // The position is 9 of 10, so one byte is left of the five asked for.
  EXPECT_EQ(Read(h, 5).ax, 1);
  EXPECT_EQ(BufferText(1), "9");
  // Origins are 0 to 2; any other gives error 1, invalid function.
  EXPECT_TRUE(DosFails(Seek(h, 3, 0), 1));
}

TEST_F(DosFiles, WriteOfNothingCutsOrExtendsTheFileAtThePosition) {
  WriteHost(Host("CUT.DAT"), "0123456789");
  Start();
  uint16_t h = MustOpen("CUT.DAT", 1);
  Seek(h, 0, 4);
  // A write with CX = 0 sets the file's length to the position, here 4. The host is read before
  // the handle is closed, so the cut has to reach it at once.
  EXPECT_TRUE(DosOk(Write(h, "")));
  EXPECT_EQ(ReadHost(Host("CUT.DAT")), "0123");
  // Position 6 is past the new end at 4, so the same call now makes the file longer.
  Seek(h, 0, 6);
  Write(h, "");
  EXPECT_EQ(fs::file_size(Host("CUT.DAT")), 6u);
  Close(h);
}

TEST_F(DosFiles, AccessCodeOfTheOpenDecidesWhatTheHandleMayDo) {
  WriteHost(Host("DATA.BIN"), "data");
  Start();
  // The low bits of the open mode are the access code: 0 reads, 1 writes, 2 does both.
  uint16_t reader = MustOpen("DATA.BIN", 0);
  EXPECT_TRUE(DosFails(Write(reader, "x"), 5));
  uint16_t writer = MustOpen("DATA.BIN", 1);
  EXPECT_TRUE(DosFails(Read(writer, 4), 5));
  EXPECT_TRUE(DosOk(Write(writer, "D")));
  // Each handle has its own position, so the reader still starts at 0, and it must see the other
  // handle's byte before that handle is closed.
  EXPECT_TRUE(DosOk(Read(reader, 4)));
  EXPECT_EQ(BufferText(4), "Data");
  // Access code 3 does not exist, which gives 0Ch, invalid access code.
  EXPECT_TRUE(DosFails(Open("DATA.BIN", 3), 0x0C));
  // 40h sets only sharing bits, above the access code, which stays 0 for reading.
  EXPECT_TRUE(DosOk(Open("DATA.BIN", 0x40)));  // sharing bits are ignored
}

// The fingerprint opens read-only and switches the SFT entry to read/write
// in place; DOS must honour the switch on the next write.
// Sync and backup tools watch for files closed after a write: a check that
// only reads must not look like one, also once the program has switched
// the handle's mode to read/write without writing.
TEST_F(DosFiles, ReadOnlyOpenShowsTheHostNoWriteEvenWithItsSftModeSwitched) {
  WriteHost(Host("ZV.EXE"), "MZ..");
  Start();
  // Non-blocking, so that the read below fails when no event came instead of hanging the test.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The host reports a close as CLOSE_WRITE when the file had been opened for writing, even if
  // nothing was written. The kernel must therefore not open it for writing until a write comes.
  ASSERT_GE(::inotify_add_watch(watch, Host("ZV.EXE").c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  uint16_t h = MustOpen("ZV.EXE", 0);
  // This changes only the mode in the SFT entry. No DOS write follows.
  memory.Write(FlatMemory::Next(SftEntryOf(h), 2).Linear(), 0x02);
  EXPECT_TRUE(DosOk(Read(h, 10)));
  Close(h);
  alignas(inotify_event) char events[4096];
  const ssize_t got = ::read(watch, events, sizeof events);
  ::close(watch);
  ASSERT_GT(got, 0);
  uint32_t seen = 0;
  // Events vary in size: a fixed header, then as many name bytes as its len field says.
  for (ssize_t at = 0; at < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    seen |= event->mask;
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  // Seeing the read-only close proves that the watch worked; without it, the missing write close
  // below would prove nothing.
  EXPECT_NE(seen & IN_CLOSE_NOWRITE, 0u);
  EXPECT_EQ(seen & IN_CLOSE_WRITE, 0u);
}

TEST_F(DosFiles, OpenModeWrittenIntoTheSftIsHonouredAtTheNextWrite) {
  WriteHost(Host("ZV.EXE"), "MZ..");
  Start();
  uint16_t h = MustOpen("ZV.EXE", 0);
  FarAddress entry = SftEntryOf(h);
  // The open mode is at offset 2 of the entry, and 2 there means read/write.
  memory.Write(FlatMemory::Next(entry, 2).Linear(), 0x02);
  EXPECT_TRUE(DosOk(Write(h, "ZM")));
  Close(h);
  EXPECT_EQ(ReadHost(Host("ZV.EXE")), "ZM..");
}

TEST_F(DosFiles, SftEntryFollowsPositionSizeAndWrites) {
  Start();
  uint16_t h = MustCreate("NEW.DAT");
  FarAddress entry = SftEntryOf(h);
  // Create opens for reading and writing, so the mode is 2.
  EXPECT_EQ(memory.WordAt(FlatMemory::Next(entry, 0x02)), 0x02);
  Write(h, "12345");
  // The file size is a dword at 11h and the position one at 15h; after five bytes both are 5.
  EXPECT_EQ(memory.DwordAt(FlatMemory::Next(entry, 0x11)), 5u);
  EXPECT_EQ(memory.DwordAt(FlatMemory::Next(entry, 0x15)), 5u);
  // DOS keeps the position in the entry: moving it there moves the handle.
  memory.Write(FlatMemory::Next(entry, 0x15).Linear(), 1);
  // One byte was enough to change the position from 5 to 1, as its upper bytes are zero. Two bytes
  // from there in "12345" are "23".
  EXPECT_EQ(Read(h, 2).ax, 2);
  EXPECT_EQ(BufferText(2), "23");
  // Bit 6 of the device word at 05h is set while a file is unwritten and cleared by a write.
  EXPECT_EQ(memory.WordAt(FlatMemory::Next(entry, 0x05)) & 0x40, 0);  // written
  Close(h);
}

TEST_F(DosFiles, CreateReplacesCreateNewRefusesAndReadOnlyIsKept) {
  WriteHost(Host("OLD.TXT"), "old contents");
  Start();
  // Function 5Bh refuses an existing file with 50h, where 3Ch empties it.
  EXPECT_TRUE(DosFails(CreateNew("OLD.TXT"), 0x50));
  uint16_t h = MustCreate("old.txt");
  Close(h);
  EXPECT_EQ(fs::file_size(Host("OLD.TXT")), 0u);
  // The lower-case name must not have become a second host file. On a host that ignores case both
  // names exist but are the same file, which the second half allows.
  EXPECT_FALSE(fs::exists(Host("old.txt")) && !fs::equivalent(Host("old.txt"), Host("OLD.TXT")));

  // 21h is read-only plus archive; the read-only bit is what makes the next create fail.
  SetAttributes("OLD.TXT", 0x21);
  EXPECT_TRUE(DosFails(Create("OLD.TXT"), 5));
  EXPECT_TRUE(DosOk(CreateNew("FRESH.TXT")));
  EXPECT_TRUE(fs::exists(Host("FRESH.TXT")));
  EXPECT_TRUE(DosFails(Create("C:\\NOWHERE\\X.TXT"), 3));
  EXPECT_TRUE(DosFails(Create("BAD?.TXT"), 3));
}

TEST_F(DosFiles, NewFilesCarryTheVirtualClocksTime) {
  Start();
  uint16_t h = MustCreate("STAMP.TXT");
  Write(h, "x");
  Close(h);
  ASSERT_TRUE(DosOk(FindFirst("STAMP.TXT", 0)));
  // DOS packs the time as hours, minutes and half seconds, so the clock's 08:05:10 ends in 5, and
  // counts years from 1980, so 1999 is 19.
  EXPECT_EQ(FoundTime(), (8 << 11) | (5 << 5) | 5);
  EXPECT_EQ(FoundDate(), (19 << 9) | (12 << 5) | 7);
}

TEST_F(DosFiles, DateAndTimeSetThroughTheHandleOutlastLaterWrites) {
  WriteHost(Host("KEEP.COM"), "x");
  Start();
  uint16_t h = MustOpen("KEEP.COM", 2);
  const uint16_t time = (12 << 11) | (30 << 5);
  const uint16_t date = (14 << 9) | (6 << 5) | 15;  // 1994-06-15
  // Function 5701h sets the handle's time from CX and date from DX; 5700h reads them back.
  EXPECT_TRUE(DosOk(Int21(Registers{.ax = 0x5701, .bx = h, .cx = time, .dx = date})));
  // A write would normally stamp the file with the clock's time, so the date set above has to
  // survive both this and the close.
  Write(h, "yz");
  Registers get = Int21(Registers{.ax = 0x5700, .bx = h});
  EXPECT_EQ(get.cx, time);
  EXPECT_EQ(get.dx, date);
  Close(h);
  FindFirst("KEEP.COM", 0);
  EXPECT_EQ(FoundTime(), time);
  EXPECT_EQ(FoundDate(), date);
}

TEST_F(DosFiles, HandlesRunOutAndBadOnesAreRefused) {
  WriteHost(Host("MANY.TXT"), "x");
  Start();
  std::vector<uint16_t> handles;
  // A program has 20 handles and five are taken by the standard devices, which leaves 15. Each
  // open takes one, even of the same file.
  for (int i = 0; i < 15; ++i) handles.push_back(MustOpen("MANY.TXT"));
  EXPECT_TRUE(DosFails(Open("MANY.TXT"), 4));
  Close(handles.back());
  EXPECT_TRUE(DosOk(Open("MANY.TXT")));

  EXPECT_TRUE(DosOk(Close(handles.front())));
  // A handle closed twice, or one beyond the table such as 99, gives error 6, invalid handle.
  EXPECT_TRUE(DosFails(Close(handles.front()), 6));
  EXPECT_TRUE(DosFails(Read(99, 1), 6));
  EXPECT_TRUE(DosFails(Write(handles.front(), "x"), 6));
  EXPECT_TRUE(DosFails(Seek(handles.front(), 0, 0), 6));
}

TEST_F(DosFiles, MissingFilesAndFoldersGiveTheirOwnErrors) {
  fs::create_directories(Host("DIR"));
  Start();
  // Error 2 means that only the file is missing, error 3 that its folder or drive is.
  EXPECT_TRUE(DosFails(Open("NOFILE.TXT"), 2));
  EXPECT_TRUE(DosFails(Open("NODIR\\FILE.TXT"), 3));
  EXPECT_TRUE(DosFails(Open("Q:\\FILE.TXT"), 3));
  EXPECT_TRUE(DosFails(Open("DIR"), 5));
  // After the trailing backslash no file name is left, so this is a path error, unlike the folder
  // opened by name above.
  EXPECT_TRUE(DosFails(Open("C:\\DIR\\"), 3));
}

TEST_F(DosFiles, DeleteRemovesTheHostFileButNotReadOnlyOrFolders) {
  WriteHost(Host("VI98F.TMP"), "list");
  WriteHost(Host("LOCKED.TXT"), "keep");
  fs::create_directories(Host("DIR"));
  Start();
  // The attribute is set through DOS and has to stop the delete below.
  SetAttributes("LOCKED.TXT", 0x01);
  EXPECT_TRUE(DosOk(Delete("vi98f.tmp")));
  EXPECT_FALSE(fs::exists(Host("VI98F.TMP")));
  EXPECT_TRUE(DosFails(Delete("VI98F.TMP"), 2));
  EXPECT_TRUE(DosFails(Delete("LOCKED.TXT"), 5));
  EXPECT_TRUE(DosFails(Delete("DIR"), 5));
  EXPECT_TRUE(fs::exists(Host("LOCKED.TXT")));
  // Opening must agree with the host folder after the delete, even though the kernel lists each
  // folder only once.
  EXPECT_TRUE(DosFails(Open("VI98F.TMP"), 2));
}

TEST_F(DosFiles, DeviceInfoTellsDevicesFromFilesOnTheirDrive) {
  WriteHost(Host("F.TXT"), "f");
  Start();
  Registers con = Int21(Registers{.ax = 0x4400, .bx = 1});
  // Bit 7 marks a device; handle 1 is standard output.
  EXPECT_EQ(con.dx & 0x80, 0x80);
  uint16_t h = MustOpen("F.TXT", 2);
  Registers file = Int21(Registers{.ax = 0x4400, .bx = h});
  EXPECT_TRUE(DosOk(file));
  // For a file the low bits hold the drive from 0, so C: is 2, and bit 6 means not written: 40h +
  // 2 = 42h, then 02h after the write.
  EXPECT_EQ(file.dx, 0x0042);  // drive C:, not written yet
  Write(h, "g");
  EXPECT_EQ(Int21(Registers{.ax = 0x4400, .bx = h}).dx, 0x0002);
  EXPECT_TRUE(DosFails(Int21(Registers{.ax = 0x4400, .bx = 15}), 6));
}

TEST_F(DosFiles, HostFileTheHostWillNotLetUsWriteStillOpensForReading) {
  WriteHost(Host("ROM.BIN"), "rom");
  fs::permissions(Host("ROM.BIN"), fs::perms::owner_read);
  Start();
  // Root may write in spite of the permissions, and the refusal expected below would not come.
  if (::access(Host("ROM.BIN").c_str(), W_OK) == 0) GTEST_SKIP() << "running as root: permissions do not bind";
  uint16_t h = MustOpen("ROM.BIN", 0);
  EXPECT_EQ(Read(h, 3).ax, 3);
  EXPECT_TRUE(DosFails(Open("ROM.BIN", 2), 5));
}

}  // namespace
}  // namespace zv::pc::dos_test
