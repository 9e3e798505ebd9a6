// DOS attributes kept beside the host files: defaults, what read-only
// forbids, and that they outlive the run.
#include <string>

#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

class DosAttributes : public DosTest {
 protected:
  uint16_t AttributesOf(std::string_view name) {
    Registers r = GetAttributes(name);
    EXPECT_TRUE(DosOk(r)) << name;
    return r.cx;
  }
};

TEST_F(DosAttributes, FilesStartWithArchiveAndFoldersWithDirectory) {
  WriteHost(Host("ZV/VI98.CFG"), "cfg");
  Start();
  EXPECT_EQ(AttributesOf("C:\\ZV\\VI98.CFG"), 0x20);
  EXPECT_EQ(AttributesOf("C:\\ZV"), 0x10);
  EXPECT_TRUE(DosFails(GetAttributes("C:\\ZV\\NONE.CFG"), 2));
  EXPECT_TRUE(DosFails(GetAttributes("C:\\NONE\\VI98.CFG"), 3));
}

TEST_F(DosAttributes, AttributesSetInOneRunAreThereInTheNext) {
  WriteHost(Host("ZV/VI98.TBL"), "table");
  fs::create_directories(Host("ZV/HIDE"));
  Start();
  EXPECT_TRUE(DosOk(SetAttributes("C:\\ZV\\VI98.TBL", 0x02)));
  EXPECT_TRUE(DosOk(SetAttributes("C:\\ZV\\HIDE", 0x02)));
  Close(MustCreate("C:\\ZV\\VI98.LOG", 0x03));

  Start();  // a new run on the same machine folder
  EXPECT_EQ(AttributesOf("C:\\ZV\\VI98.TBL"), 0x02);
  EXPECT_EQ(AttributesOf("C:\\ZV\\HIDE"), 0x12);
  EXPECT_EQ(AttributesOf("C:\\ZV\\VI98.LOG"), 0x03);
  // The file that keeps them is no DOS name.
  EXPECT_EQ(FindAll("C:\\ZV\\*.*", 0x16).size(), 3u);
  EXPECT_TRUE(fs::exists(Host("ZV/.zvattr")));

  EXPECT_TRUE(DosOk(SetAttributes("C:\\ZV\\VI98.TBL", 0x20)));
  Start();
  EXPECT_EQ(AttributesOf("C:\\ZV\\VI98.TBL"), 0x20);
}

TEST_F(DosAttributes, ReadOnlyRefusesWritingAndDeletingButNotReading) {
  WriteHost(Host("COMMAND.COM"), "shell");
  Start();
  SetAttributes("COMMAND.COM", 0x21);
  EXPECT_TRUE(DosFails(Open("COMMAND.COM", 1), 5));
  EXPECT_TRUE(DosFails(Open("COMMAND.COM", 2), 5));
  EXPECT_TRUE(DosFails(Delete("COMMAND.COM"), 5));
  EXPECT_EQ(ReadWhole("COMMAND.COM"), "shell");
  // As the fingerprint does: archive only while it reads, then back.
  EXPECT_TRUE(DosOk(SetAttributes("COMMAND.COM", 0x20)));
  EXPECT_TRUE(DosOk(Open("COMMAND.COM", 2)));
}

TEST_F(DosAttributes, DirectoryAndVolumeBitsCannotBeSetOnFiles) {
  WriteHost(Host("F.TXT"), "f");
  fs::create_directories(Host("D"));
  Start();
  EXPECT_TRUE(DosFails(SetAttributes("F.TXT", 0x10), 5));
  EXPECT_TRUE(DosFails(SetAttributes("F.TXT", 0x08), 5));
  EXPECT_TRUE(DosFails(Create("V.TXT", 0x08), 5));
  EXPECT_TRUE(DosOk(SetAttributes("D", 0x12)));
  EXPECT_EQ(AttributesOf("D"), 0x12);
  EXPECT_EQ(AttributesOf("F.TXT"), 0x20);
}

TEST_F(DosAttributes, AttributesGoWithRenamesAndNotToANewFileOfADeletedName) {
  WriteHost(Host("OLD.DAT"), "x");
  WriteHost(Host("GONE.DAT"), "x");
  Start();
  SetAttributes("OLD.DAT", 0x06);
  SetAttributes("GONE.DAT", 0x02);
  EXPECT_TRUE(DosOk(Rename("OLD.DAT", "NEW.DAT")));
  EXPECT_EQ(AttributesOf("NEW.DAT"), 0x06);
  EXPECT_TRUE(DosOk(Delete("GONE.DAT")));
  Close(MustCreate("GONE.DAT", 0x00));
  Close(MustCreate("OLD.DAT", 0x20));
  Start();
  EXPECT_EQ(AttributesOf("NEW.DAT"), 0x06);
  EXPECT_EQ(AttributesOf("GONE.DAT"), 0x00);
  EXPECT_EQ(AttributesOf("OLD.DAT"), 0x20);
}

TEST_F(DosAttributes, DamagedLinesAndLinesOfVanishedFilesAreIgnored) {
  WriteHost(Host("A.COM"), "a");
  WriteHost(Host("B.COM"), "b");
  WriteHost(Host(".zvattr"), "A.COM 2\nB.COM 07\nb.com 01\nC.COM 01\nA.COM XY\n\n");
  Start();
  EXPECT_EQ(AttributesOf("A.COM"), 0x20);
  EXPECT_EQ(AttributesOf("B.COM"), 0x07);
  Close(MustCreate("C.COM", 0x20));
  EXPECT_EQ(AttributesOf("C.COM"), 0x20);
}

}  // namespace
}  // namespace zv::pc::dos_test
