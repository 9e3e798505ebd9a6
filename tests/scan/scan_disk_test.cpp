/*
 * Feeds disk images held in memory to ScanDisk and checks the verdict, the virus name and the boot
 * records in the report. The images start as the hard disk and diskette that ScanFolder makes. The
 * tests then edit the bytes: they plant signatures, overwrite boot code, move a partition or cut
 * the image short. Scan wraps the result as a disk and hands back the filled report.
 */
#include <gtest/gtest.h>

#include <functional>

#include "recognition/loader_base.h"
#include "recognition/virus_base.h"
#include "scan/scan_image.h"
#include "scan_fixture.h"

namespace zv::scan {
namespace {

using recognition::LoaderBase;
using recognition::VirusBase;
using testing::PutSignature;
using testing::ScanFolder;

using Image = std::vector<uint8_t>;

// Our MBR starts like the DOS loader; a virus that replaced it would not.
void WipeLoader(Image& image) { std::fill(image.begin(), image.begin() + 11, 0x90); }

// The image is taken by value and moved into the disk, so the caller's copy stays as it was.
ImageReport Scan(Image bytes) {
  const auto disk = MemoryBytes(std::move(bytes));
  ImageReport report;
  report.path = "image";
  ScanDisk(*disk, report);
  return report;
}

struct VerdictCase {
  const char* name;
  bool hard_disk;  // else the diskette
  // Left empty, the image is scanned as made. The loop tests it first, because calling an empty
  // std::function throws.
  std::function<void(Image&)> change;
  Verdict verdict;
  const char* virus;
};

TEST(ScanDisk, ShouldJudgeEachImageAsTheProgramJudgesItsSectors) {
  ScanFolder folder;
  const Image hard_disk = folder.NewHardDisk();
  const Image diskette = folder.NewDiskette();
  // With 63 sectors a track, cylinder 0, head 1, sector 1 is sector 1 * 63 + 0 = 63, at byte
  // 32256. The cut image keeps 40 sectors, 20480 bytes, and so ends before it. Filling the MBR
  // stops at 0x1BE, where the partition table starts, so the table stays whole.
  const VerdictCase cases[] = {
      {"a new machine's hard disk", true, {}, Verdict::Clean, ""},
      {"a new machine's diskette", false, {}, Verdict::Clean, ""},
      {"Stoned's signature in the MBR", true, [](Image& i) {
         // The loader's start has to go first: a recognised loader outranks a virus, as the loader
         // case below shows.
         WipeLoader(i);
         PutSignature(i, 0, VirusBase[18]);
       },
       Verdict::KnownVirus, "m512.Stoned.based"},
      {"two viruses: the later record names it", true,
       [](Image& i) {
         WipeLoader(i);
         PutSignature(i, 0, VirusBase[4]);
         PutSignature(i, 0, VirusBase[18]);
       },
       Verdict::KnownVirus, "m512.Stoned.based"},
      {"a loader and a virus: the loader wins", true,
       [](Image& i) {
         // The loader's signature goes in last, so its bytes are whole even if the two records
         // overlap.
         PutSignature(i, 0, VirusBase[18]);
         PutSignature(i, 0, LoaderBase[0]);
       },
       Verdict::Clean, ""},
      {"unknown boot code in the MBR", true, [](Image& i) { std::fill(i.begin(), i.begin() + 0x1BE, 0x90); },
       Verdict::NotStandard, ""},
      {"an unknown boot record at cylinder 0, head 1, sector 1", true,
       [](Image& i) { std::fill(i.begin() + 63 * 512, i.begin() + 63 * 512 + 10, 0); }, Verdict::NotStandard, ""},
      {"a virus on the diskette", false, [](Image& i) { PutSignature(i, 0, VirusBase[29]); }, Verdict::KnownVirus,
       "m512.Ping-Pong"},
      // The drive A: check raises no alarm for boot code it does not know.
      {"unknown boot code on the diskette", false, [](Image& i) { std::fill(i.begin(), i.begin() + 512, 0x90); },
       Verdict::Clean, ""},
      {"a hard disk cut before cylinder 0, head 1, sector 1", true, [](Image& i) { i.resize(40 * 512); },
       Verdict::Unreadable, ""},
  };
  for (const VerdictCase& c : cases) {
    // A fresh copy for each case keeps one case's edits out of the next.
    Image image = c.hard_disk ? hard_disk : diskette;
    if (c.change) c.change(image);
    const ImageReport report = Scan(image);
    EXPECT_EQ(VerdictName(report.verdict), VerdictName(c.verdict)) << c.name << ": " << (report.reasons.empty() ? "" : report.reasons[0]);
    EXPECT_EQ(report.virus, c.virus) << c.name;
  }
}

TEST(ScanDisk, ShouldReadEachPartitionsBootRecordWhereItStartsAndTheProgramsWhereItReadsIt) {
  ScanFolder folder;
  Image image = folder.NewHardDisk();
  // The partition moved to sector 100: its own boot record is the standard
  // one, the sector the program reads (63) holds nothing.
  std::copy(image.begin() + 63 * 512, image.begin() + 64 * 512, image.begin() + 100 * 512);
  std::fill(image.begin() + 63 * 512, image.begin() + 64 * 512, 0);
  // Byte 8 of a partition entry begins its little-endian start sector. Both 63 and 100 fit in the
  // low byte, so one write moves the partition.
  image[0x1BE + 8] = 100;
  const ImageReport report = Scan(image);
  ASSERT_EQ(report.partitions.size(), 1u);
  ASSERT_TRUE(report.partitions[0].boot_record);
  EXPECT_EQ(report.partitions[0].boot_record->lba, 100u);
  EXPECT_EQ(report.partitions[0].boot_record->kind, recognition::MbrKind::Known);
  ASSERT_TRUE(report.boot_record);
  EXPECT_EQ(report.boot_record->lba, 63u);
  EXPECT_EQ(report.boot_record->text, " BOOT non standart!");
  // The verdict follows sector 63, which the program reads; the known record at sector 100 does
  // not lift it.
  EXPECT_EQ(report.verdict, Verdict::NotStandard);
}

TEST(ScanDisk, ShouldJudgeALoneSectorWithATableAsAnMbrAndOtherwiseAsABootSector) {
  ScanFolder folder;
  Image mbr = folder.NewHardDisk();
  mbr.resize(512);
  // This overwrites 11 bytes of code and leaves the table at 0x1BE, by which the lone sector is
  // taken for an MBR.
  WipeLoader(mbr);
  PutSignature(mbr, 0, VirusBase[0]);
  const ImageReport saved_mbr = Scan(mbr);
  EXPECT_EQ(saved_mbr.kind, ImageKind::BootSector);
  ASSERT_TRUE(saved_mbr.mbr);
  EXPECT_EQ(saved_mbr.verdict, Verdict::KnownVirus);

  Image boot = folder.NewDiskette();
  boot.resize(512);
  const ImageReport saved_boot = Scan(boot);
  EXPECT_TRUE(saved_boot.boot_sector);
  EXPECT_FALSE(saved_boot.mbr);
  EXPECT_EQ(saved_boot.verdict, Verdict::Clean);
}

}  // namespace
}  // namespace zv::scan
