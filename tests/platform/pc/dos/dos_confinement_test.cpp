// No DOS path, pattern or attribute call reaches outside its drive's host
// folder: not through "..", not through host paths, not through links.
#include <unistd.h>

#include <string>

#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

// Beside the drive's folder, the secret it must never show: the machine
// folder holds c/ and, here, outside/ with passwd in it.
class DosConfinement : public DosTest {
 protected:
  // The files are laid out before any test calls Start(). SECRET.TXT lies directly above the
  // drive's folder, so a single ".." that got through would reach it.
  DosConfinement() {
    outside = temp.path() / "outside";
    WriteHost(outside / "passwd", "root:x:0:0");
    WriteHost(temp.path() / "SECRET.TXT", "secret");
    WriteHost(Host("INSIDE.TXT"), "inside");
  }

  // The contents show an overwrite or a delete, the count shows a file added to the outside
  // folder. Tests call it last, after their hostile calls.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(ReadHost(outside / "passwd"), "root:x:0:0");
    EXPECT_EQ(ReadHost(temp.path() / "SECRET.TXT"), "secret");
    EXPECT_EQ(fs::directory_entry(outside).exists(), true);
    size_t files = 0;
    for (auto it = fs::directory_iterator(outside); it != fs::directory_iterator(); ++it) ++files;
    EXPECT_EQ(files, 1u) << "something was made outside the drive";
  }

  fs::path outside;
};

TEST_F(DosConfinement, HostilePathsStayInsideTheDrive) {
  Start();
  const std::string absolute = (temp.path() / "SECRET.TXT").string();
  // Climbs from the current folder, from the root and after a bare drive letter, with both kinds
  // of slash and with doubled ones, then real host paths, a control character, and the outside
  // folder named as if it were on the drive.
  const std::string hostile[] = {
      "..\\SECRET.TXT",
      "..\\..\\..\\..\\..\\..\\etc\\passwd",
      "C:..\\..\\SECRET.TXT",
      "C:\\..\\outside\\passwd",
      "/../../outside/passwd",
      "\\\\..\\\\..\\SECRET.TXT",
      absolute,
      "C:" + absolute,
      "..\\outside\\passwd",
      "....\\SECRET.TXT",
      "SECRET.TXT\x01",
      "C:\\OUTSIDE\\PASSWD",
  };
  for (const std::string& path : hostile) {
    // Only the carry flag is checked, since these paths may fail for different reasons. Mode 2
    // asks for writing as well as reading.
    EXPECT_TRUE(Open(path, 2).Carry()) << path;
    EXPECT_TRUE(GetAttributes(path).Carry()) << path;
    EXPECT_TRUE(SetAttributes(path, 0x01).Carry()) << path;
    EXPECT_TRUE(Delete(path).Carry()) << path;
    // 16h lets hidden, system and folder entries match too, so a failure is not just the attribute
    // filter at work.
    EXPECT_TRUE(FindFirst(path, 0x16).Carry()) << path;
  }
  // A create may succeed, but only as a file inside the drive.
  for (const std::string& path : hostile) {
    // Creating comes after all the lookups: a file made inside the drive under one of these names
    // would let a later Open succeed.
    Registers create = Create(path);
    if (!create.Carry()) Close(create.ax);
  }
  ExpectOutsideUntouched();
  // The SetAttributes calls above must not have left an attribute file in the folder above the
  // drive.
  EXPECT_FALSE(fs::exists(temp.path() / ".zvattr"));
  // What ".." could reach is the drive's own root.
  EXPECT_EQ(ReadWhole("..\\..\\INSIDE.TXT"), "inside");
}

TEST_F(DosConfinement, NulEndsTheNameAndAPathWithoutOneIsRefused) {
  Start();
  // The explicit length keeps the embedded NUL: 10 characters, a NUL, 16 characters and two more
  // NULs make 29. Without it the string would stop at the first NUL and the second path would
  // never reach memory.
  memory.Put(Name1, std::string("INSIDE.TXT\0..\\..\\SECRET.TXT\0", 29));
  Registers r = Int21(Registers{.ax = 0x3D00, .dx = Name1.offset, .ds = Data});
  ASSERT_TRUE(DosOk(r));
  EXPECT_EQ(Read(r.ax, 100).ax, 6);

  // 300 bytes without a NUL among them: the name is refused as path not found (3) rather than cut
  // to a length that fits.
  memory.Put(Name1, std::string(300, 'A'));
  EXPECT_TRUE(DosFails(Int21(Registers{.ax = 0x3D00, .dx = Name1.offset, .ds = Data}), 3));
}

TEST_F(DosConfinement, FileLinkLeadingOutIsNotThere) {
  // One absolute and one relative target. The relative one is resolved from the folder holding the
  // link, so it leads to the file above the drive.
  fs::create_symlink(outside / "passwd", Host("PASSWD"));
  fs::create_symlink("../SECRET.TXT", Host("SECRET.TXT"));
  Start();
  for (const char* name : {"PASSWD", "SECRET.TXT"}) {
    // The answers are those for a missing file: 2 from calls that name it, 12h (no more files)
    // from a search.
    EXPECT_TRUE(DosFails(Open(name), 2)) << name;
    EXPECT_TRUE(DosFails(GetAttributes(name), 2)) << name;
    EXPECT_TRUE(DosFails(Delete(name), 2)) << name;
    EXPECT_TRUE(DosFails(FindFirst(name, 0x16), 0x12)) << name;
    // Creating over it would write through the link: refused.
    EXPECT_TRUE(Create(name).Carry()) << name;
    EXPECT_TRUE(CreateNew(name).Carry()) << name;
    EXPECT_TRUE(Rename("INSIDE.TXT", name).Carry()) << name;
  }
  EXPECT_TRUE(DosFails(SetAttributes("PASSWD", 0x02), 2));
  // The listing leaves both links out, and INSIDE.TXT is still there after the refused renames.
  EXPECT_EQ(FindAll("*.*", 0x16), std::vector<std::string>{"INSIDE.TXT"});
  ExpectOutsideUntouched();
  // The refused Delete did not remove the link itself either.
  EXPECT_TRUE(fs::is_symlink(Host("PASSWD")));
}

TEST_F(DosConfinement, FolderLinkLeadingOutIsNotThere) {
  fs::create_directory_symlink(outside, Host("OUT"));
  fs::create_directories(Host("SUB"));
  // From SUB the first ".." is the drive's root and the second the folder above it, so this link
  // leaves the drive from one level down.
  fs::create_directory_symlink("../..", Host("SUB/UP"));
  Start();
  for (const char* folder : {"OUT", "SUB\\UP"}) {
    std::string inside = std::string(folder) + "\\";
    // A folder that is not there gives error 3, path not found, where a missing last name gives 2.
    EXPECT_TRUE(DosFails(ChangeDirectory(folder), 3)) << folder;
    EXPECT_TRUE(DosFails(FindFirst(inside + "*.*", 0x16), 3)) << folder;
    EXPECT_TRUE(DosFails(Open(inside + "passwd"), 3)) << folder;
    EXPECT_TRUE(DosFails(Create(inside + "NEW.TXT"), 3)) << folder;
    EXPECT_TRUE(DosFails(MakeDirectory(inside + "NEWDIR"), 3)) << folder;
    EXPECT_TRUE(DosFails(Rename("INSIDE.TXT", inside + "MOVED.TXT"), 3)) << folder;
    EXPECT_TRUE(DosFails(RemoveDirectory(folder), 3)) << folder;
  }
  // SUB is a real folder and stays listed; only the link inside it is hidden.
  EXPECT_EQ(FindAll("*.*", 0x16), (std::vector<std::string>{"INSIDE.TXT", "SUB"}));
  ExpectOutsideUntouched();
}

TEST_F(DosConfinement, LinksThatStayInsideTheDriveWork) {
  WriteHost(Host("REAL/FILE.TXT"), "through the link");
  fs::create_directory_symlink("REAL", Host("ALIAS"));
  fs::create_symlink("REAL/FILE.TXT", Host("SHORT.TXT"));
  Start();
  EXPECT_EQ(ReadWhole("ALIAS\\FILE.TXT"), "through the link");
  EXPECT_EQ(ReadWhole("SHORT.TXT"), "through the link");
  // Made through the alias, the file must appear in the folder the link points to.
  Close(MustCreate("ALIAS\\NEW.TXT"));
  EXPECT_TRUE(fs::exists(Host("REAL/NEW.TXT")));
  EXPECT_TRUE(DosOk(Delete("SHORT.TXT")));
  EXPECT_TRUE(fs::exists(Host("REAL/FILE.TXT")));  // the link went, not its target
}

TEST_F(DosConfinement, LinkTurnedOutwardsAfterTheListingIsNotFollowed) {
  WriteHost(Host("REAL.TXT"), "real");
  fs::create_symlink("REAL.TXT", Host("LINK.TXT"));
  Start();
  ASSERT_TRUE(DosOk(FindFirst("LINK.TXT", 0)));  // listed while it pointed inside
  // The link is swapped on the host, without DOS being told, so whatever was learnt from the
  // search above is out of date. Where the link leads has to be checked again at each use.
  fs::remove(Host("LINK.TXT"));
  fs::create_symlink(outside / "passwd", Host("LINK.TXT"));
  EXPECT_TRUE(DosFails(Open("LINK.TXT"), 2));
  EXPECT_TRUE(Create("LINK.TXT").Carry());
  EXPECT_TRUE(DosFails(FindFirst("LINK.TXT", 0), 0x12));
  ExpectOutsideUntouched();
}

TEST_F(DosConfinement, AttributeFileLinkedOutIsNeitherReadNorWrittenThrough) {
  // If this line were read through the link, INSIDE.TXT would show attributes 07h instead of the
  // plain archive bit, 20h, expected below.
  WriteHost(outside / "attrs", "INSIDE.TXT 07\n");
  fs::create_symlink(outside / "attrs", Host(".zvattr"));
  Start();
  Registers r = GetAttributes("INSIDE.TXT");
  EXPECT_EQ(r.cx, 0x20);
  EXPECT_TRUE(DosOk(SetAttributes("INSIDE.TXT", 0x02)));
  EXPECT_EQ(ReadHost(outside / "attrs"), "INSIDE.TXT 07\n");
  // Setting an attribute succeeds without touching the link's target, and afterwards the name is
  // no longer a link.
  EXPECT_FALSE(fs::is_symlink(Host(".zvattr")));
}

TEST_F(DosConfinement, DriveWhoseFolderIsALinkServesItsTarget) {
  fs::path real = temp.path() / "real-c";
  WriteHost(real / "AUTOEXEC.BAT", "@echo off");
  // Replaces the fixture's drives, so it must come before Start(). The link here is the drive's
  // configured folder itself, not something found inside it, so it is followed.
  config.drives = {{'C', temp.path() / "linked-c"}};
  fs::create_directory_symlink(real, temp.path() / "linked-c");
  Start();
  EXPECT_EQ(ReadWhole("C:\\AUTOEXEC.BAT"), "@echo off");
}

}  // namespace
}  // namespace zv::pc::dos_test
