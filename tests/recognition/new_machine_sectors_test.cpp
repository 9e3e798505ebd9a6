// A new machine must look clean to the program: its master boot record is
// the DOS loader, its partition boot record starts like MS-DOS 5's and its
// diskette like PC DOS 5's, and none of them carries a virus signature.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/boot_sectors.h"
#include "platform/machine/new_machine_parts.h"
#include "recognition/boot_patterns.h"
#include "recognition/classify_mbr.h"
#include "recognition/virus_base.h"
#include "support/test_machine.h"

namespace zv::recognition {
namespace {

using Sector = std::array<uint8_t, SectorBytesCount>;

using machine::DiskGeometry;
using machine::NewHardDiskGeometry;

constexpr std::string_view DosLoaderText = " DOS \xA2\xA5\xE0\xE1\xA8\xA9 5,6,7";  // " DOS версий 5,6,7"

Sector AsSector(const machine::Sector& bytes) {
  Sector sector;
  std::copy(bytes.begin(), bytes.end(), sector.begin());
  return sector;
}

Sector AsSector(const std::vector<uint8_t>& bytes) {
  Sector sector{};
  EXPECT_EQ(bytes.size(), sector.size());
  std::copy_n(bytes.begin(), std::min(bytes.size(), sector.size()), sector.begin());
  return sector;
}

struct Sectors {
  Sector mbr, boot_record, diskette;
};

Sectors MadeByTheMachineLibrary() {
  const DiskGeometry geometry = NewHardDiskGeometry;
  const uint32_t first = geometry.sectors_per_track;  // cylinder 0, head 1, sector 1
  const uint32_t count = geometry.TotalSectors() - first;
  return {
      AsSector(machine::MakeMasterBootRecord(geometry, {true, 0x04, first, count})),
      AsSector(machine::MakeFatBootSector(machine::Fat16PartitionParameters(geometry, first, count))),
      AsSector(machine::MakeFatBootSector(machine::StandardDisketteParameters())),
  };
}

void ExpectNoVirus(const Sector& sector, const char* what) {
  std::string name;
  EXPECT_FALSE(FindBootVirus(sector, name)) << what << ": " << name;
}

TEST(NewMachineSectors, ShouldJudgeTheMasterBootRecordAsTheDosLoader) {
  const Sectors sectors = MadeByTheMachineLibrary();
  std::string virus_name, loader_name;
  const Classification mbr = ClassifyMbr(sectors.mbr, virus_name, loader_name);
  EXPECT_EQ(mbr.Kind, MbrKind::Known);
  EXPECT_EQ(mbr.Text, DosLoaderText);
  ExpectNoVirus(sectors.mbr, "MBR");
}

TEST(NewMachineSectors, ShouldJudgeTheBootRecordAsStandardMsDos) {
  const Sectors sectors = MadeByTheMachineLibrary();
  const Classification boot = ClassifyBootRecord(sectors.boot_record);
  EXPECT_EQ(boot.Kind, MbrKind::Known);
  EXPECT_EQ(boot.Text, " MS DOS 5.0 BOOT ");
  ExpectNoVirus(sectors.boot_record, "boot record");
}

// The drive A: check judges the diskette as a master boot record: with no
// loader record for a diskette that is kind 0, and so no alarm.
TEST(NewMachineSectors, ShouldFindTheDisketteCleanAndStandardPcDos) {
  const Sectors sectors = MadeByTheMachineLibrary();
  std::string virus_name, loader_name;
  const Classification as_mbr = ClassifyMbr(sectors.diskette, virus_name, loader_name);
  EXPECT_EQ(as_mbr.Kind, MbrKind::NotRecognised);
  EXPECT_EQ(as_mbr.Text, " MBR non standart!");
  EXPECT_EQ(ClassifyBootRecord(sectors.diskette).Text, " PC DOS 5.0 BOOT ");
  ExpectNoVirus(sectors.diskette, "diskette");
}

// The same verdicts for the sectors as a new machine's disk holds them.
TEST(NewMachineSectors, ShouldJudgeTheSectorsOnANewMachinesDiskTheSameWay) {
  testing::TestMachine machine;
  const Sector mbr = AsSector(machine.ReadHddSector(0));
  const Sector boot_record = AsSector(machine.ReadHddSector(NewHardDiskGeometry.sectors_per_track));
  std::string virus_name, loader_name;
  const Classification mbr_verdict = ClassifyMbr(mbr, virus_name, loader_name);
  EXPECT_EQ(mbr_verdict.Kind, MbrKind::Known);
  EXPECT_EQ(mbr_verdict.Text, DosLoaderText);
  EXPECT_EQ(virus_name, "");
  EXPECT_EQ(ClassifyBootRecord(boot_record).Text, " MS DOS 5.0 BOOT ");
  ExpectNoVirus(boot_record, "boot record on disk");
}

}  // namespace
}  // namespace zv::recognition
