// The boot code of a new machine, run on a bare PC: the master boot record
// starts the active partition's boot record by either read path and
// refuses a table it cannot trust; the boot record starts the system files
// when they stand first in the root directory and otherwise shows its
// message and waits for a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine_test_folder.h"
#include "platform/machine/boot_sectors.h"
#include "platform/machine/new_machine_parts.h"
#include "support/bare_pc.h"

namespace zv::machine {
namespace {

using zv::testing::BarePc;
using zv::testing::StageEnd;
using zv::testing::Stop;

constexpr DiskGeometry Geometry = NewHardDiskGeometry;
constexpr uint32_t PartitionStart = Geometry.sectors_per_track;  // cylinder 0, head 1, sector 1
constexpr uint32_t BootAt = 0x7C00;
constexpr uint32_t SystemAt = 0x0700;
constexpr uint32_t TableAt = 0x07BE;  // the table in the moved MBR
constexpr const char* NoSystemText = "Non-System disk or disk error\r\nReplace and press any key when ready\r\n";

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(std::vector<uint8_t>& disk, uint32_t lba, const Sector& sector) {
  std::copy(sector.begin(), sector.end(), disk.begin() + lba * SectorSize);
}

std::vector<uint8_t> SectorAt(std::span<const uint8_t> disk, uint32_t lba) {
  return {disk.begin() + lba * SectorSize, disk.begin() + (lba + 1) * SectorSize};
}

// A directory entry of the root directory: name in directory form and the
// first cluster.
void PutEntry(std::vector<uint8_t>& disk, uint32_t root_lba, int index, const std::string& name,
              uint16_t cluster) {
  const std::size_t at = root_lba * SectorSize + index * 32u;
  std::copy(name.begin(), name.end(), disk.begin() + at);
  disk[at + 11] = 0x07;  // read-only, hidden, system
  PutWord(disk, at + 26, cluster);
}

// A new machine's hard disk, as --new-machine writes it.
std::vector<uint8_t> NewHardDisk() {
  testing::TestFolder folder;
  WriteHardDiskImage(folder / "hdd.img", Geometry);
  return ReadFile(folder / "hdd.img");
}

FatBootParameters PartitionParameters() {
  return Fat16PartitionParameters(Geometry, PartitionStart, Geometry.TotalSectors() - PartitionStart);
}

// The new disk with IO.SYS and MSDOS.SYS first in the root directory, as
// SYS leaves them; each data sector of IO.SYS's first cluster and the one
// after it is marked with its number.
std::vector<uint8_t> SystemHardDisk(uint16_t cluster) {
  std::vector<uint8_t> disk = NewHardDisk();
  const FatBootParameters p = PartitionParameters();
  const uint32_t root = p.hidden_sectors + p.FirstRootSector();
  PutEntry(disk, root, 0, "IO      SYS", cluster);
  PutEntry(disk, root, 1, "MSDOS   SYS", static_cast<uint16_t>(cluster + 3));
  const uint32_t first = p.hidden_sectors + p.FirstDataSector() + (cluster - 2u) * p.sectors_per_cluster;
  for (uint32_t lba = first; lba < first + 4; ++lba) PutDword(disk, lba * SectorSize, lba);
  return disk;
}

struct ReadPath {
  const char* name;
  bool extensions;
};

class MasterBootRecordTest : public ::testing::TestWithParam<ReadPath> {};

TEST_P(MasterBootRecordTest, ShouldStartTheActiveBootRecordWithTheDriveAndItsEntry) {
  BarePc pc;
  pc.SetDiskExtensions(GetParam().extensions);
  pc.AddDisk(0x80, NewHardDisk(), Geometry.heads, Geometry.sectors_per_track);

  const Stop stop = pc.Boot(0x80, {BootAt});
  ASSERT_EQ(stop.end, StageEnd::ReachedAddress) << stop.fault;
  EXPECT_EQ(stop.registers.cs, 0);
  EXPECT_EQ(stop.registers.dx & 0xFF, 0x80);
  EXPECT_EQ(stop.registers.ds, 0);
  EXPECT_EQ(stop.registers.si, TableAt);
  EXPECT_EQ(pc.ReadBytes(BootAt, SectorSize), SectorAt(pc.Disk(0x80), PartitionStart));
  ASSERT_EQ(pc.Reads().size(), 1u);
  EXPECT_EQ(pc.Reads()[0].lba, PartitionStart);
  EXPECT_EQ(pc.Reads()[0].packet, GetParam().extensions);
  EXPECT_EQ(pc.Teletype(), "");
}

INSTANTIATE_TEST_SUITE_P(ReadPaths, MasterBootRecordTest,
                         ::testing::Values(ReadPath{"Packet", true}, ReadPath{"CylinderHeadSector", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenDisk {
  const char* name;
  void (*spoil)(std::vector<uint8_t>& disk);
  StageEnd end;
  const char* text;
  std::size_t reads;
};

TEST(MasterBootRecord, ShouldStopWithItsMessageOnADiskItCannotStart) {
  const BrokenDisk cases[] = {
      {"no active entry", [](auto& d) { d[0x1BE] = 0x00; }, StageEnd::BootInterrupt, "", 0},
      {"two active entries", [](auto& d) { d[0x1CE] = 0x80; }, StageEnd::Halted, "Partition table damaged", 0},
      {"a flag that is neither", [](auto& d) { d[0x1BE] = 0x81; }, StageEnd::Halted, "Partition table damaged", 0},
      {"a boot record without its signature",
       [](auto& d) { d[(PartitionStart + 1) * SectorSize - 1] = 0; }, StageEnd::Halted,
       "No operating system found", 1},
      {"a boot record past the disk's end",
       [](auto& d) {
         PutDword(d, 0x1BE + 8, 0x00100000);
         d[0x1BE + 3] = 0xFF;  // cylinder 1023 by CHS too
         d[0x1BE + 2] = 0xC1;
       },
       StageEnd::Halted, "Cannot read the operating system", 0},
  };
  for (const BrokenDisk& c : cases) {
    for (const bool extensions : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (extensions ? ", packet reads" : ", CHS reads"));
      BarePc pc;
      pc.SetDiskExtensions(extensions);
      std::vector<uint8_t> disk = NewHardDisk();
      c.spoil(disk);
      pc.AddDisk(0x80, disk, Geometry.heads, Geometry.sectors_per_track);
      const Stop stop = pc.Boot(0x80, {BootAt});
      EXPECT_EQ(stop.end, c.end) << stop.fault;
      if (c.end == StageEnd::BootInterrupt) {
        EXPECT_EQ(stop.interrupt, 0x18);
      }
      EXPECT_EQ(pc.Teletype(), c.text);
      EXPECT_EQ(pc.Reads().size(), c.reads);
    }
  }
}

struct BootVolume {
  const char* name;
  uint8_t drive;
  bool system;
};

class FatBootSectorTest : public ::testing::TestWithParam<BootVolume> {};

// The whole boot of a new machine's disk, MBR first, and of its diskette.
TEST_P(FatBootSectorTest, ShouldStartTheSystemFilesOrAskForAnotherDisk) {
  const BootVolume& volume = GetParam();
  BarePc pc;
  FatBootParameters p;
  uint32_t volume_start = 0;
  uint16_t cluster = 5;
  if (volume.drive == 0x80) {
    p = PartitionParameters();
    volume_start = PartitionStart;
    pc.AddDisk(0x80, volume.system ? SystemHardDisk(cluster) : NewHardDisk(), Geometry.heads,
               Geometry.sectors_per_track);
  } else {
    p = StandardDisketteParameters();
    std::vector<uint8_t> disk(2880 * SectorSize);
    Put(disk, 0, MakeFatBootSector(p));
    if (volume.system) {
      PutEntry(disk, p.FirstRootSector(), 0, "IBMBIO  COM", cluster);
      PutEntry(disk, p.FirstRootSector(), 1, "IBMDOS  COM", 40);
      const uint32_t first = p.FirstDataSector() + (cluster - 2u) * p.sectors_per_cluster;
      for (uint32_t lba = first; lba < first + 4; ++lba) PutDword(disk, lba * SectorSize, lba);
    }
    pc.AddDisk(0x00, disk, 2, 18);
  }
  const uint32_t data = volume_start + p.FirstDataSector();
  const uint32_t first = data + (cluster - 2u) * p.sectors_per_cluster;

  const Stop stop = pc.Boot(volume.drive, {SystemAt});
  if (!volume.system) {
    EXPECT_EQ(stop.end, StageEnd::WaitedForKey) << stop.fault;
    EXPECT_EQ(pc.Teletype(), NoSystemText);
    ASSERT_FALSE(pc.Reads().empty());
    EXPECT_EQ(pc.Reads().back().lba, volume_start + p.FirstRootSector());
    return;
  }
  ASSERT_EQ(stop.end, StageEnd::ReachedAddress) << stop.fault << " " << pc.Teletype();
  EXPECT_EQ(stop.registers.cs, 0x0070) << std::hex << stop.registers.ip;
  EXPECT_EQ(stop.registers.ip, 0x0000);
  EXPECT_EQ(stop.registers.dx & 0xFF, volume.drive);
  EXPECT_EQ(stop.registers.cx >> 8, p.media);
  EXPECT_EQ(uint32_t{stop.registers.ax} << 16 | stop.registers.bx, data);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(pc.ReadWord(SystemAt + i * SectorSize), first + i) << i;
  EXPECT_NE(pc.ReadWord(SystemAt + 3 * SectorSize), first + 3) << "only three sectors are loaded";
  EXPECT_EQ(pc.Teletype(), "");
  EXPECT_EQ(pc.DiskWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatBootSectorTest,
                         ::testing::Values(BootVolume{"NewHardDisk", 0x80, false},
                                           BootVolume{"HardDiskWithSystem", 0x80, true},
                                           BootVolume{"NewDiskette", 0x00, false},
                                           BootVolume{"DisketteWithSystem", 0x00, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// DOS's own rule: the system files must be the first two entries; a
// volume label in front of them (as a freshly formatted disk has) or a
// second file that is not the other system file is no system.
TEST(FatBootSector, ShouldWantTheSystemFilesAsTheFirstTwoEntries) {
  const FatBootParameters p = PartitionParameters();
  const uint32_t root = p.hidden_sectors + p.FirstRootSector();
  const std::vector<std::vector<std::string>> layouts = {
      {"ZELVANIC   ", "IO      SYS", "MSDOS   SYS"},
      {"IO      SYS", "COMMAND COM", "MSDOS   SYS"},
      {"MSDOS   SYS", "IO      SYS"},
  };
  for (const auto& names : layouts) {
    SCOPED_TRACE(names[0] + "," + names[1]);
    std::vector<uint8_t> disk = NewHardDisk();
    for (std::size_t i = 0; i < names.size(); ++i) PutEntry(disk, root, static_cast<int>(i), names[i], 7);
    BarePc pc;
    pc.AddDisk(0x80, disk, Geometry.heads, Geometry.sectors_per_track);
    const Stop stop = pc.Boot(0x80, {SystemAt});
    EXPECT_EQ(stop.end, StageEnd::WaitedForKey) << stop.fault;
    EXPECT_EQ(pc.Teletype(), NoSystemText);
  }
}

}  // namespace
}  // namespace zv::machine
