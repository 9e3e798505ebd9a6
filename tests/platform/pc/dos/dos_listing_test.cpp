// How a host folder is listed: in the order of the names' text, with the
// host's own spelling kept for every call that reaches the host, whole
// however big the folder, and made afresh once it was let go.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/pc/dos/dos_fixture.h"
#include "platform/pc/dos/host_drive.h"

namespace zv::pc::dos_test {
namespace {

using Names = std::vector<std::string>;

class DosListing : public DosTest {
 protected:
  // More folders than the drive keeps listed, each in a top folder of its
  // own, so that every folder above a search is let go as well.
  void ListOthers() {
    for (int i = 0; i < Others; ++i) {
      EXPECT_TRUE(DosOk(FindFirst("C:\\O" + std::to_string(i) + "\\IN\\*.*", 0x00)));
    }
  }
  void MakeOthers() {
    for (int i = 0; i < Others; ++i) WriteHost(Host("O" + std::to_string(i) + "/IN/X.COM"), "x");
  }
  static constexpr int Others = static_cast<int>(dos::HostDrive::KeptListings) + 3;
};

TEST_F(DosListing, ShouldListNamesInTheOrderOfTheirText) {
  // Where a name part ends its text goes on with a dot, which sorts above
  // '!', '#' to ')' and '-' and below the rest: the blank-padded forms would
  // order these otherwise.
  const Names names = {"A",        "A.B",      "A!",  "A-",      "A.!",        "A#.X", "AB",  "AA",
                       "A.BC",     "A~",       "A.-", "0",       "_",          "{",    "A$B", "ABCDEFGH",
                       "ABCDEFGH.I", "ABCDEFG", "ABCDEFG!.A", "B.A", "B-.Z", "B"};
  for (const std::string& name : names) WriteHost(Host(name), "x");
  Start();
  Names sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(FindAll("*.*", 0x00), sorted);
  for (const std::string& name : names) EXPECT_TRUE(DosOk(FindFirst(name, 0x00))) << name;
}

TEST_F(DosListing, ShouldReachTheHostFileAsTheHostSpellsIt) {
  WriteHost(Host("sub/MiXeD.tXt"), "mixed");
  WriteHost(Host("sub/lower.c"), "lower");
  WriteHost(Host("sub/gone.ext"), "gone");
  Start();
  EXPECT_EQ(FindAll("C:\\SUB\\*.*", 0x00), (Names{"GONE.EXT", "LOWER.C", "MIXED.TXT"}));
  EXPECT_EQ(ReadWhole("C:\\SUB\\MIXED.TXT"), "mixed");
  ASSERT_TRUE(DosOk(SetAttributes("C:\\SUB\\LOWER.C", 0x01)));
  EXPECT_EQ(GetAttributes("C:\\SUB\\LOWER.C").cx, 0x01);
  ASSERT_TRUE(DosOk(Rename("C:\\SUB\\LOWER.C", "C:\\SUB\\NEW.C")));
  ASSERT_TRUE(DosOk(SetAttributes("C:\\SUB\\NEW.C", 0x20)));
  ASSERT_TRUE(DosOk(Delete("C:\\SUB\\GONE.EXT")));
  EXPECT_FALSE(fs::exists(Host("sub/gone.ext")));
  EXPECT_FALSE(fs::exists(Host("sub/lower.c")));
  EXPECT_EQ(ReadHost(Host("sub/NEW.C")), "lower");
  EXPECT_EQ(FindAll("C:\\SUB\\*.*", 0x00), (Names{"MIXED.TXT", "NEW.C"}));
}

// A folder whose entries take several blocks of the host's listing is
// counted through first and read again: every entry must be there once.
TEST_F(DosListing, ShouldListAFolderOfThousandsOfFilesWhole) {
  Names names;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "F" + std::to_string(1000000 + i) + (i % 2 == 0 ? ".COM" : ".EXE");
    // Every third one spelled in lower case by the host.
    if (i % 3 == 0) std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::tolower(c); });
    WriteHost(Host("BIG/" + name), "x");
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::toupper(c); });
    names.push_back(name);
  }
  Start();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(FindAll("C:\\BIG\\*.*", 0x00), names);
  EXPECT_EQ(ReadWhole("C:\\BIG\\F1000003.EXE"), "x");
}

TEST_F(DosListing, ShouldSeeWhatTheHostChangedInAFolderOnceItsListingWasLetGo) {
  WriteHost(Host("FIRST/A.COM"), "a");
  WriteHost(Host("FIRST/C.COM"), "c");
  MakeOthers();
  Start();
  EXPECT_EQ(FindAll("C:\\FIRST\\*.COM", 0x00), (Names{"A.COM", "C.COM"}));
  WriteHost(Host("FIRST/B.COM"), "b");
  fs::remove(Host("FIRST/C.COM"));
  ListOthers();
  EXPECT_EQ(FindAll("C:\\FIRST\\*.COM", 0x00), (Names{"A.COM", "B.COM"}));
  EXPECT_EQ(ReadWhole("C:\\FIRST\\B.COM"), "b");
}

}  // namespace
}  // namespace zv::pc::dos_test
