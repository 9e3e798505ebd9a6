/*
 * Checks the machine folder that MakeNewMachine lays out, and how it behaves when it cannot
 * finish. The fixture makes one machine without a font; its tests load it back and read the disk
 * images, sample programs and FILES.DAT byte by byte, with positions worked out from the fields
 * found on the disk where they can be. The tests outside the fixture prepare their own folder
 * first, since they are about the target folder, a disk that fills up and the optional font.
 */
#include "platform/machine/new_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "platform/machine/load_machine.h"
#include "platform/machine/machine_test_folder.h"
#include "support/full_disk.h"

namespace zv::machine {
namespace {

using testing::Dword;
using testing::ReadBytes;
using testing::ReadText;
using testing::TestFolder;
using testing::Word;

constexpr std::size_t Sector = 512;

// Cylinder, head and sector of a partition entry's packed CHS field, as LBA.
uint32_t ChsToLba(const std::vector<uint8_t>& entry, std::size_t at, uint32_t heads, uint32_t per_track) {
  // The sector byte also carries the top two bits of the cylinder, which the shift moves from bits
  // 6-7 to 8-9. Sectors count from 1, hence the final - 1. With 16 heads and 63 sectors per track,
  // head 1, sector 1, cylinder 0 gives (0 * 16 + 1) * 63 + 1 - 1 = 63.
  const uint32_t head = entry[at];
  const uint32_t sector = entry[at + 1] & 0x3F;
  const uint32_t cylinder = entry[at + 2] | ((entry[at + 1] & 0xC0u) << 2);
  return (cylinder * heads + head) * per_track + sector - 1;
}

class NewMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeNewMachine(machine_, std::nullopt); }
  std::filesystem::path Hdd() const { return machine_ / "disks" / "hdd.img"; }
  std::filesystem::path Floppy() const { return machine_ / "disks" / "floppy.img"; }

  // Must stay declared before machine_, whose initialiser uses it.
  TestFolder folder_;
  std::filesystem::path machine_ = folder_ / "machine";
};

TEST_F(NewMachineTest, ShouldLoadBackToTheDefaultsItWritesOut) {
  const MachineConfig written = LoadMachine(machine_);
  // With the file gone, the second load gives the built-in defaults, so the comparison holds the
  // values written into machine.toml against those in the loader. The checks after it pin the
  // values themselves, as the comparison would still pass if both sides changed alike.
  std::filesystem::remove(machine_ / "machine.toml");
  const MachineConfig defaults = LoadMachine(machine_);
  EXPECT_EQ(written, defaults);

  const auto folder = std::filesystem::absolute(machine_).lexically_normal();
  EXPECT_EQ(written.folder, folder);
  EXPECT_EQ(written.dos, DosSettings{});
  ASSERT_EQ(written.drives.size(), 1u);
  EXPECT_EQ(written.drives[0].letter, 'C');
  EXPECT_EQ(written.drives[0].host_folder, folder / "c");
  EXPECT_EQ(written.bios, BiosSettings{});
  ASSERT_EQ(written.disks.size(), 2u);
  EXPECT_EQ(written.disks[0].drive, 0x80);
  EXPECT_EQ(written.disks[0].image, folder / "disks" / "hdd.img");
  EXPECT_EQ(written.disks[0].heads, 16);
  EXPECT_EQ(written.disks[0].sectors_per_track, 63);
  EXPECT_EQ(written.disks[0].ide, IdePosition::PrimaryMaster);
  EXPECT_EQ(written.disks[1].drive, 0x00);
  EXPECT_EQ(written.disks[1].image, folder / "disks" / "floppy.img");
  EXPECT_EQ(written.disks[1].heads, 2);
  EXPECT_EQ(written.disks[1].sectors_per_track, 18);
  EXPECT_EQ(written.disks[1].ide, IdePosition::None);
  EXPECT_TRUE(written.int13_hooks.empty());
  EXPECT_TRUE(written.memory.empty());
  EXPECT_EQ(written.clock.start, "");
}

TEST_F(NewMachineTest, ShouldStartTheMbrWithOurLoaderAndOneActivePartitionAtCylinder0Head1) {
  const auto mbr = ReadBytes(Hdd(), 0, Sector);
  ASSERT_EQ(mbr.size(), Sector);
  const std::vector<uint8_t> prologue{0xFA, 0x33, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0x8B, 0xF4, 0x50};
  EXPECT_TRUE(std::equal(prologue.begin(), prologue.end(), mbr.begin()));
  EXPECT_EQ(Word(mbr, 510), 0xAA55);

  // The first of the table's four 16-byte entries, from 0x1BE to 0x1CD.
  const std::vector<uint8_t> entry(mbr.begin() + 0x1BE, mbr.begin() + 0x1CE);
  // 20 cylinders of 16 heads and 63 sectors make 20160 sectors. The partition leaves out the first
  // track, so it has 20160 - 63 = 20097.
  const uint32_t total = 16 * 63 * 20;
  EXPECT_EQ(std::filesystem::file_size(Hdd()), uint64_t{total} * Sector);
  EXPECT_EQ(entry[0], 0x80);
  EXPECT_EQ(entry[1], 1);  // head 1
  EXPECT_EQ(entry[2], 1);  // sector 1, cylinder 0
  EXPECT_EQ(entry[3], 0);
  EXPECT_TRUE(entry[4] == 0x04 || entry[4] == 0x06);
  EXPECT_EQ(Dword(entry, 8), 63u);
  EXPECT_EQ(Dword(entry, 12), total - 63);
  // An entry gives the partition's place twice, as CHS and as LBA, and the two must agree. The
  // last sector, 20159, is cylinder 19, head 15, sector 63: (19 * 16 + 15) * 63 + 62.
  EXPECT_EQ(ChsToLba(entry, 1, 16, 63), 63u);
  EXPECT_EQ(ChsToLba(entry, 5, 16, 63), total - 1);
  // The other three entries, up to the signature at 0x1FE, have to be empty.
  for (std::size_t other = 0x1CE; other < 0x1FE; ++other) EXPECT_EQ(mbr[other], 0) << other;
}

TEST_F(NewMachineTest, ShouldFormatThePartitionAsFat16WithABootRecordAtLba63) {
  const auto boot = ReadBytes(Hdd(), 63 * Sector, Sector);
  const std::string start(boot.begin(), boot.begin() + 11);
  EXPECT_EQ(start, "\xEB\x3C\x90MSDOS5.0");
  EXPECT_EQ(Word(boot, 11), 512);
  const uint32_t per_cluster = boot[13];
  const uint32_t reserved = Word(boot, 14);
  const uint32_t fats = boot[16];
  const uint32_t root_entries = Word(boot, 17);
  // A boot record keeps its sector count in the 16-bit field, or leaves that zero and uses the
  // 32-bit one at 32. Either is accepted here.
  const uint32_t total = Word(boot, 19) != 0 ? Word(boot, 19) : Dword(boot, 32);
  const uint32_t per_fat = Word(boot, 22);
  EXPECT_EQ(total, 16u * 63 * 20 - 63);
  EXPECT_EQ(boot[21], 0xF8);
  EXPECT_EQ(Word(boot, 24), 63);
  EXPECT_EQ(Word(boot, 26), 16);
  EXPECT_EQ(Dword(boot, 28), 63u);
  EXPECT_EQ(boot[36], 0x80);
  EXPECT_EQ(boot[38], 0x29);
  EXPECT_EQ(std::string(boot.begin() + 54, boot.begin() + 62), "FAT16   ");
  EXPECT_EQ(Word(boot, 510), 0xAA55);

  // FAT16 by the cluster count, and every cluster has its FAT entry.
  const uint32_t root_sectors = root_entries * 32 / Sector;
  // What remains after the reserved sectors, the FATs and the root directory is divided into
  // clusters. DOS goes by this count and not by the "FAT16" text in the boot record: fewer than
  // 4085 clusters would be read as FAT12.
  const uint32_t clusters = (total - reserved - fats * per_fat - root_sectors) / per_cluster;
  EXPECT_GE(clusters, 4085u);
  EXPECT_LE(clusters, 65524u);
  // An entry takes two bytes, and entries 0 and 1 belong to no cluster, hence the + 2.
  EXPECT_GE(per_fat * Sector / 2, clusters + 2);

  for (uint32_t copy = 0; copy < fats; ++copy) {
    // The copies lie one after the other behind the reserved sectors, and each has to begin with
    // the same two reserved entries.
    const auto fat = ReadBytes(Hdd(), (63 + reserved + copy * per_fat) * Sector, 4);
    EXPECT_EQ(fat, (std::vector<uint8_t>{0xF8, 0xFF, 0xFF, 0xFF})) << "FAT " << copy;
  }
  const auto root = ReadBytes(Hdd(), (63 + reserved + fats * per_fat) * Sector, 64);
  // The label is stored both in the boot record and as a root directory entry; the two must match.
  EXPECT_EQ(std::string(root.begin(), root.begin() + 11), std::string(boot.begin() + 43, boot.begin() + 54));
  EXPECT_EQ(root[11], 0x08);  // the volume label, and nothing after it
  // A zero in the first byte of an entry ends the directory.
  EXPECT_EQ(root[32], 0x00);
}

TEST_F(NewMachineTest, ShouldGiveTheDisketteTheStandardBootSectorFields) {
  EXPECT_EQ(std::filesystem::file_size(Floppy()), 1474560u);
  const auto boot = ReadBytes(Floppy(), 0, Sector);
  const std::array<uint8_t, 62> fields{
      0xEB, 0x3C, 0x90, 'I', 'B', 'M', ' ', ' ', '5', '.', '0',  // jump, OEM name
      0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00,            // 512, 1, 1, 2 FATs, 224
      0x40, 0x0B, 0xF0, 0x09, 0x00, 0x12, 0x00, 0x02, 0x00,      // 2880, F0, 9, 18, 2
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,            // hidden, large count
      0x00, 0x00, 0x29, 0xFE, 0x14, 0x1F, 0x39,                  // drive, 0, 29h, serial
      'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' ',
      'F', 'A', 'T', '1', '2', ' ', ' ', ' '};
  EXPECT_TRUE(std::equal(fields.begin(), fields.end(), boot.begin()));
  EXPECT_EQ(Word(boot, 510), 0xAA55);
  const std::string program(boot.begin() + 62, boot.begin() + 510);
  EXPECT_NE(program.find("Non-System disk or disk error\r\n"), std::string::npos);
  EXPECT_NE(program.find("Replace and press any key when ready\r\n"), std::string::npos);
  EXPECT_NE(program.find("IBMBIO  COMIBMDOS  COM"), std::string::npos);

  // One reserved sector comes first and each FAT has nine, so the copies start at sectors 1 and
  // 10. FAT12 packs two 12-bit entries into three bytes: F0 FF FF are entries 0 and 1, and the 00
  // after them belongs to entry 2, which is free.
  for (uint32_t fat_sector : {1u, 10u}) {
    EXPECT_EQ(ReadBytes(Floppy(), fat_sector * Sector, 4), (std::vector<uint8_t>{0xF0, 0xFF, 0xFF, 0x00}));
  }
  // The root directory follows both FATs, at 1 + 2 * 9 = 19, and its 224 entries of 32 bytes fill
  // 14 sectors. It has to be blank, without even a volume label.
  const auto root = ReadBytes(Floppy(), 19 * Sector, 14 * Sector);
  EXPECT_TRUE(std::all_of(root.begin(), root.end(), [](uint8_t b) { return b == 0; }));
}

// Every mask of FILES.DAT names at least one sample, and every sample
// executable is named by a mask: the first file check has work to do.
TEST_F(NewMachineTest, ShouldNameTheSampleExecutablesInFilesDat) {
  const auto c = machine_ / "c";
  for (const char* file : {"COMMAND.COM", "AUTOEXEC.BAT", "CONFIG.SYS", "ZV/ZV.EXE", "ZV/FILES.DAT"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(c / file)) << file;
  }
  // The fixture passes no font, so none may appear.
  EXPECT_FALSE(std::filesystem::exists(c / "ZV" / "VI98.FNT"));

  std::istringstream lines(ReadText(c / "ZV" / "FILES.DAT"));
  std::vector<std::filesystem::path> named;
  std::string line;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << "DOS text lines end in CR LF";
    line.pop_back();
    ASSERT_EQ(line.rfind("C:\\", 0), 0u) << line;
    // Finds the backslash before the mask. In a line such as C:\ZV\*.EXE it is at 5, so the folder
    // is the two characters from 3 and the extension starts two further on, at the dot. For a mask
    // in the root it is at 2, and star - 3 would wrap around, which is why the folder is then left
    // empty.
    const std::size_t star = line.rfind("\\*.");
    ASSERT_NE(star, std::string::npos) << line;
    std::string folder = star > 3 ? line.substr(3, star - 3) : "";
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::string extension = line.substr(star + 2);
    int matches = 0;
    // Looks at this one folder and not at those below it, so each folder needs a mask of its own.
    for (const auto& entry : std::filesystem::directory_iterator(c / folder)) {
      if (entry.is_regular_file() && entry.path().extension() == extension) {
        named.push_back(entry.path());
        ++matches;
      }
    }
    EXPECT_GT(matches, 0) << line;
  }
  // The other direction: walks the whole drive for executables that no mask has picked up.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(c)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".COM" && extension != ".EXE" && extension != ".SYS") continue;
    EXPECT_NE(std::find(named.begin(), named.end(), entry.path()), named.end()) << entry.path();
  }
}

TEST_F(NewMachineTest, ShouldWriteExeFilesWhoseHeaderMatchesTheirSize) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(machine_ / "c")) {
    if (entry.path().extension() != ".EXE") continue;
    const auto exe = ReadBytes(entry.path());
    ASSERT_GE(exe.size(), 32u);
    EXPECT_EQ(exe[0], 'M');
    EXPECT_EQ(exe[1], 'Z');
    const uint32_t pages = Word(exe, 4);
    const uint32_t last = Word(exe, 2);
    // The header counts 512-byte pages, the last one included, and gives the bytes used in that
    // last page, where 0 means it is full. Three pages with 100 bytes in the last make 2 * 512 +
    // 100 = 1124.
    EXPECT_EQ((pages - 1) * 512 + (last == 0 ? 512 : last), exe.size()) << entry.path();
    EXPECT_EQ(Word(exe, 8) * 16u, 32u);  // header paragraphs
  }
}

TEST_F(NewMachineTest, ShouldMakeTheSameBytesEveryTime) {
  TestFolder other;
  // Made in another folder and at a later moment, so a path or a time that got into one of these
  // files could show as a difference.
  MakeNewMachine(other / "machine", std::nullopt);
  for (const char* file : {"disks/hdd.img", "disks/floppy.img", "c/ZV/ZV.EXE", "c/COMMAND.COM", "machine.toml"}) {
    EXPECT_EQ(ReadBytes(machine_ / file), ReadBytes(other / "machine" / file)) << file;
  }
}

TEST(MakeNewMachine, ShouldRefuseAFolderThatIsNotEmpty) {
  TestFolder folder;
  folder.Write("m/notes.txt", "mine");
  EXPECT_THROW(MakeNewMachine(folder / "m", std::nullopt), MachineError);
  // The refusal has to come before anything is written, or the user's folder would be left with
  // part of a machine in it.
  EXPECT_FALSE(std::filesystem::exists(folder / "m" / "machine.toml"));
  EXPECT_EQ(ReadText(folder / "m" / "notes.txt"), "mine");
}

TEST(MakeNewMachine, ShouldUseAnEmptyFolderThatExistsAndKeepItsPermissions) {
  TestFolder folder;
  const auto permissions = std::filesystem::status(folder.path()).permissions();
  // Appending an empty name leaves a slash at the end of the path, so its last part is empty. Code
  // that takes the parent or the name of the folder has to cope with that.
  MakeNewMachine(folder.path() / "", std::nullopt);
  EXPECT_NO_THROW(LoadMachine(folder.path()));
  EXPECT_EQ(std::filesystem::status(folder.path()).permissions(), permissions);
}

// A disk that fills up half-way (a file size limit stands in for it, low
// enough to stop machine.toml or the hard disk image, high enough for the
// test's own messages) must leave no half-made machine, which a second try would refuse as a folder
// in use, nor the temporary folder it was made in.
TEST(MakeNewMachine, ShouldLeaveNothingBehindWhenTheDiskFillsUpAndMakeItOnTheNextTry) {
  TestFolder folder;
  const std::filesystem::path machine = folder / "m";
  const auto make_with_limit = [&](rlim_t limit) {
    zv::testing::WriteOnAFullDisk<MachineError>(
        limit, [&] { MakeNewMachine(machine, std::nullopt); },
        [&](const MachineError& e) {
          // The test's folder must be empty when the error arrives: neither `m` nor a temporary
          // folder beside it may remain.
          return zv::testing::FullDiskVerdict{std::filesystem::is_empty(folder.path()), e.what()};
        });
  };
  // The hard disk image is 20160 * 512 = 10321920 bytes, above all three limits, so none of these
  // attempts can finish.
  for (const rlim_t limit : {rlim_t{2048}, rlim_t{8192}, rlim_t{1} << 20}) {
    EXPECT_EXIT(make_with_limit(limit), ::testing::ExitedWithCode(zv::testing::FullDiskSound), "cannot be written")
        << "limit " << limit;
  }
  // The limited attempts ran in child processes, so this one has no limit and starts from whatever
  // they left in the folder.
  MakeNewMachine(machine, std::nullopt);
  EXPECT_NO_THROW(LoadMachine(machine));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "left beside it";
}

TEST(MakeNewMachine, ShouldCopyTheFontAsVi98Fnt) {
  TestFolder folder;
  std::string font(4096, '\0');
  // As 7 is odd, i * 7 runs through all 256 byte values before it repeats. NULs and line ends are
  // therefore among them, and a copy that treated the font as text would show.
  for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<char>(i * 7);
  const auto font_file = folder.Write("font.bin", font);
  MakeNewMachine(folder / "m", font_file);
  EXPECT_EQ(ReadText(folder / "m" / "c" / "ZV" / "VI98.FNT"), font);
}

TEST(MakeNewMachine, ShouldRefuseAFontOfAnotherSizeBeforeMakingAnything) {
  TestFolder folder;
  const auto font_file = folder.WriteSized("font.bin", 4000);
  try {
    MakeNewMachine(folder / "m", font_file);
    FAIL() << "a 4000-byte font was taken";
  } catch (const MachineError& e) {
    EXPECT_NE(std::string(e.what()).find("font.bin"), std::string::npos) << e.what();
  }
  // The font is checked first, so a wrong one does not leave even an empty folder behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "m"));
}

}  // namespace
}  // namespace zv::machine
