// Machine folders with every kind of damage, run by the launcher as a user
// runs it: truncated images, missing folders, files that cannot be read,
// a mask list with long and empty lines, host names DOS cannot see and
// hostile DOS paths. Each run ends with the program's own exit code or the
// launcher's refusal and says why; none crashes, and none writes outside
// the machine folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/new_machine.h"

namespace zv::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A new machine alone in a private folder, beside a folder "outside" with
// a file in it: the bait for anything that gets out of the machine folder.
class DamagedMachine {
 public:
  DamagedMachine() {
    std::string pattern = (fs::temp_directory_path() / "zv-damage-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a test folder");
    parent_ = pattern;
    folder_ = parent_ / "machine";
    machine::MakeNewMachine(folder_, std::nullopt);
    fs::create_directories(parent_ / "outside");
    WriteText(parent_ / "outside" / "SECRET.COM", "left alone");
  }
  ~DamagedMachine() {
    std::error_code ignored;
    // A case may have taken the permissions away.
    for (const auto& entry : fs::recursive_directory_iterator(parent_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(parent_, ignored);
  }
  DamagedMachine(const DamagedMachine&) = delete;
  DamagedMachine& operator=(const DamagedMachine&) = delete;

  const fs::path& parent() const { return parent_; }
  const fs::path& folder() const { return folder_; }
  fs::path OnC(const std::string& relative) const { return folder_ / "c" / relative; }

  // Every path beside the machine folder, with the contents of its files.
  std::map<fs::path, std::string> Outside() const {
    std::map<fs::path, std::string> found;
    for (auto it = fs::recursive_directory_iterator(parent_); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == folder_) {
        it.disable_recursion_pending();
        continue;
      }
      found[it->path()] = it->is_regular_file() ? ReadText(it->path()) : "";
    }
    return found;
  }

 private:
  fs::path parent_;
  fs::path folder_;
};

struct LauncherRun {
  bool exited = false;  // false: ended by a signal
  int code = -1;
  std::string out;
  std::string err;
};

// From the parent folder, so that a host path taken relative to the
// working folder would land beside the machine and show.
LauncherRun RunLauncher(const DamagedMachine& machine, std::string_view keys, const std::string& tail) {
  const fs::path scratch = machine.folder() / "run";
  fs::create_directories(scratch);
  WriteText(scratch / "keys", keys);
  const std::string command = "cd '" + machine.parent().string() + "' && '" ZV_BINARY "' --machine machine --keys '" +
                              (scratch / "keys").string() + "' " + tail + " >'" + (scratch / "out").string() +
                              "' 2>'" + (scratch / "err").string() + "' </dev/null";
  const int status = std::system(command.c_str());
  LauncherRun run;
  run.exited = WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.out = ReadText(scratch / "out");
  run.err = ReadText(scratch / "err");
  return run;
}

void MakeFolderInstead(const fs::path& file) {
  fs::remove(file);
  fs::create_directories(file);
}

// Answers Yes to building the file table, then goes through the review's
// questions; a run that asks more ends with the used-up script's 124.
constexpr std::string_view Keys = "Enter Esc Right Enter Esc Right Enter Esc Esc";

struct DamageCase {
  std::string name;
  std::function<void(const DamagedMachine&)> damage;
  std::string tail;
  int code;              // the exit code this damage ends with
  std::string message;   // part of what the run says about it, on either stream
  bool needs_non_root = false;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) { return out << c.name; }

const std::vector<DamageCase>& Cases() {
  static const std::vector<DamageCase> cases = {
      // Truncated images: the reads beyond the end fail with a BIOS status,
      // and the program gives its own critical error for the sector it
      // cannot have.
      {"EmptyHardDisk", [](const DamagedMachine& m) { fs::resize_file(m.folder() / "disks/hdd.img", 0); }, "A NF",
       152, "Error - 152"},
      {"HardDiskOfOneSector", [](const DamagedMachine& m) { fs::resize_file(m.folder() / "disks/hdd.img", 512); },
       "A NF", 153, "Error - 153"},
      {"HardDiskShorterThanATrack",
       [](const DamagedMachine& m) { fs::resize_file(m.folder() / "disks/hdd.img", 62 * 512); }, "A NF", 153,
       "Error - 153"},
      {"HardDiskEndingInsideTheBootRecord",
       [](const DamagedMachine& m) { fs::resize_file(m.folder() / "disks/hdd.img", 63 * 512 + 100); }, "A NF", 153,
       "Error - 153"},
      // Diskettes of no standard size are read as 1.44M ones as far as
      // they go; drive A: is checked.
      {"DisketteOfOddSize", [](const DamagedMachine& m) { fs::resize_file(m.folder() / "disks/floppy.img", 1000); },
       "A", 255, "Zelvanic '98"},
      {"EmptyDiskette", [](const DamagedMachine& m) { fs::resize_file(m.folder() / "disks/floppy.img", 0); }, "A",
       255, "Zelvanic '98"},
      {"DisketteOneByteTooLong",
       [](const DamagedMachine& m) { fs::resize_file(m.folder() / "disks/floppy.img", 1474561); }, "A", 255,
       "Zelvanic '98"},
      {"NoDiskette", [](const DamagedMachine& m) { fs::remove(m.folder() / "disks/floppy.img"); }, "A", 255,
       "Zelvanic '98"},
      // What the launcher refuses: the folder cannot be a machine.
      {"NoDriveFolder", [](const DamagedMachine& m) { fs::remove_all(m.folder() / "c"); }, "A NF", 66,
       "[drives] C"},
      {"NoDisksFolder", [](const DamagedMachine& m) { fs::remove_all(m.folder() / "disks"); }, "A NF", 66,
       "hdd.img does not exist"},
      {"HardDiskImageIsAFolder", [](const DamagedMachine& m) { MakeFolderInstead(m.folder() / "disks/hdd.img"); },
       "A NF", 66, "hdd.img is not a file"},
      {"MachineTomlCutShort", [](const DamagedMachine& m) { WriteText(m.folder() / "machine.toml", "[dos]\nversion = "); },
       "A NF", 66, "machine.toml: line 2"},
      // Files that cannot be read. A folder where the file should be
      // stands for them under root, who reads any file whatever its mode.
      {"ConfigurationIsAFolder", [](const DamagedMachine& m) { MakeFolderInstead(m.OnC("ZV/VI98.CFG")); }, "A NF", 5,
       "Runtime error 5"},
      {"SystemTableIsAFolder", [](const DamagedMachine& m) { MakeFolderInstead(m.OnC("ZV/VI98.TBL")); }, "A NF", 150,
       "Error - 150"},
      {"FileTableIsAFolder", [](const DamagedMachine& m) { MakeFolderInstead(m.OnC("ZV/VI98F.TBL")); }, "A NF", 5,
       "Runtime error 5"},
      {"MaskListIsAFolder", [](const DamagedMachine& m) { MakeFolderInstead(m.OnC("ZV/FILES.DAT")); }, "A NF", 156,
       "Error open files.dat"},
      {"ChangedFileListIsAFolder", [](const DamagedMachine& m) { MakeFolderInstead(m.OnC("VI98F.TMP")); }, "A NF",
       255, "Zelvanic '98"},
      {"NoProgramFolder", [](const DamagedMachine& m) { fs::remove_all(m.OnC("ZV")); }, "A NF", 3, "Runtime error 3"},
      // Links from drive C: that lead out of it are not followed: the
      // program's folder is not there, and a record's name held by such a
      // link (to a file or to nothing yet) cannot be made.
      {"ProgramFolderLinksOutside",
       [](const DamagedMachine& m) {
         fs::remove_all(m.OnC("ZV"));
         fs::create_directory_symlink(m.parent() / "outside", m.OnC("ZV"));
       },
       "A NF", 3, "Runtime error 3"},
      {"RecordsLinkOutside",
       [](const DamagedMachine& m) {
         fs::create_symlink(m.parent() / "outside" / "SECRET.COM", m.OnC("ZV/VI98.CFG"));
         fs::create_symlink(m.parent() / "outside" / "LOG.TXT", m.OnC("ZV/VI98.LOG"));
       },
       "A NF", 5, "Runtime error 5"},
      {"UnreadableMaskList",
       [](const DamagedMachine& m) { fs::permissions(m.OnC("ZV/FILES.DAT"), fs::perms::none); }, "A NF", 156,
       "Error open files.dat", true},
      // The mask list: a line of 300 characters, empty lines, and lines
      // that try to leave the drive in every way DOS paths can.
      {"MaskListWithLongAndEmptyLines",
       [](const DamagedMachine& m) {
         WriteText(m.OnC("ZV/FILES.DAT"),
                   "\r\n\r\nC:\\DOS\\" + std::string(300, 'X') + "\r\n\r\n\r\nC:\\DOS\\*.COM\r\n\n\n" +
                       std::string(300, '\\') + "*.*\r\n\r\n");
       },
       "A NF", 255, "Zelvanic '98"},
      {"MaskListWithHostilePaths",
       [](const DamagedMachine& m) {
         WriteText(m.OnC("ZV/FILES.DAT"), "..\\..\\..\\etc\\passwd\r\nC:..\\..\\x\r\n/etc/passwd\r\n"
                                          "C:\\..\\..\\..\\..\\*.*\r\n..\\..\\outside\\*.*\r\n" +
                                              m.parent().string() + "/outside/*.*\r\nC:\\OUT\\*.*\r\nZ:\\*.*\r\n");
         // A link from drive C: to the folder beside the machine.
         fs::create_directory_symlink(m.parent() / "outside", m.OnC("OUT"));
       },
       "A NF", 255, "Zelvanic '98"},
      {"HostNamesThatAreNot83",
       [](const DamagedMachine& m) {
         for (const char* name : {"longfilename.exe", "two.dots.com", "BAD NAME.COM", "noext.toolong", ".dot.com",
                                  "\xC3\x84\xC3\x96.EXE", "VI98F.TMP.bak"}) {
           WriteText(m.OnC(std::string("DOS/") + name), name);
         }
         fs::create_directories(m.OnC("Program Files"));
         WriteText(m.OnC("ZV/FILES.DAT"), "C:\\DOS\\*.*\r\nC:\\*.*\r\nC:\\PROGRA~1\\*.*\r\n");
       },
       "A NF", 255, "Zelvanic '98"},
  };
  return cases;
}

class DamagedMachineTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedMachineTest, ShouldEndWithItsOwnCodeAndAMessageAndWriteNothingOutside) {
  const DamageCase& damage = GetParam();
  if (damage.needs_non_root && geteuid() == 0) {
    GTEST_SKIP() << "root reads a file whatever its mode; the cases with a folder in the file's place stand in";
  }
  DamagedMachine machine;
  damage.damage(machine);
  const auto outside_before = machine.Outside();

  const LauncherRun run = RunLauncher(machine, Keys, damage.tail);

  ASSERT_TRUE(run.exited) << "ended by signal " << run.code << "\n" << run.err;
  EXPECT_EQ(run.code, damage.code) << run.out << run.err;
  EXPECT_NE((run.out + run.err).find(damage.message), std::string::npos) << run.out << run.err;
  EXPECT_EQ(machine.Outside(), outside_before) << "written outside the machine folder";
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedMachineTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// The names DOS cannot see stay as they were, and the files DOS sees
// beside them are protected as usual.
TEST(DamagedMachine, ShouldLeaveHostNamesThatAreNot83AloneAndProtectTheOthers) {
  DamagedMachine machine;
  WriteText(machine.OnC("DOS/longfilename.com"), "long");
  WriteText(machine.OnC("DOS/two.dots.com"), "dots");
  WriteText(machine.OnC("ZV/FILES.DAT"), "C:\\DOS\\*.COM\r\n");
  ASSERT_EQ(RunLauncher(machine, Keys, "A NF").code, 255);
  EXPECT_EQ(ReadText(machine.OnC("DOS/longfilename.com")), "long");
  EXPECT_EQ(ReadText(machine.OnC("DOS/two.dots.com")), "dots");
  // One 87-byte record each for BEEP.COM and SHOWDATE.COM, none for the others.
  std::error_code error;
  EXPECT_EQ(fs::file_size(machine.OnC("ZV/VI98F.TBL"), error), 2u * 87u);
}

// However a mask tries to leave drive C: (up past its root, through a link,
// by a host path), the table holds only what C: itself has.
TEST(DamagedMachine, ShouldProtectNothingBeyondTheDriveWhateverTheMasksSay) {
  DamagedMachine machine;
  fs::create_directory_symlink(machine.parent() / "outside", machine.OnC("OUT"));
  WriteText(machine.OnC("ZV/FILES.DAT"), "C:\\..\\..\\*.COM\r\n..\\..\\outside\\*.*\r\nC:\\OUT\\*.*\r\n" +
                                             machine.parent().string() + "/outside/*.COM\r\n");
  ASSERT_EQ(RunLauncher(machine, Keys, "A NF").code, 255);
  // C:\COMMAND.COM alone: SECRET.COM beside the machine is never reached.
  std::error_code error;
  EXPECT_EQ(fs::file_size(machine.OnC("ZV/VI98F.TBL"), error), 87u);
}

}  // namespace
}  // namespace zv::testing
