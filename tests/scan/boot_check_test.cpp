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

// One row of the table: the demo planted on a new hard disk, and what the boot must report about
// it. The row with an empty name is the control, where every finding must be false.
struct BootCase {
  const char* demo;  // empty: the new machine's own disk
  Verdict verdict;
  bool mbr_hidden, boot_record_hidden, vector_changed;
  bool memory_taken;
};

// Runs the steps in the order they depend on each other: the scan of the bytes fills the report,
// the boot is given that report and adds its findings, and the verdict is drawn last because it
// weighs both.
ImageReport ScanWithBoot(std::vector<uint8_t> bytes, ImageBooter& booter) {
  const auto disk = MemoryBytes(std::move(bytes));
  ImageReport report;
  report.path = "image";
  ScanDisk(*disk, report);
  report.boot = booter.Boot(*disk, report);
  DrawVerdict(report);
  return report;
}

TEST(BootCheck, ShouldFindResidentCodeAndWhatItHidesByBootingTheImage) {
  ScanFolder folder;
  ImageBooter booter;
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
    const ImageReport report = ScanWithBoot(disk, booter);
    // An assertion rather than an expectation, since the lines below reach through report.boot,
    // which must hold a result.
    ASSERT_TRUE(report.boot) << c.demo;
    // The names are compared, not the enum values, so a failure prints readable verdicts along
    // with how the boot ended.
    EXPECT_EQ(VerdictName(report.verdict), VerdictName(c.verdict)) << c.demo << ": " << report.boot->ended;
    EXPECT_EQ(report.boot->mbr_hidden, c.mbr_hidden) << c.demo;
    EXPECT_EQ(report.boot->boot_record_hidden, c.boot_record_hidden) << c.demo;
    EXPECT_EQ(report.boot->int13_vector_changed, c.vector_changed) << c.demo;
    // Only whether memory was taken counts, not how much. For upper_memory it must be 0, so there
    // the hidden MBR and the changed vector are what the boot has to show.
    EXPECT_EQ(report.boot->memory_taken_kb != 0, c.memory_taken) << c.demo;
  }
}

TEST(BootCheck, ShouldLetANameFromTheBaseWinOverWhatTheBootShows) {
  ScanFolder folder;
  std::vector<uint8_t> disk = folder.NewHardDisk();
  zv::testing::PlantResidentDemo(disk, zv::testing::FindResidentDemo("stealth_mbr"), 63);
  const auto& record = recognition::VirusBase[18];
  // Offset is used here as a position from the start of the image. The signature goes in after the
  // demo, so planting the demo cannot overwrite it.
  for (std::size_t i = 0; i < record.Signature.size(); ++i) disk[record.Offset + i] = record.Signature[i];
  ImageBooter booter;
  const ImageReport report = ScanWithBoot(disk, booter);
  EXPECT_EQ(report.verdict, Verdict::KnownVirus);
  EXPECT_EQ(report.virus, "m512.Stoned.based");
}

TEST(BootCheck, ShouldBootADisketteFromDriveA) {
  ScanFolder folder;
  ImageBooter booter;
  const ImageReport report = ScanWithBoot(folder.NewDiskette(), booter);
  ASSERT_TRUE(report.boot);
  // 00h is the BIOS number of drive A:, while the first hard disk is 80h, so the text must show
  // that the image was booted as a diskette.
  EXPECT_NE(report.boot->ended.find("00h"), std::string::npos) << report.boot->ended;
  EXPECT_EQ(report.verdict, Verdict::Clean);
}

// One machine boots image after image: what a resident image left in
// memory, on the vector or on its disk must be gone when the next boots.
TEST(BootCheck, ShouldLeaveNothingOfOneImageForTheNextOnTheSameMachine) {
  ScanFolder folder;
  ImageBooter booter;
  const std::vector<uint8_t> clean = folder.NewHardDisk();
  const std::vector<uint8_t> diskette = folder.NewDiskette();
  // Both infected images are copies of the clean one, so the planted demo is the only difference
  // between them.
  std::vector<uint8_t> resident = clean;
  zv::testing::PlantResidentDemo(resident, zv::testing::FindResidentDemo("stealth_mbr"), 63);
  std::vector<uint8_t> upper = clean;
  zv::testing::PlantResidentDemo(upper, zv::testing::FindResidentDemo("upper_memory"), 63);
  struct Step {
    const std::vector<uint8_t>* image;
    Verdict verdict;
  };
  // Each resident image is followed by a clean one or by itself. Running the same one twice shows
  // that the second boot finds it afresh, and the diskettes in between make the booter change from
  // one kind of disk to the other and back.
  const Step steps[] = {
      {&resident, Verdict::Stealth}, {&clean, Verdict::Clean},    {&diskette, Verdict::Clean},
      {&upper, Verdict::Stealth},    {&diskette, Verdict::Clean}, {&clean, Verdict::Clean},
      {&resident, Verdict::Stealth}, {&resident, Verdict::Stealth}, {&clean, Verdict::Clean},
  };
  std::size_t number = 0;
  for (const Step& step : steps) {
    const ImageReport report = ScanWithBoot(*step.image, booter);
    ASSERT_TRUE(report.boot) << "step " << number;
    EXPECT_EQ(VerdictName(report.verdict), VerdictName(step.verdict)) << "step " << number << ": " << report.boot->ended;
    // Looks at the vector and the memory directly as well, so that a remnant shows even where it
    // would not change the verdict.
    if (step.verdict == Verdict::Clean) {
      EXPECT_FALSE(report.boot->int13_vector_changed) << "step " << number;
      EXPECT_EQ(report.boot->memory_taken_kb, 0) << "step " << number;
    }
    ++number;
  }
  // The hard disks shared one machine and the diskettes another.
  EXPECT_EQ(booter.MachinesMade(), 2u);
}

}  // namespace
}  // namespace zv::scan
