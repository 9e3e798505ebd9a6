// Find first and next over host folders: which entries the attribute mask
// lets through, which host names DOS sees at all, and what lands in the DTA.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

using Names = std::vector<std::string>;

// Host files are written before Start, and attributes that the host cannot hold are set through
// DOS after it.
class DosFind : public DosTest {
 protected:
  // For tests about which names are found; those that compare FindAll directly also fix the order.
  Names Sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DosFind, MaskAddsHiddenSystemAndDirectoriesOnlyWhenAsked) {
  for (const char* name : {"PLAIN.COM", "RO.COM", "HIDDEN.COM", "SYSTEM.COM", "BOTH.COM"}) WriteHost(Host(name), "x");
  // The folder is named .COM so that the same pattern matches it and only the mask decides.
  fs::create_directories(Host("SUB.COM"));
  Start();
  SetAttributes("RO.COM", 0x21);
  SetAttributes("HIDDEN.COM", 0x22);
  SetAttributes("SYSTEM.COM", 0x24);
  SetAttributes("BOTH.COM", 0x06);

  struct Case {
    uint8_t mask;
    Names found;
  };
  // Each hidden, system or directory bit a name carries must be in the mask. BOTH.COM, with 06h,
  // is absent under 02h and 04h alone and appears only when both are asked for.
  const Case cases[] = {
      {0x00, {"PLAIN.COM", "RO.COM"}},
      {0x21, {"PLAIN.COM", "RO.COM"}},  // read-only and archive bits do not narrow
      {0x02, {"HIDDEN.COM", "PLAIN.COM", "RO.COM"}},
      {0x04, {"PLAIN.COM", "RO.COM", "SYSTEM.COM"}},
      {0x06, {"BOTH.COM", "HIDDEN.COM", "PLAIN.COM", "RO.COM", "SYSTEM.COM"}},
      {0x10, {"PLAIN.COM", "RO.COM", "SUB.COM"}},
      {0x16, {"BOTH.COM", "HIDDEN.COM", "PLAIN.COM", "RO.COM", "SUB.COM", "SYSTEM.COM"}},
      {0x08, {}},  // the volume label alone: these drives have none
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(FindAll("*.COM", c.mask)), c.found) << "mask " << int{c.mask};
  // A search that finds nothing at all ends with the same 12h as one that has run out.
  EXPECT_TRUE(DosFails(FindFirst("*.COM", 0x08), 0x12));
}

TEST_F(DosFind, HostNamesThatAreNot83NamesAreInvisibleAndCannotBeOpened) {
  // Only ok.txt fits 8.3: the others have a base name that is too long or missing, two dots, a
  // letter outside ASCII or a space.
  for (const char* name : {"longfilename.txt", ".profile", "a.b.c", "caf\xc3\xa9.txt", "with space", "ok.txt"}) {
    WriteHost(Host(name), "x");
  }
  ::mkfifo(Host("pipe").c_str(), 0600);
  Start();
  // Mask 16h admits hidden, system and directory entries, so a missing name was left out for its
  // form or kind and not by the mask.
  EXPECT_EQ(FindAll("*.*", 0x16), Names{"OK.TXT"});
  EXPECT_TRUE(DosFails(Open("longfilename.txt"), 2));  // DOS cuts it to LONGFILE.TXT
  // The name fits, but the entry is a FIFO and no regular file. A plain open of it on the host
  // would wait for a writer.
  EXPECT_TRUE(DosFails(Open("PIPE"), 2));
}

TEST_F(DosFind, NamesDifferingOnlyInCaseShowAsOneTheSameEveryRun) {
  WriteHost(Host("data.txt"), "lower");
  WriteHost(Host("Data.txt"), "mixed");
  WriteHost(Host("DATA.TXT"), "upper");
  Start();
  // Three host names fold into one DOS name, and the one already in upper case must win, whatever
  // order the host lists them in.
  EXPECT_EQ(FindAll("*.*", 0), Names{"DATA.TXT"});
  EXPECT_EQ(ReadWhole("data.txt"), "upper");
}

TEST_F(DosFind, DtaCarriesAttributeStampSizeAndUpperCaseName) {
  WriteHost(Host("readme.txt"), "twelve bytes");
  // DOS stamps are local time. mktime turns the local fields into host time, and the -1 lets it
  // work out daylight saving itself.
  std::tm local{};
  local.tm_year = 1997 - 1900, local.tm_mon = 4, local.tm_mday = 21;
  local.tm_hour = 13, local.tm_min = 45, local.tm_sec = 30, local.tm_isdst = -1;
  struct timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ::utimensat(AT_FDCWD, Host("readme.txt").c_str(), times, 0);
  fs::create_directories(Host("SUB"));
  Start();

  ASSERT_TRUE(DosOk(FindFirst("C:\\README.TXT", 0)));
  EXPECT_EQ(FoundName(), "README.TXT");
  // A host file with no DOS attributes set shows just the archive bit.
  EXPECT_EQ(FoundAttribute(), 0x20);
  EXPECT_EQ(FoundSize(), 12u);
  // 13:45:30 packs as 13, 45 and 30 / 2 = 15; 1997 is year 17 from 1980, and tm_mon 4, counted
  // from 0, is month 5.
  EXPECT_EQ(FoundTime(), (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(FoundDate(), (17 << 9) | (5 << 5) | 21);
  EXPECT_TRUE(DosFails(FindNext(), 0x12));

  // Even by its exact name a folder is found only with bit 10h in the mask. Its size is reported
  // as 0.
  ASSERT_TRUE(DosOk(FindFirst("SUB", 0x10)));
  EXPECT_EQ(FoundAttribute(), 0x10);
  EXPECT_EQ(FoundSize(), 0u);
}

TEST_F(DosFind, PatternsSelectOverARealFolder) {
  for (const char* name : {"A.TXT", "AB.TXT", "ABC.TXT", "README", "ZV.EXE", "ZV.EX"}) WriteHost(Host(name), "x");
  Start();
  // A pattern without a dot asks for an empty extension, so only README matches, while "*.*" also
  // takes names without one.
  EXPECT_EQ(FindAll("*", 0), Names{"README"});
  EXPECT_EQ(FindAll("*.*", 0).size(), 6u);
  // A question mark also matches the blank after a short name, so A.TXT fits and ABC.TXT does not.
  // The results are compared unsorted, so they must come in name order.
  EXPECT_EQ(FindAll("A?.TXT", 0), (Names{"A.TXT", "AB.TXT"}));
  EXPECT_EQ(FindAll("*.EX?", 0), (Names{"ZV.EX", "ZV.EXE"}));
  EXPECT_EQ(FindAll("NONE.*", 0), Names{});
  EXPECT_TRUE(DosFails(FindFirst("C:\\NODIR\\*.*", 0), 3));
}

TEST_F(DosFind, SearchesInTwoDtasGoOnIndependently) {
  for (const char* name : {"ONE.COM", "TWO.COM", "SUB/X.EXE", "SUB/Y.EXE"}) WriteHost(Host(name), "x");
  Start();
  // The search state and the found entry take 43 bytes at the start of a DTA, so areas 100h apart
  // do not overlap.
  const FarAddress outer{Data, 0x2000}, inner{Data, 0x2100};
  Int21(Registers{.ax = 0x1A00, .dx = outer.offset, .ds = Data});
  ASSERT_TRUE(DosOk(FindFirst("*.COM", 0)));
  Names seen{FoundName()};
  Int21(Registers{.ax = 0x1A00, .dx = inner.offset, .ds = Data});
  // The inner search runs to its end between the first and second step of the outer one. It may
  // leave no trace there, because each search keeps its state in its own DTA.
  EXPECT_EQ(FindAll("SUB\\*.EXE", 0), (Names{"X.EXE", "Y.EXE"}));
  Int21(Registers{.ax = 0x1A00, .dx = outer.offset, .ds = Data});
  // Function 1Ah has pointed back to the outer DTA, which is all that FindNext needs to go on from
  // ONE.COM.
  ASSERT_TRUE(DosOk(FindNext()));
  seen.push_back(FoundName());
  EXPECT_EQ(seen, (Names{"ONE.COM", "TWO.COM"}));
  EXPECT_EQ(Dta().offset, outer.offset);
}

TEST_F(DosFind, SearchSeesTheProgramsOwnCreatesAndDeletes) {
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) WriteHost(Host(name), "x");
  Start();
  ASSERT_TRUE(DosOk(FindFirst("*.DAT", 0)));
  EXPECT_EQ(FoundName(), "A.DAT");
  // B.DAT would have been next and D.DAT is new, so the running search has to skip the one and
  // pick up the other.
  Delete("B.DAT");
  Close(MustCreate("D.DAT"));
  Names rest;
  for (Registers r = FindNext(); !r.Carry(); r = FindNext()) rest.push_back(FoundName());
  EXPECT_EQ(rest, (Names{"C.DAT", "D.DAT"}));
  EXPECT_EQ(Sorted(FindAll("*.DAT", 0)), (Names{"A.DAT", "C.DAT", "D.DAT"}));
}

TEST_F(DosFind, FindNextWithoutASearchFindsNothing) {
  Start();
  // No search has filled the DTA yet, and FindNext must answer "no more files" instead of acting
  // on what lies there.
  EXPECT_TRUE(DosFails(FindNext(), 0x12));
  // The length is given because the bytes contain zeros, at which a plain literal would end. The
  // state lies in memory that the program can write, so it may hold values no search left there.
  memory.Put(Dta(), std::string("\x03???????????\x00\x00\x00\x99\x99", 17));  // a forged state
  EXPECT_TRUE(DosFails(FindNext(), 0x12));
}

// A search keeps its folder in the DTA. More folders than a word can count
// must all be searched, each its own: a limit there once left the files of
// every folder after the 65,534th out of the file table without a word.
TEST_F(DosFind, EveryFolderOfMoreThanAWordsCountIsSearchedAsItself) {
  // Folders by the ten thousand are made and removed at memory speed in a
  // memory file system, where there is one.
  std::error_code ec;
  const bool shm = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
  // The constructor has already set drive C: to its own folder, so both drive_c and config.drives
  // have to be changed before Start.
  TempFolder quick(shm ? fs::path("/dev/shm") : fs::temp_directory_path());
  drive_c = quick.path() / "c";
  config.drives = {{'C', drive_c}};
  // Four more than the 65536 values of a word, so a folder number kept in 16 bits would wrap and
  // send the last four to folders 0 to 3.
  constexpr int Folders = 65540;
  char name[16];
  for (int i = 0; i < Folders; ++i) {
    std::snprintf(name, sizeof name, "D%05d", i);
    fs::create_directories(Host("T") / name);
  }
  // The first folder, the two at the end of a word's range and the last one get files. Each F file
  // carries its folder's number, so a search in the wrong folder shows, and LAST.EXE makes
  // FindNext find the same folder again.
  for (int i : {0, 65534, 65535, 65539}) {
    std::snprintf(name, sizeof name, "D%05d", i);
    WriteHost(Host("T") / name / ("F" + std::to_string(i) + ".COM"), "f");
    WriteHost(Host("T") / name / "LAST.EXE", "l");
  }
  Start();
  std::vector<std::string> found;
  for (int i = 0; i < Folders; ++i) {
    // "C:\T\D00000\*.*" is 15 characters and with its zero fills the 16 bytes of name exactly; a
    // longer pattern would be cut.
    std::snprintf(name, sizeof name, "C:\\T\\D%05d\\*.*", i);
    // Skips the five characters of "C:\T\" and takes the six of the folder name.
    for (const std::string& file : FindAll(name, 0)) found.push_back(std::string(name + 5, 6) + "\\" + file);
  }
  // Folders left empty must add nothing. If 65536 wrapped to 0, F0.COM would turn up a second time
  // under D65536.
  EXPECT_EQ(found, (Names{"D00000\\F0.COM", "D00000\\LAST.EXE", "D65534\\F65534.COM", "D65534\\LAST.EXE",
                          "D65535\\F65535.COM", "D65535\\LAST.EXE", "D65539\\F65539.COM", "D65539\\LAST.EXE"}));
}

}  // namespace
}  // namespace zv::pc::dos_test
