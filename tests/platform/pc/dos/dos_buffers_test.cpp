// What DOS keeps so that a pass over thousands of files stays cheap: a few
// folder listings at a time, records read ahead, sizes and stamps learnt at
// the open. None of it may show: every call answers as if asked afresh.
#include <string>
#include <vector>

#include "platform/pc/dos/dos_fixture.h"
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

// A search stands in FIRST while every other folder is searched, each in the
// default DTA's place: the first search's DTA is saved and put back around
// them, as a program with two DTAs would have it.
class DosStandingSearch : public DosTest, public ::testing::WithParamInterface<int> {
 protected:
  void StartSearchInFirst(int others) {
    for (const char* name : {"A.COM", "B.COM", "C.COM"}) WriteHost(Host(std::string("FIRST/") + name), "x");
    for (int i = 0; i < others; ++i) WriteHost(Host(Folder(i) + "/X.COM"), "x");
    Start();
    ASSERT_TRUE(DosOk(FindFirst("C:\\FIRST\\*.COM", 0x00)));
    EXPECT_EQ(FoundName(), "A.COM");
  }
  void SearchTheOthers(int others) {
    std::vector<uint8_t> saved(43);
    for (size_t i = 0; i < saved.size(); ++i) saved[i] = memory.At(FlatMemory::Next(Dta(), static_cast<uint16_t>(i)));
    for (int i = 0; i < others; ++i) EXPECT_TRUE(DosOk(FindFirst("C:\\" + Folder(i) + "\\*.COM", 0x00)));
    for (size_t i = 0; i < saved.size(); ++i) memory.Write(FlatMemory::Next(Dta(), static_cast<uint16_t>(i)).Linear(), saved[i]);
  }
};

// Beyond the listings kept, and beyond the folders remembered at all.
INSTANTIATE_TEST_SUITE_P(Folders, DosStandingSearch,
                         ::testing::Values(static_cast<int>(dos::HostDrive::KeptListings) + 2,
                                           static_cast<int>(dos::HostDrive::KeptFolders + dos::HostDrive::KeptListings) + 2));

TEST_P(DosStandingSearch, ShouldGoOnWhereItStoodAfterItsFolderWasLetGo) {
  StartSearchInFirst(GetParam());
  SearchTheOthers(GetParam());
  ASSERT_TRUE(DosOk(FindNext()));
  EXPECT_EQ(FoundName(), "B.COM");
  ASSERT_TRUE(DosOk(FindNext()));
  EXPECT_EQ(FoundName(), "C.COM");
  EXPECT_TRUE(DosFails(FindNext(), 18));
}

TEST_P(DosStandingSearch, ShouldFindNothingMoreInAFolderRenamedAwayWhenANewOneTookItsName) {
  StartSearchInFirst(GetParam());
  SearchTheOthers(GetParam());
  ASSERT_TRUE(DosOk(Rename("C:\\FIRST", "C:\\OLD")));
  ASSERT_TRUE(DosOk(MakeDirectory("C:\\FIRST")));
  Close(MustCreate("C:\\FIRST\\NEW.COM"));
  Close(MustCreate("C:\\FIRST\\ZZZ.COM"));
  EXPECT_TRUE(DosFails(FindNext(), 18));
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

}  // namespace
}  // namespace zv::pc::dos_test
