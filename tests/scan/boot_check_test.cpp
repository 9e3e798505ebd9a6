// The scan's boot on our own demonstration boot programs (resident, hooking
// int 13h, hiding the sector they replaced; they never write to a disk):
// none carries a signature of the bases, so only the boot finds them.
#include <gtest/gtest.h>

#include "recognition/virus_base.h"
#include "scan/boot_check.h"
#include "scan/scan_image.h"
#include "scan_fixture.h"
#include "support/resident_demos.h"

namespace zv::scan {
namespace {

using testing::ScanFolder;

struct BootCase {
  const char* demo;  // empty: the new machine's own disk
  Verdict verdict;
  bool mbr_hidden, boot_record_hidden, vector_changed;
  bool memory_taken;
};

ImageReport ScanWithBoot(std::vector<uint8_t> bytes, const BootBaseline& baseline) {
  const auto disk = MemoryBytes(std::move(bytes));
  ImageReport report;
  report.path = "image";
  ScanDisk(*disk, report);
  report.boot = BootAndCompare(*disk, report, baseline);
  DrawVerdict(report);
  return report;
}

TEST(BootCheck, ShouldFindResidentCodeAndWhatItHidesByBootingTheImage) {
  ScanFolder folder;
  const BootBaseline baseline = FindBootBaseline();
  const BootCase cases[] = {
      {"", Verdict::Clean, false, false, false, false},
      {"stealth_mbr", Verdict::Stealth, true, false, true, true},
      {"stealth_boot", Verdict::Stealth, false, true, true, true},
      {"trap_clear", Verdict::Stealth, true, false, true, true},
      {"upper_memory", Verdict::Stealth, true, false, true, false},
  };
  for (const BootCase& c : cases) {
    std::vector<uint8_t> disk = folder.NewHardDisk();
    if (*c.demo != '\0') zv::testing::PlantResidentDemo(disk, zv::testing::FindResidentDemo(c.demo), 63);
    const std::vector<uint8_t> before = disk;
    const ImageReport report = ScanWithBoot(disk, baseline);
    ASSERT_TRUE(report.boot) << c.demo;
    EXPECT_EQ(VerdictName(report.verdict), VerdictName(c.verdict)) << c.demo << ": " << report.boot->ended;
    EXPECT_EQ(report.boot->mbr_hidden, c.mbr_hidden) << c.demo;
    EXPECT_EQ(report.boot->boot_record_hidden, c.boot_record_hidden) << c.demo;
    EXPECT_EQ(report.boot->int13_vector_changed, c.vector_changed) << c.demo;
    EXPECT_EQ(report.boot->memory_taken_kb != 0, c.memory_taken) << c.demo;
  }
}

TEST(BootCheck, ShouldLetANameFromTheBaseWinOverWhatTheBootShows) {
  ScanFolder folder;
  std::vector<uint8_t> disk = folder.NewHardDisk();
  zv::testing::PlantResidentDemo(disk, zv::testing::FindResidentDemo("stealth_mbr"), 63);
  const auto& record = recognition::VirusBase[18];
  for (std::size_t i = 0; i < record.Signature.size(); ++i) disk[record.Offset + i] = record.Signature[i];
  const ImageReport report = ScanWithBoot(disk, FindBootBaseline());
  EXPECT_EQ(report.verdict, Verdict::KnownVirus);
  EXPECT_EQ(report.virus, "m512.Stoned.based");
}

TEST(BootCheck, ShouldBootADisketteFromDriveA) {
  ScanFolder folder;
  const ImageReport report = ScanWithBoot(folder.NewDiskette(), FindBootBaseline());
  ASSERT_TRUE(report.boot);
  EXPECT_NE(report.boot->ended.find("00h"), std::string::npos) << report.boot->ended;
  EXPECT_EQ(report.verdict, Verdict::Clean);
}

}  // namespace
}  // namespace zv::scan
