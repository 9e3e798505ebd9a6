// DOS attributes kept beside the host files: defaults, what read-only
// forbids, and that they outlive the run.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/pc/dos/dos_attributes.h"

#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

using dos::AttributeFile;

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

// What the host holds for a name right now, as a later run would read it.
uint8_t OnHost(const fs::path& folder, std::string_view name) {
  const dos::FcbName wanted = dos::ToFcb(name);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const AttributeFile::Text text = AttributeFile::Text::Read(fd);
  ::close(fd);
  for (const AttributeFile::Line& line : AttributeFile::Parse(text.View())) {
    if (line.name == wanted) return line.attributes;
  }
  return 0x20;
}

// Lines appended between two whole writes come in no order: of a name's
// lines the last one counts, and damaged lines count as none.
TEST_F(DosAttributes, TheLastLineOfANameCountsAndDamagedLinesAreIgnored) {
  WriteHost(Host("A.COM"), "a");
  WriteHost(Host("B.COM"), "b");
  WriteHost(Host("A"), "a");
  fs::create_directories(Host("AB"));
  WriteHost(Host(".zvattr"), "B.COM 01\nA.COM 2\nAB 02\nB.COM 07\nb.com 01\nA 04\nA.COM XY\nA 01\nAB 00\n\n");
  Start();
  EXPECT_EQ(AttributesOf("A.COM"), 0x20);
  EXPECT_EQ(AttributesOf("B.COM"), 0x07);
  EXPECT_EQ(AttributesOf("A"), 0x01);
  EXPECT_EQ(AttributesOf("AB"), 0x10);
}

// A file in name order, as one written whole, with damaged lines among its
// lines and entries without a line between them; the same with a line of a
// file gone since; and one with a line appended after them.
TEST_F(DosAttributes, DamagedLinesOfAFileInNameOrderAreIgnored) {
  const char* const texts[] = {"# header\nA.COM 01\nb.com 02\nB.COM 04\nC.COM XY\nE.COM 06\n",
                               "# header\nA.COM 01\nb.com 02\nB.COM 04\nC.COM XY\nC.CO 02\nE.COM 06\n",
                               // A line appended after them: the last line of a name counts.
                               "A.COM 01\nB.COM 04\nC.COM 07\nE.COM 06\nC.COM 20\n"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    const std::string folder = "S" + std::to_string(i);
    for (std::string name : {"A.COM", "B.COM", "C.COM", "D.COM", "E.COM"}) WriteHost(Host(folder + "/" + name), "x");
    WriteHost(Host(folder + "/.zvattr"), texts[i]);
  }
  Start();
  const std::pair<const char*, uint16_t> expected[] = {
      {"A.COM", 0x01}, {"B.COM", 0x04}, {"C.COM", 0x20}, {"D.COM", 0x20}, {"E.COM", 0x06}};
  for (size_t i = 0; i < std::size(texts); ++i) {
    for (const auto& [name, attributes] : expected) {
      const std::string path = "S" + std::to_string(i) + "\\" + name;
      EXPECT_EQ(AttributesOf(path), attributes) << path;
    }
  }
}

// A line for a file gone between runs passes to no new file of its name:
// not in this run, and not in the next one after a kill, when the file
// was never written whole.
TEST_F(DosAttributes, ALineOfAVanishedFilePassesToNoNewFileOfItsName) {
  WriteHost(Host("A.COM"), "a");
  WriteHost(Host("D/F.COM"), "f");
  WriteHost(Host(".zvattr"), "A.COM 01\nC.COM 07\nE 02\nN.COM 06\n");
  Start();
  Close(MustCreate("C.COM", 0x20));
  EXPECT_TRUE(DosOk(MakeDirectory("E")));
  EXPECT_TRUE(DosOk(Rename("D\\F.COM", "N.COM")));
  EXPECT_EQ(AttributesOf("C.COM"), 0x20);
  EXPECT_EQ(AttributesOf("E"), 0x10);
  EXPECT_EQ(AttributesOf("N.COM"), 0x20);
  EXPECT_EQ(OnHost(drive_c, "C.COM"), 0x20);
  EXPECT_EQ(OnHost(drive_c, "E"), 0x00);
  EXPECT_EQ(OnHost(drive_c, "N.COM"), 0x20);
  EXPECT_EQ(OnHost(drive_c, "A.COM"), 0x01);
}

// A line of the default value (a change undone, the file not yet written
// whole) counts too when its entry goes: an entry of the other kind made
// under the name in this run does not get it in the next.
TEST_F(DosAttributes, ADefaultLineOfAGoneEntryPassesToNoEntryOfTheOtherKind) {
  fs::create_directories(Host("X"));
  WriteHost(Host("Y"), "y");
  WriteHost(Host(".zvattr"), "X 02\nX 00\nY 01\nY 20\n");
  WriteHost(Host("W/.zvattr"), "Z 01\n");
  Start();
  EXPECT_TRUE(DosOk(RemoveDirectory("X")));
  Close(MustCreate("X", 0x20));
  EXPECT_TRUE(DosOk(Delete("Y")));
  EXPECT_TRUE(DosOk(MakeDirectory("Y")));
  // One the program made over a stale line, gone again; the run killed
  // then, before the end of the run writes the file whole.
  Close(MustCreate("W\\Z", 0x20));
  EXPECT_TRUE(DosOk(Delete("W\\Z")));
  EXPECT_TRUE(DosOk(MakeDirectory("W\\Z")));
  const bool left = fs::exists(Host("W/.zvattr"));
  const std::string as_killed = left ? ReadHost(Host("W/.zvattr")) : "";
  Start();
  EXPECT_EQ(AttributesOf("X"), 0x20);
  EXPECT_EQ(AttributesOf("Y"), 0x10);
  if (left) WriteHost(Host("W/.zvattr"), as_killed);
  Start();
  EXPECT_EQ(AttributesOf("W\\Z"), 0x10);
}

// A kill may come after any call: a change DOS reported as made must be on
// the host by then. The file is folded together when the run ends.
TEST_F(DosAttributes, EveryChangeIsOnTheHostWhenItsCallReturns) {
  WriteHost(Host("A.COM"), "a");
  WriteHost(Host("B.COM"), "b");
  WriteHost(Host("C.COM"), "c");
  Start();
  EXPECT_TRUE(DosOk(SetAttributes("A.COM", 0x01)));
  EXPECT_EQ(OnHost(drive_c, "A.COM"), 0x01);
  EXPECT_TRUE(DosOk(SetAttributes("B.COM", 0x06)));
  EXPECT_TRUE(DosOk(SetAttributes("A.COM", 0x21)));
  EXPECT_EQ(OnHost(drive_c, "A.COM"), 0x21);
  EXPECT_EQ(OnHost(drive_c, "B.COM"), 0x06);
  // Archive only is held over a read of the file, and written through by
  // the next call of another kind.
  EXPECT_TRUE(DosOk(SetAttributes("B.COM", 0x20)));
  EXPECT_TRUE(DosOk(FindFirst("*.*", 0)));
  EXPECT_EQ(OnHost(drive_c, "B.COM"), 0x20);
  EXPECT_TRUE(DosOk(SetAttributes("C.COM", 0x04)));
  EXPECT_TRUE(DosOk(SetAttributes("C.COM", 0x20)));  // held to the end of the run

  kernel.reset();
  EXPECT_EQ(ReadHost(Host(".zvattr")),
            "# DOS attributes of the files in this folder (hexadecimal)\nA.COM 21\n");
}

// What a check does to a read-only, hidden or system file: archive only
// for the read, then the old value back. The host sees nothing of it, not
// even at the end of the run, so a folder of such files costs what a folder
// of plain ones does.
TEST_F(DosAttributes, ArchiveOnlyForAReadAndBackWritesNothing) {
  WriteHost(Host("BIN/A.COM"), "a");
  WriteHost(Host("BIN/B.COM"), "b");
  WriteHost(Host("BIN/.zvattr"), "A.COM 00\nB.COM 07\n");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(Host("BIN/.zvattr"), old);
  Start();
  for (std::string name : {"C:\\BIN\\A.COM", "C:\\BIN\\B.COM"}) {
    const uint16_t before = AttributesOf(name);
    EXPECT_TRUE(DosOk(SetAttributes(name, 0x20)));
    uint16_t h = MustOpen(name, 0);
    EXPECT_TRUE(DosOk(Seek(h, 2, 0)));
    EXPECT_TRUE(DosOk(Seek(h, 0, 0)));
    EXPECT_TRUE(DosOk(Read(h, 100)));
    EXPECT_TRUE(DosOk(Close(h)));
    EXPECT_EQ(AttributesOf(name), 0x20);
    EXPECT_TRUE(DosOk(SetAttributes(name, before)));
    EXPECT_TRUE(DosOk(FindFirst(name, 0x06)));
  }
  kernel.reset();
  EXPECT_EQ(fs::last_write_time(Host("BIN/.zvattr")), old);
  EXPECT_EQ(ReadHost(Host("BIN/.zvattr")), "A.COM 00\nB.COM 07\n");
}

// A disk that fills up while the file is written whole: the old file stays
// and no temporary is left beside it.
TEST_F(DosAttributes, AFailedWholeWriteLeavesNoTemporary) {
  WriteHost(Host(".zvattr"), "A.COM 01\n");
  const std::vector<AttributeFile::Line> lines{{dos::ToFcb("A.COM"), 0x07}, {dos::ToFcb("B.COM"), 0x01}};
  bool written = true;
  WithFileSizeLimit(16, [&] { written = AttributeFile::Write(drive_c, lines); });
  EXPECT_FALSE(written);
  EXPECT_FALSE(fs::exists(Host(".zvattr.new")));
  EXPECT_EQ(ReadHost(Host(".zvattr")), "A.COM 01\n");
}

}  // namespace
}  // namespace zv::pc::dos_test
