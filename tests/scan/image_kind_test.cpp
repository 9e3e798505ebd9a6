/*
 * Checks that an image's kind is told from its size and first sector, and that the partition table
 * yields its used entries and the sectors per track. Two builders make a well-formed sector, one
 * with a partition table and one with a diskette's parameter block, and a callback then spoils a
 * single field. A rejected case can thus differ from an accepted one in one place.
 */
#include "scan/image_kind.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/machine/sector_bytes.h"

namespace zv::scan {
namespace {

using Sector = std::array<uint8_t, SectorSize>;

// The one partition covers sectors 63 to 20062, so it fits the 10 MiB image of the cases below,
// which has 20480 sectors. The callback runs last and can override whatever is set here.
Sector WithTable(std::function<void(Sector&)> change = {}) {
  Sector sector{};
  sector[0x1FE] = 0x55;
  sector[0x1FF] = 0xAA;
  sector[0x1BE] = 0x80;       // active
  sector[0x1BE + 4] = 0x06;   // FAT16
  sector[0x1BE + 6] = 0x3F;   // ends on sector 63
  machine::PutDword(sector, 0x1BE + 8, 63);
  machine::PutDword(sector, 0x1BE + 12, 20000);
  if (change) change(sector);
  return sector;
}

// The 55AA mark stays unset, so an accepted sector of this kind is accepted on its parameter block
// alone. With 2880 sectors, 18 a track and 2 heads, it describes 80 cylinders.
Sector WithParameterBlock(uint16_t total_sectors, std::function<void(Sector&)> change = {}) {
  Sector sector{};
  sector[0] = 0xEB;
  sector[1] = 0x3C;
  sector[2] = 0x90;
  machine::PutWord(sector, 0x0B, 512);
  sector[0x0D] = 1;
  machine::PutWord(sector, 0x0E, 1);
  sector[0x10] = 2;
  machine::PutWord(sector, 0x11, 224);
  machine::PutWord(sector, 0x13, total_sectors);
  sector[0x15] = 0xF0;
  machine::PutWord(sector, 0x16, 9);
  machine::PutWord(sector, 0x18, 18);
  machine::PutWord(sector, 0x1A, 2);
  if (change) change(sector);
  return sector;
}

struct KindCase {
  const char* name;
  uint64_t size;
  Sector first;
  ImageKind kind;
};

TEST(ImageKind, ShouldTellTheKindFromSizeAndFirstSector) {
  const uint64_t disk = 10u << 20;
  const KindCase cases[] = {
      {"empty", 0, {}, ImageKind::None},
      {"shorter than a sector", 511, WithTable(), ImageKind::None},
      {"one sector", 512, {}, ImageKind::BootSector},
      {"1.44 MB of zeros", 1474560, {}, ImageKind::Diskette},
      {"360 KB", 368640, {}, ImageKind::Diskette},
      {"a partition table", disk, WithTable(), ImageKind::HardDisk},
      {"zeros of a disk's size", disk, {}, ImageKind::None},
      {"a table without the 55AA mark", disk, WithTable([](Sector& s) { s[0x1FF] = 0; }), ImageKind::None},
      {"a status byte other than 00h and 80h", disk, WithTable([](Sector& s) { s[0x1CE] = 0x12; }), ImageKind::None},
      {"a partition that starts at sector 0", disk, WithTable([](Sector& s) { machine::PutDword(s, 0x1BE + 8, 0); }),
       ImageKind::None},
      {"a partition that starts past the image", disk,
       WithTable([](Sector& s) { machine::PutDword(s, 0x1BE + 8, 100000); }), ImageKind::None},
      {"a diskette cut after its last used sector", 1474560 - 4096, WithParameterBlock(2880), ImageKind::Diskette},
      {"a parameter block for another size", 100 * 512, WithParameterBlock(2880), ImageKind::None},
      {"a parameter block with 1024-byte sectors", 1474560 - 4096,
       WithParameterBlock(2880, [](Sector& s) { machine::PutWord(s, 0x0B, 1024); }), ImageKind::None},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(DetectKind(c.size, c.first), c.kind) << c.name;
  }
}

TEST(ImageKind, ShouldWalkOnlyTheEntriesInUseInTableOrder) {
  const Sector sector = WithTable([](Sector& s) {
    // Entry 2 has a type but no sectors; entry 4 is in use.
    s[0x1CE + 4] = 0x05;
    s[0x1EE + 4] = 0x83;
    s[0x1EE + 6] = 0x20;
    // Four different bytes make a wrong byte order show, and the count below fills all 32 bits.
    machine::PutDword(s, 0x1EE + 8, 0x01020304);
    machine::PutDword(s, 0x1EE + 12, 0xFFFFFFFF);
  });
  const auto partitions = WalkPartitions(sector);
  ASSERT_EQ(partitions.size(), 2u);
  EXPECT_EQ(partitions[0].number, 1);
  EXPECT_TRUE(partitions[0].Active());
  EXPECT_EQ(partitions[0].first_lba, 63u);
  EXPECT_EQ(partitions[1].number, 4);
  EXPECT_FALSE(partitions[1].Active());
  EXPECT_EQ(partitions[1].type, 0x83);
  EXPECT_EQ(partitions[1].first_lba, 0x01020304u);
  EXPECT_EQ(partitions[1].sector_count, 0xFFFFFFFFu);
}

TEST(ImageKind, ShouldTakeSectorsPerTrackFromTheFirstEndAddressThatHasOne) {
  PrimaryPartition no_address;
  PrimaryPartition translated;
  // The byte is E0h, and its low six bits give 224 & 3Fh = 32; taking the whole byte would give
  // 224. Without a usable end address the answer falls back to 63.
  translated.end_sector = 0xC0 | 32;  // cylinder bits set, sector 32
  EXPECT_EQ(SectorsPerTrack(std::vector{no_address, translated}), 32);
  EXPECT_EQ(SectorsPerTrack(std::vector{no_address}), 63);
  EXPECT_EQ(SectorsPerTrack({}), 63);
}

}  // namespace
}  // namespace zv::scan
