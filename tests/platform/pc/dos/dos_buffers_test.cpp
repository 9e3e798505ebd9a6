// What DOS keeps so that a pass over thousands of files stays cheap: a few
// folder listings at a time, records read ahead, sizes and stamps learnt at
// the open. None of it may show: every call answers as if asked afresh.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/dos/dos_fixture.h"
#include "platform/pc/dos/dos_handles.h"
#include "platform/pc/dos/host_drive.h"

namespace zv::pc::dos_test {
namespace {

using Names = std::vector<std::string>;

class DosBuffers : public DosTest {};

std::string Folder(int i) { return "D" + std::to_string(100 + i); }

TEST_F(DosBuffers, ShouldFindEveryFileAgainAfterItsFolderListingWasLetGo) {
  const int folders = static_cast<int>(dos::HostDrive::KeptListings) + 4;
  for (int i = 0; i < folders; ++i) {
    WriteHost(Host(Folder(i) + "/A.COM"), "a" + std::to_string(i));
    WriteHost(Host(Folder(i) + "/B.COM"), "bb");
  }
  Start();
  for (int i = 0; i < folders; ++i) EXPECT_EQ(FindAll("C:\\" + Folder(i) + "\\*.*", 0x00), (Names{"A.COM", "B.COM"}));
  // The first folders' listings are the oldest: they have been let go, and
  // are made again when asked for.
  for (int i = 0; i < folders; ++i) {
    EXPECT_EQ(ReadWhole("C:\\" + Folder(i) + "\\A.COM"), "a" + std::to_string(i));
  }
}

// A search stands in a folder while every other folder is searched, each in
// the default DTA's place: the first search's DTA is saved and put back
// around them, as a program with two DTAs would have it. The others lie
// beside the folders above the search, so those are let go as well.
struct Standing {
  int others;
  const char* folder;  // where the search stands, below the root of C:
};

class DosStandingSearch : public DosTest, public ::testing::WithParamInterface<Standing> {
 protected:
  std::string Searched() const { return std::string("C:\\") + GetParam().folder; }
  Names Components() const {
    Names parts;
    std::string path = GetParam().folder;
    for (size_t from = 0;;) {
      const size_t end = path.find('\\', from);
      parts.push_back(path.substr(from, end - from));
      if (end == std::string::npos) return parts;
      from = end + 1;
    }
  }
  std::string HostPlace() const {
    std::string path;
    for (const std::string& part : Components()) path += (path.empty() ? "" : "/") + part;
    return path;
  }
  void StartSearchInFirst() {
    for (const char* name : {"A.COM", "B.COM", "C.COM"}) WriteHost(Host(HostPlace() + "/" + name), "x");
    for (int i = 0; i < GetParam().others; ++i) WriteHost(Host(Folder(i) + "/X.COM"), "x");
    Start();
    ASSERT_TRUE(DosOk(FindFirst(Searched() + "\\*.COM", 0x00)));
    EXPECT_EQ(FoundName(), "A.COM");
  }
  void SearchTheOthers() {
    std::vector<uint8_t> saved(43);
    for (size_t i = 0; i < saved.size(); ++i) saved[i] = memory.At(FlatMemory::Next(Dta(), static_cast<uint16_t>(i)));
    for (int i = 0; i < GetParam().others; ++i) EXPECT_TRUE(DosOk(FindFirst("C:\\" + Folder(i) + "\\*.COM", 0x00)));
    for (size_t i = 0; i < saved.size(); ++i) memory.Write(FlatMemory::Next(Dta(), static_cast<uint16_t>(i)).Linear(), saved[i]);
  }
};

// Beyond the listings kept, and beyond a thousand folders more; in a folder
// at the top and in one three folders down. A thousand and more: a drive
// that once kept 1024 folders' entries must still find the search's place
// when every one of those is gone too.
constexpr int PastAThousandFolders = 1024 + static_cast<int>(dos::HostDrive::KeptListings) + 2;
INSTANTIATE_TEST_SUITE_P(
    Folders, DosStandingSearch,
    ::testing::Values(Standing{static_cast<int>(dos::HostDrive::KeptListings) + 2, "FIRST"},
                      Standing{PastAThousandFolders, "FIRST"},
                      Standing{static_cast<int>(dos::HostDrive::KeptListings) + 2, "DEEP\\ER\\FIRST"}),
    [](const auto& info) {
      return std::string(info.param.folder).size() > 5 ? "Deep" : "Top" + std::to_string(info.param.others);
    });

TEST_P(DosStandingSearch, ShouldGoOnWhereItStoodAfterItsFolderWasLetGo) {
  StartSearchInFirst();
  SearchTheOthers();
  ASSERT_TRUE(DosOk(FindNext()));
  EXPECT_EQ(FoundName(), "B.COM");
  ASSERT_TRUE(DosOk(FindNext()));
  EXPECT_EQ(FoundName(), "C.COM");
  EXPECT_TRUE(DosFails(FindNext(), 18));
}

// The folder at the top of the search's path renamed away, and all of it
// made again with other files.
TEST_P(DosStandingSearch, ShouldFindNothingMoreInAFolderRenamedAwayWhenANewOneTookItsName) {
  StartSearchInFirst();
  SearchTheOthers();
  ASSERT_TRUE(DosOk(Rename("C:\\" + Components().front(), "C:\\OLD")));
  std::string made = "C:";
  for (const std::string& part : Components()) ASSERT_TRUE(DosOk(MakeDirectory(made += "\\" + part)));
  Close(MustCreate(Searched() + "\\NEW.COM"));
  Close(MustCreate(Searched() + "\\ZZZ.COM"));
  EXPECT_TRUE(DosFails(FindNext(), 18));
}

TEST_P(DosStandingSearch, ShouldFindNothingMoreInAFolderTheHostRemoved) {
  StartSearchInFirst();
  SearchTheOthers();
  fs::remove_all(Host(HostPlace()));
  EXPECT_TRUE(DosFails(FindNext(), 18));
}

// A name beside the one before (the same text up to its last separator)
// is looked for in the folder found for that one, without a walk from the
// root: only while that folder's listing stands and no name has changed.
// The calls in between name their folders relative to the root, so that
// the name before stays the one DOS remembers.
TEST_F(DosBuffers, ShouldLookForANameBesideTheOneBeforeAfreshOnceAListingOrAFolderChanged) {
  const int others = static_cast<int>(dos::HostDrive::KeptListings) + 1;
  struct Case {
    const char* what;
    std::function<void()> between;
    std::string second;  // what C:\D\B.COM then holds; empty: its path is gone
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, "b"},
      {"its listing let go",
       [&] {
         for (int i = 0; i < others; ++i) EXPECT_TRUE(DosOk(FindFirst(Folder(i) + "\\*.*", 0x00)));
       },
       "b"},
      {"the folder renamed away", [&] { ASSERT_TRUE(DosOk(Rename("D", "E"))); }, ""},
      {"a new folder in its place",
       [&] {
         ASSERT_TRUE(DosOk(Rename("D", "E")));
         ASSERT_TRUE(DosOk(MakeDirectory("D")));
         const uint16_t h = MustCreate("D\\B.COM");
         Write(h, "new");
         Close(h);
       },
       "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kernel.reset();
    fs::remove_all(drive_c);
    WriteHost(Host("D/A.COM"), "a");
    WriteHost(Host("D/B.COM"), "b");
    for (int i = 0; i < others; ++i) WriteHost(Host(Folder(i) + "/X.COM"), "x");
    Start();
    ASSERT_EQ(GetAttributes("C:\\D\\A.COM").cx, 0x20);
    c.between();
    if (c.second.empty()) {
      EXPECT_TRUE(DosFails(Open("C:\\D\\B.COM"), 3));
    } else {
      EXPECT_EQ(ReadWhole("C:\\D\\B.COM"), c.second);
    }
  }
}

// "." and ".." as the last component change the folders the name leads
// to, even where the text before them is that of the name before.
TEST_F(DosBuffers, ShouldTakeDotsAfterTheFolderOfTheNameBeforeAsFolders) {
  WriteHost(Host("D/A.COM"), "a");
  Start();
  ASSERT_EQ(GetAttributes("C:\\D\\A.COM").cx, 0x20);
  Registers folder = GetAttributes("C:\\D\\.");
  ASSERT_TRUE(DosOk(folder));
  EXPECT_EQ(folder.cx, 0x10);
  EXPECT_TRUE(DosFails(GetAttributes("C:\\D\\.."), 3));  // the root has no entry
  EXPECT_EQ(FindAll("C:\\D\\*.COM", 0x00), (Names{"A.COM"}));
  EXPECT_EQ(GetAttributes("C:\\D\\A.COM").cx, 0x20);
}

// A lookup first looks a little after the entry it found last: what was
// removed or made there since must show as it is.
TEST_F(DosBuffers, ShouldFindTheEntriesAfterTheOneFoundLastAsTheyAreNow) {
  for (const char* name : {"A.COM", "B.COM", "C.COM", "D.COM", "E.EXE"}) WriteHost(Host(std::string("D/") + name), name);
  Start();
  ASSERT_EQ(GetAttributes("C:\\D\\A.COM").cx, 0x20);
  ASSERT_TRUE(DosOk(Delete("C:\\D\\B.COM")));
  EXPECT_TRUE(DosFails(GetAttributes("C:\\D\\B.COM"), 2));
  const uint16_t h = MustCreate("C:\\D\\B.COM");
  Write(h, "new");
  Close(h);
  EXPECT_EQ(ReadWhole("C:\\D\\B.COM"), "new");
  EXPECT_EQ(ReadWhole("C:\\D\\D.COM"), "D.COM");
  EXPECT_EQ(ReadWhole("C:\\D\\C.COM"), "C.COM");
  EXPECT_TRUE(DosFails(GetAttributes("C:\\D\\D.EXE"), 2));
  EXPECT_EQ(ReadWhole("C:\\D\\E.EXE"), "E.EXE");
  EXPECT_EQ(ReadWhole("C:\\D\\A.COM"), "A.COM");
}

TEST_F(DosBuffers, ShouldKeepAFileTheProgramMadeInAFolderWhoseListingWouldBeLetGo) {
  const int folders = static_cast<int>(dos::HostDrive::KeptListings) + 2;
  fs::create_directories(Host("MINE"));
  for (int i = 0; i < folders; ++i) WriteHost(Host(Folder(i) + "/X.COM"), "x");
  Start();
  Close(MustCreate("C:\\MINE\\NEW.DAT"));
  for (int i = 0; i < folders; ++i) EXPECT_TRUE(DosOk(FindFirst("C:\\" + Folder(i) + "\\X.COM", 0x00)));
  EXPECT_EQ(FindAll("C:\\MINE\\*.*", 0x00), (Names{"NEW.DAT"}));
}

TEST_F(DosBuffers, ShouldReadRecordAfterRecordTheSameAsOneReadWould) {
  std::string content;
  for (int i = 0; i < 3000; ++i) content.push_back(static_cast<char>('A' + i % 26));
  content += std::string(40000, 'z');
  WriteHost(Host("TABLE.TBL"), content);
  Start();
  const uint16_t h = MustOpen("TABLE.TBL");
  std::string read;
  for (;;) {
    Registers r = Read(h, 87);
    ASSERT_TRUE(DosOk(r));
    read += BufferText(r.ax);
    if (r.ax < 87) break;
  }
  EXPECT_EQ(read, content);
  Close(h);
}

TEST_F(DosBuffers, ShouldReadWhatAnotherHandleWroteAfterTheRecordsWereReadAhead) {
  WriteHost(Host("DATA.DAT"), std::string(1000, 'a'));
  Start();
  const uint16_t reader = MustOpen("DATA.DAT");
  ASSERT_EQ(Read(reader, 10).ax, 10);
  ASSERT_EQ(Read(reader, 10).ax, 10);  // from here the rest is read ahead
  const uint16_t writer = MustOpen("DATA.DAT", 2);
  ASSERT_TRUE(DosOk(Seek(writer, 0, 20)));
  ASSERT_TRUE(DosOk(Write(writer, "NEW")));
  EXPECT_EQ(Read(reader, 5).ax, 5);
  EXPECT_EQ(BufferText(5), "NEWaa");
  // Grown through the other handle: the end is where the host has it.
  ASSERT_TRUE(DosOk(Seek(writer, 2, 0)));
  ASSERT_TRUE(DosOk(Write(writer, "END")));
  Registers end = Seek(reader, 2, 0);
  EXPECT_EQ(uint32_t{end.dx} << 16 | end.ax, 1003u);
  Close(writer);
  Close(reader);
}

TEST_F(DosBuffers, ShouldReportTheSizeAndStampAWrittenFileHasAfterItsClose) {
  WriteHost(Host("LOG.TXT"), "old");
  Start();
  const uint16_t h = MustOpen("LOG.TXT", 2);
  ASSERT_TRUE(DosOk(FindFirst("LOG.TXT", 0x00)));
  EXPECT_EQ(FoundSize(), 3u);
  ASSERT_TRUE(DosOk(Seek(h, 2, 0)));
  ASSERT_TRUE(DosOk(Write(h, " and new")));
  ASSERT_TRUE(DosOk(FindFirst("LOG.TXT", 0x00)));
  EXPECT_EQ(FoundSize(), 11u);
  clock.now = {2001, 2, 3, 6, 4, 5, 6, 0};
  Close(h);
  ASSERT_TRUE(DosOk(FindFirst("LOG.TXT", 0x00)));
  // 2001-02-03 04:05:06, as DOS packs a date and a time.
  EXPECT_EQ(FoundDate(), (2001 - 1980) << 9 | 2 << 5 | 3);
  EXPECT_EQ(FoundTime(), 4 << 11 | 5 << 5 | 6 / 2);
}

// The writes through a handle that made its file are held, and reach the
// host whole and in order at each point where something could see the file
// without them (a seek from the end needs its size), or the program waits,
// or the run ends.
enum class Point { Close, ReadThroughAnotherHandle, Search, Open, Seek, Commit, DiskReset, KeyWait, LaterCalls, EndOfRun };

class DosHeldWrites : public DosTest, public ::testing::WithParamInterface<std::pair<const char*, Point>> {
 protected:
  void Reach(uint16_t h, uint16_t reader) {
    switch (GetParam().second) {
      case Point::Close: Close(h); break;
      case Point::ReadThroughAnotherHandle:
        ASSERT_EQ(Read(reader, 100).ax, 7);
        EXPECT_EQ(BufferText(7), "one,two");
        break;
      case Point::Search:
        ASSERT_TRUE(DosOk(FindFirst("C:\\LIST.TMP", 0x00)));
        EXPECT_EQ(FoundSize(), 7u);
        break;
      case Point::Open: Close(MustOpen("C:\\LIST.TMP")); break;
      case Point::Seek: ASSERT_EQ(Seek(h, 2, 0).ax, 7); break;
      case Point::Commit: ASSERT_TRUE(DosOk(Int21(Registers{.ax = 0x6800, .bx = h}))); break;
      case Point::DiskReset: Int21(Registers{.ax = 0x0D00}); break;
      case Point::KeyWait: kernel->WriteBuffers(); break;
      case Point::LaterCalls:
        for (uint64_t i = 0; i < dos::HandleTable::FlushAfterCalls; ++i) Int21(Registers{.ax = 0x3000});
        break;
      case Point::EndOfRun: kernel.reset(); break;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Points, DosHeldWrites,
                         ::testing::Values(std::pair{"Close", Point::Close},
                                           std::pair{"ReadThroughAnotherHandle", Point::ReadThroughAnotherHandle},
                                           std::pair{"Search", Point::Search}, std::pair{"Open", Point::Open},
                                           std::pair{"Seek", Point::Seek}, std::pair{"Commit", Point::Commit},
                                           std::pair{"DiskReset", Point::DiskReset}, std::pair{"KeyWait", Point::KeyWait},
                                           std::pair{"LaterCalls", Point::LaterCalls},
                                           std::pair{"EndOfRun", Point::EndOfRun}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_P(DosHeldWrites, ShouldReachTheHost) {
  Start();
  const uint16_t h = MustCreate("C:\\LIST.TMP");
  const uint16_t reader = MustOpen("C:\\LIST.TMP");
  ASSERT_EQ(Write(h, "one,").ax, 4);
  ASSERT_EQ(Write(h, "two").ax, 3);
  EXPECT_EQ(ReadHost(Host("LIST.TMP")), "") << "held";
  Reach(h, reader);
  EXPECT_EQ(ReadHost(Host("LIST.TMP")), "one,two");
}

TEST_F(DosBuffers, ShouldHoldNoMoreThanItsBufferAndWriteAFileOpenedAsItWasAtOnce) {
  WriteHost(Host("LOG.TXT"), "old\r\n");
  Start();
  const uint16_t made = MustCreate("C:\\LIST.TMP");
  const std::string record(87, 'r');
  size_t written = 0;
  while (written + record.size() <= dos::HandleTable::WriteBufferBytes) {
    ASSERT_EQ(Write(made, record).ax, record.size());
    written += record.size();
  }
  EXPECT_EQ(ReadHost(Host("LIST.TMP")), "");
  ASSERT_EQ(Write(made, record).ax, record.size());
  EXPECT_EQ(ReadHost(Host("LIST.TMP")).size(), written) << "the full buffer went out before it grew further";

  const uint16_t log = MustOpen("C:\\LOG.TXT", 2);
  ASSERT_TRUE(DosOk(Seek(log, 2, 0)));
  ASSERT_EQ(Write(log, "line\r\n").ax, 6);
  EXPECT_EQ(ReadHost(Host("LOG.TXT")), "old\r\nline\r\n");
}

// The host refuses the held bytes only when they go out: the program hears
// of it at that handle's next write (nothing written, as on a full disk)
// or at its close, never not at all.
TEST_F(DosBuffers, ShouldReportHeldBytesTheHostRefusedAtTheNextWriteOrTheClose) {
  Start();
  const uint16_t first = MustCreate("C:\\ONE.TMP");
  const uint16_t second = MustCreate("C:\\TWO.TMP");
  ASSERT_EQ(Write(first, std::string(40, 'a')).ax, 40);
  ASSERT_EQ(Write(second, std::string(40, 'b')).ax, 40);
  Registers seek, next_write, close;
  WithFileSizeLimit(16, [&] {
    seek = Seek(first, 0, 0);
    next_write = Write(first, "x");
    close = Close(second);
  });
  EXPECT_TRUE(DosOk(seek));
  ASSERT_TRUE(DosOk(next_write));
  EXPECT_EQ(next_write.ax, 0) << "nothing written";
  EXPECT_TRUE(DosFails(close, 0x1D));
  EXPECT_TRUE(DosOk(Close(first)));
}

// A seek from the start or from where the handle stands needs no size: the
// held run stays held, and a write away from its end sends it out first,
// so the bytes land in the order the program wrote them.
TEST_F(DosBuffers, ShouldWriteHeldBytesInOrderAfterASeekBack) {
  Start();
  const uint16_t h = MustCreate("C:\\LIST.TMP");
  ASSERT_EQ(Write(h, "one,two").ax, 7);
  ASSERT_TRUE(DosOk(Seek(h, 0, 0)));
  ASSERT_TRUE(DosOk(Seek(h, 1, 4)));
  EXPECT_EQ(ReadHost(Host("LIST.TMP")), "") << "still held";
  ASSERT_EQ(Write(h, "TWO").ax, 3);
  ASSERT_TRUE(DosOk(Seek(h, 0, 0)));
  ASSERT_EQ(Write(h, "O").ax, 1);
  EXPECT_TRUE(DosOk(Close(h)));
  EXPECT_EQ(ReadHost(Host("LIST.TMP")), "One,TWO");
}

// Held bytes the host refused, where the program never hears of it: the
// handle is let go first. The user is told which file lost how many bytes;
// what the program was told of stays unsaid.
TEST_F(DosBuffers, ShouldTellTheHeldBytesTheHostRefusedWhenTheProgramCannotHearOfThem) {
  const struct {
    const char* when;
    bool flush_before;  // the held bytes went out (and failed) at a key wait
    bool closed;        // the program closed the handle and heard error 1Dh
    uint64_t lost;
  } table[] = {
      {"let go with the bytes held", false, false, 24},
      {"let go after a failed write-out", true, false, 24},
      {"closed by the program", true, true, 0},
  };
  for (const auto& row : table) {
    Start();
    const uint16_t h = MustCreate("C:\\LIST.TMP");
    ASSERT_EQ(Write(h, std::string(40, 'a')).ax, 40) << row.when;
    std::vector<LostWrite> lost;
    WithFileSizeLimit(16, [&] {
      if (row.flush_before) kernel->WriteBuffers();
      if (row.closed) {
        EXPECT_TRUE(DosFails(Close(h), 0x1D)) << row.when;
      }
      lost = kernel->CloseFiles();
    });
    EXPECT_EQ(ReadHost(Host("LIST.TMP")), std::string(16, 'a')) << row.when;
    if (row.lost == 0) {
      EXPECT_TRUE(lost.empty()) << row.when;
      continue;
    }
    ASSERT_EQ(lost.size(), 1u) << row.when;
    EXPECT_EQ(fs::path(lost[0].host_path).filename(), "LIST.TMP") << row.when;
    EXPECT_EQ(lost[0].bytes, row.lost) << row.when;
    EXPECT_EQ(lost[0].host_errno, EFBIG) << row.when;
    EXPECT_TRUE(kernel->CloseFiles().empty()) << "said once";
  }
}

// Once held bytes are lost, the sizes DOS tells are those of the file the
// program will find: its SFT entry, a seek from the end, and the end its
// later writes extend.
TEST_F(DosBuffers, ShouldTellTheHostsSizeOnceHeldBytesWereLost) {
  const struct {
    const char* how;
    bool at_key_wait;  // else the seek from the end sends them out
  } table[] = {{"key wait", true}, {"seek from the end", false}};
  for (const auto& row : table) {
    Start();
    const uint16_t h = MustCreate("C:\\LIST.TMP");
    ASSERT_EQ(Write(h, std::string(40, 'a')).ax, 40) << row.how;
    Registers end;
    WithFileSizeLimit(16, [&] {
      if (row.at_key_wait) kernel->WriteBuffers();
      end = Seek(h, 2, 0);
    });
    ASSERT_TRUE(DosOk(end)) << row.how;
    EXPECT_EQ(uint32_t{end.dx} << 16 | end.ax, 16u) << row.how;
    EXPECT_EQ(memory.DwordAt(FlatMemory::Next(SftEntryOf(h), 0x11)), 16u) << row.how;
    ASSERT_TRUE(DosOk(Write(h, "b"))) << row.how;  // told of the loss: nothing written
    ASSERT_EQ(Write(h, "end").ax, 3) << row.how;
    EXPECT_EQ(memory.DwordAt(FlatMemory::Next(SftEntryOf(h), 0x11)), 19u) << row.how;
    EXPECT_TRUE(DosOk(Close(h))) << row.how;
    EXPECT_EQ(ReadHost(Host("LIST.TMP")), std::string(16, 'a') + "end") << row.how;
  }
}

// A file renamed while open, itself or with its folder, is listed under its
// new name when it closes: what DOS knew of that name is forgotten too.
TEST_F(DosBuffers, ShouldReportTheSizeAndStampOfAFileRenamedWhileOpenAfterItsClose) {
  const struct {
    const char* from;
    const char* to;
    const char* found;
  } table[] = {
      {"C:\\D\\LOG.TXT", "C:\\D\\NEW.TXT", "C:\\D\\NEW.TXT"},
      {"C:\\D", "C:\\E", "C:\\E\\LOG.TXT"},
  };
  for (const auto& row : table) {
    fs::remove_all(drive_c);
    WriteHost(Host("D/LOG.TXT"), "old");
    clock.now = {1999, 12, 7, 2, 8, 5, 10, 42};
    Start();
    const uint16_t h = MustOpen("C:\\D\\LOG.TXT", 2);
    ASSERT_TRUE(DosOk(Seek(h, 2, 0)));
    ASSERT_EQ(Write(h, "+1").ax, 2);
    ASSERT_TRUE(DosOk(Rename(row.from, row.to))) << row.from;
    ASSERT_TRUE(DosOk(FindFirst(row.found, 0x00))) << row.found;
    EXPECT_EQ(FoundSize(), 5u) << row.found;
    ASSERT_EQ(Write(h, "+2").ax, 2);
    clock.now = {2001, 2, 3, 6, 4, 5, 6, 0};
    EXPECT_TRUE(DosOk(Close(h)));
    ASSERT_TRUE(DosOk(FindFirst(row.found, 0x00))) << row.found;
    EXPECT_EQ(FoundSize(), 7u) << row.found;
    EXPECT_EQ(FoundDate(), (2001 - 1980) << 9 | 2 << 5 | 3) << row.found;
  }
}

}  // namespace
}  // namespace zv::pc::dos_test
