#include "files/standard_floppy_boot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/boot_patterns.h"
#include "recognition/classify_mbr.h"

namespace zv::testing {
namespace {

namespace field = files::floppy_boot;

std::vector<uint8_t> At(size_t offset, size_t size) {
  const SectorBuffer& sector = files::StandardFloppyBoot();
  return {sector.begin() + static_cast<std::ptrdiff_t>(offset),
          sector.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

struct FieldCase {
  size_t offset;
  std::vector<uint8_t> bytes;
};

TEST(StandardFloppyBoot, ShouldDescribeA144MbDisketteFieldByField) {
  const std::vector<FieldCase> cases = {
      {0, {0xEB, 0x3C, 0x90}},
      {3, Text("IBM  5.0")},
      {11, {0x00, 0x02}},              // 512 bytes a sector
      {13, {0x01}},                    // a sector a cluster
      {14, {0x01, 0x00}},              // one reserved sector
      {16, {0x02}},                    // two FATs
      {17, {0xE0, 0x00}},              // 224 root entries
      {19, {0x40, 0x0B}},              // 2880 sectors
      {21, {0xF0}},
      {22, {0x09, 0x00}},              // 9 sectors a FAT
      {24, {0x12, 0x00}},              // 18 sectors a track
      {26, {0x02, 0x00}},              // 2 heads
      {28, {0x00, 0x00, 0x00, 0x00}},  // no hidden sectors
      {32, {0x00, 0x00, 0x00, 0x00}},
      {36, {0x00}},
      {37, {0x00}},
      {38, {0x29}},
      {39, {0xFE, 0x14, 0x1F, 0x39}},  // serial 391F14FEh
      {43, Text("NO NAME    ")},
      {54, Text("FAT12   ")},
      {510, {0x55, 0xAA}},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(At(c.offset, c.bytes.size()), c.bytes) << "offset " << c.offset;
  }
  // The short jump lands on the first byte of the boot program.
  EXPECT_EQ(2 + files::StandardFloppyBoot()[1], static_cast<int>(field::BootProgram));
}

TEST(StandardFloppyBoot, ShouldCarryTheSystemFilesAndTheMessageInsideTheBootProgram) {
  const SectorBuffer& sector = files::StandardFloppyBoot();
  const std::string program(sector.begin() + field::BootProgram, sector.begin() + field::Signature);
  ASSERT_EQ(program.size(), field::BootProgramSize);

  EXPECT_EQ(program.find("IBMBIO  COM" "IBMDOS  COM"), field::SystemFileNames - field::BootProgram);
  const std::string message =
      std::string("Non-System disk or disk error\r\nReplace and press any key when ready\r\n") + '\0';
  EXPECT_EQ(program.find(message), field::Message - field::BootProgram);
  // The boot program's first instruction clears interrupts to set up its
  // stack; its code ends where the names begin.
  EXPECT_EQ(sector[field::BootCode], 0xFA);
  EXPECT_EQ(sector[field::SystemFileNames - 1], 0xC3) << "the last instruction is the read routine's return";
}

TEST(StandardFloppyBoot, ShouldCountAsAStandardBootSectorAndNoVirus) {
  const SectorBuffer& sector = files::StandardFloppyBoot();
  const recognition::Classification boot = recognition::ClassifyBootRecord(sector);
  EXPECT_EQ(boot.Kind, recognition::MbrKind::Known);
  EXPECT_EQ(boot.Text, " PC DOS 5.0 BOOT ");

  // A cured diskette must not be taken for an infected one at the next check.
  std::string virus;
  std::string loader;
  EXPECT_NE(recognition::ClassifyMbr(sector, virus, loader).Kind, recognition::MbrKind::Infected) << virus;
}

}  // namespace
}  // namespace zv::testing
