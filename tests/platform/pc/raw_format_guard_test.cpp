// A raw image told raw by its content stays raw: a guest that writes a
// container's header over its first (or a VHD footer over its last) sector
// gets a failed write, the file is left byte for byte, nothing is kept in
// backups/ and backups.log says why. Pinned raw in machine.toml, the same
// write goes through; other sectors take any bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc_test_support.h"
#include "platform/pc/disk_backups.h"
#include "platform/pc/virtual_pc.h"

namespace zv::pc {
namespace {

using namespace testing;

constexpr uint64_t ImageSectors = 64;  // 4 heads x 8 sectors, two cylinders

std::vector<uint8_t> SectorStarting(std::string_view bytes, size_t at = 0) {
  std::vector<uint8_t> sector = PatternSector(0, 0x5A);
  for (size_t i = 0; i < bytes.size(); ++i) sector[at + i] = static_cast<uint8_t>(bytes[i]);
  return sector;
}

std::vector<uint8_t> VhdFooter(uint8_t type) {
  std::vector<uint8_t> footer = SectorStarting("conectix");
  for (size_t i = 8; i < 512; ++i) footer[i] = 0;
  footer[63] = type;
  return footer;
}

struct Header {
  const char* name;
  std::vector<uint8_t> sector;
  uint64_t lba;  // where it makes the image read as that container
};

std::vector<Header> Headers() {
  return {
      {"qcow2", SectorStarting(std::string_view("QFI\xFB\0\0\0\x03", 8)), 0},
      {"qcow version 1 (a format the virtual PC refuses)", SectorStarting(std::string_view("QFI\xFB\0\0\0\x01", 8)),
       0},
      {"VMDK sparse extent", SectorStarting("KDMV"), 0},
      {"VMDK descriptor", SectorStarting("# Disk DescriptorFile\n"), 0},
      {"VDI", SectorStarting("\x7F\x10\xDA\xBE", 0x40), 0},
      {"dynamic VHD", VhdFooter(3), 0},
      {"VHDX", SectorStarting("vhdxfile"), 0},
      {"fixed VHD footer over the last sector", VhdFooter(2), ImageSectors - 1},
  };
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t BackupFileCount(const std::filesystem::path& folder) {
  size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    count += entry.path().extension() == ".bin" ? 1 : 0;
  }
  return count;
}

// One run of a machine with the launcher's backups: int 13h AH=03h writes
// `sector` at `lba`.
class RawFormatGuardTest : public ::testing::Test {
 protected:
  Registers WriteSector(const machine::MachineConfig& config, uint64_t lba, const std::vector<uint8_t>& sector) {
    DiskBackups backups(folder.path());
    VirtualPc pc(config, console, "", WithBackups(backups));
    pc.WriteBlock({pc.ProgramDataSegment(), 0}, sector);
    const auto cylinder = static_cast<uint16_t>(lba / 32);
    const auto head = static_cast<uint16_t>(lba / 8 % 4);
    const auto cx = static_cast<uint16_t>((cylinder << 8) | (lba % 8 + 1));
    Registers regs = DiskCall(pc, 0x03, 1, cx, static_cast<uint16_t>((head << 8) | 0x80));
    pc.Interrupt(0x13, regs);
    return regs;
  }

  std::filesystem::path Image() const { return folder / "hdd.img"; }
  std::filesystem::path Log() const { return folder / "backups" / "backups.log"; }

  TempFolder folder;
  FakeConsole console;
};

TEST_F(RawFormatGuardTest, ShouldRefuseAWriteThatMakesARawImageReadAsAContainer) {
  for (const Header& header : Headers()) {
    SCOPED_TRACE(header.name);
    std::filesystem::remove_all(folder / "backups");
    const machine::MachineConfig config = SmallMachine(folder);
    const auto before = ReadBytes(Image());

    const Registers regs = WriteSector(config, header.lba, header.sector);
    EXPECT_TRUE(regs.Carry());
    EXPECT_NE(regs.ah(), 0);
    EXPECT_EQ(ReadBytes(Image()), before);
    EXPECT_EQ(BackupFileCount(folder / "backups"), 0u);
    const auto log = Lines(Log());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("  drive 80h  LBA " + std::to_string(header.lba) +
                          "  1 sector of hdd.img not written: the write would make this raw image read as "),
              std::string::npos)
        << log[0];
    EXPECT_NE(log[0].find("format = \"raw\""), std::string::npos) << log[0];
  }
}

TEST_F(RawFormatGuardTest, ShouldLetThroughWhatTheUserPinnedRawAndWhatLeavesTheImageRaw) {
  for (const Header& header : Headers()) {
    SCOPED_TRACE(header.name);
    // Pinned raw: the user's word, not the content, says what the file is.
    machine::MachineConfig config = SmallMachine(folder);
    config.disks[0].format = machine::ContainerFormat::Raw;
    EXPECT_FALSE(WriteSector(config, header.lba, header.sector).Carry());
    auto after = ReadBytes(Image());
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + static_cast<std::ptrdiff_t>(header.lba * 512),
                                   after.begin() + static_cast<std::ptrdiff_t>(header.lba * 512 + 512)),
              header.sector);
    // Its backups are put back into the raw file by dd, whatever its first
    // sector now looks like.
    std::filesystem::remove_all(folder / "backups");
    EXPECT_FALSE(WriteSector(config, header.lba, PatternSector(0, 0x44)).Carry());
    const auto log = Lines(Log());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("; put back: dd if="), std::string::npos) << log[0];

    // Told by content: the same bytes in a sector the detector never reads.
    config = SmallMachine(folder);
    const uint64_t elsewhere = header.lba == 0 ? 1 : ImageSectors - 2;
    EXPECT_FALSE(WriteSector(config, elsewhere, header.sector).Carry());
    after = ReadBytes(Image());
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + static_cast<std::ptrdiff_t>(elsewhere * 512),
                                   after.begin() + static_cast<std::ptrdiff_t>(elsewhere * 512 + 512)),
              header.sector);
  }
  // A boot sector over the first sector is what a restore writes.
  const machine::MachineConfig config = SmallMachine(folder);
  std::vector<uint8_t> mbr = PatternSector(0, 0x33);
  mbr[510] = 0x55, mbr[511] = 0xAA;
  EXPECT_FALSE(WriteSector(config, 0, mbr).Carry());
  const auto after = ReadBytes(Image());
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 512), mbr);
}

// The medium refuses even without a backup keeper in front of it, and a
// write of several sectors that starts with such a header moves none.
TEST(RawDiskImageGuard, ShouldRefuseTheWholeWriteWithoutBackupsToo) {
  TempFolder folder;
  WriteImage(folder / "hdd.img", ImageSectors * 512);
  const auto before = ReadBytes(folder / "hdd.img");
  std::unique_ptr<Disk> disk = OpenDiskImage(HardDisk(folder / "hdd.img"));
  std::vector<uint8_t> run = SectorStarting("KDMV");
  run.resize(3 * 512, 0xEE);
  EXPECT_TRUE(disk->WriteRefusal(0, run).has_value());
  EXPECT_FALSE(disk->Write(0, run));
  EXPECT_EQ(ReadBytes(folder / "hdd.img"), before);
}

// Pinned raw, an image whose first sector is a container's header still
// opens as the raw disk it is.
TEST(RawDiskImageGuard, ShouldOpenAnImagePinnedRawAsRawWhateverItsContent) {
  TempFolder folder;
  WriteImage(folder / "hdd.img", ImageSectors * 512);
  const std::vector<uint8_t> header = SectorStarting(std::string_view("QFI\xFB\0\0\0\x03", 8));
  std::vector<uint8_t> image = ReadBytes(folder / "hdd.img");
  std::copy(header.begin(), header.end(), image.begin());
  WriteBytes(folder / "hdd.img", image);
  machine::DiskSettings settings = HardDisk(folder / "hdd.img");
  settings.format = machine::ContainerFormat::Raw;
  std::unique_ptr<Disk> disk = OpenDiskImage(settings);
  EXPECT_EQ(disk->SizeBytes(), ImageSectors * 512);
  std::vector<uint8_t> first(512);
  ASSERT_TRUE(disk->Read(0, first));
  EXPECT_EQ(first, header);
}

}  // namespace
}  // namespace zv::pc
