/*
 * Checks that a disk image's container format is told from the bytes at its start and end, that a
 * VHD footer's geometry is read out, and that the format a file would have after a write can be
 * worked out beforehand. Images are built in memory: Sector lays a signature into a zeroed
 * 512-byte block, and VhdFooter sets the footer fields on top of it. The last test puts a callback
 * over a byte vector in place of the file and logs its reads, so it checks how much is read as
 * well as the answer.
 */
#include "platform/machine/container_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zv::machine {
namespace {

using Bytes = std::vector<uint8_t>;

// `start` is copied without a bounds check, so at + start.size() must not pass 512.
Bytes Sector(std::string_view start = {}, std::size_t at = 0) {
  Bytes sector(512, 0);
  for (std::size_t i = 0; i < start.size(); ++i) sector[at + i] = static_cast<uint8_t>(start[i]);
  return sector;
}

// `creator` must hold at least four characters, as exactly four are copied. The cylinder count is
// big-endian: 0x01, 0x00 is 1 * 256 + 0. The checksum stays zero, so the tests expect a footer to
// be taken without a valid one.
Bytes VhdFooter(uint8_t type, std::string_view creator = "qemu") {
  Bytes footer = Sector("conectix");
  for (std::size_t i = 0; i < 4; ++i) footer[28 + i] = static_cast<uint8_t>(creator[i]);
  footer[63] = type;
  footer[56] = 0x01, footer[57] = 0x00;  // 256 cylinders
  footer[58] = 16, footer[59] = 63;
  return footer;
}

TEST(ContainerFormat, ShouldTellTheFormatByContentAlone) {
  Bytes mbr = Sector();
  mbr[510] = 0x55, mbr[511] = 0xAA;
  Bytes vdi = Sector("<<< Oracle VM VirtualBox Disk Image >>>\n");
  vdi[0x40] = 0x7F, vdi[0x41] = 0x10, vdi[0x42] = 0xDA, vdi[0x43] = 0xBE;
  // The explicit length keeps the NUL bytes. Made from the pointer alone, the view would end after
  // four characters and lose the version in the eighth byte, which is all that separates these two
  // heads.
  const Bytes qcow2 = Sector(std::string_view("QFI\xFB\0\0\0\x03", 8));
  const Bytes qcow1 = Sector(std::string_view("QFI\xFB\0\0\0\x01", 8));
  // The last case is 0x41 bytes long: it ends one byte into the four signature bytes at 0x40, so a
  // check that ignored the length would read past the end.
  struct Case {
    const char* name;
    Bytes head, tail;
    ContainerFormat format;
  } cases[] = {
      {"a master boot record", mbr, Sector(), ContainerFormat::Raw},
      {"an empty file", {}, {}, ContainerFormat::Raw},
      {"qcow2 version 3", qcow2, Sector(), ContainerFormat::Qcow2},
      {"qcow version 1", qcow1, Sector(), ContainerFormat::Unsupported},
      {"a VMDK sparse extent", Sector("KDMV"), Sector(), ContainerFormat::Vmdk},
      {"a VMDK descriptor", Sector("# Disk DescriptorFile\nversion=1\n"), Sector(), ContainerFormat::Vmdk},
      {"a VDI", vdi, Sector(), ContainerFormat::Vdi},
      {"a fixed VHD: raw sectors, then the footer", mbr, VhdFooter(2), ContainerFormat::VhdFixed},
      {"a dynamic VHD: the footer's copy first", VhdFooter(3), VhdFooter(3), ContainerFormat::VhdDynamic},
      {"a differencing VHD", VhdFooter(4), VhdFooter(4), ContainerFormat::VhdDynamic},
      {"a footer of an unknown disk type", mbr, VhdFooter(7), ContainerFormat::Raw},
      {"a VHDX", Sector("vhdxfile"), Sector(), ContainerFormat::Unsupported},
      {"a short file that starts like a VDI", Bytes(0x41, 0), {}, ContainerFormat::Raw},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectContainer({c.head, c.tail}), c.format) << c.name;
  }
}

TEST(ContainerFormat, ShouldTakeAFootersGeometryOnlyWhenABiosCouldHaveReportedIt) {
  const auto from_86box = ReadVhdFooter(VhdFooter(2, "86bx"));
  ASSERT_TRUE(from_86box);
  EXPECT_EQ(from_86box->cylinders, 256);
  EXPECT_EQ(from_86box->heads, 16);
  EXPECT_EQ(from_86box->sectors_per_track, 63);
  EXPECT_TRUE(from_86box->GeometryFromBios());
  EXPECT_FALSE(ReadVhdFooter(VhdFooter(2, "qemu"))->GeometryFromBios());
  Bytes wide = VhdFooter(2, "vpc ");
  wide[59] = 255;  // what qemu-img's force_size writes: no BIOS had it
  EXPECT_FALSE(ReadVhdFooter(wide)->GeometryFromBios());
  EXPECT_FALSE(ReadVhdFooter(Sector()));
}

// What a write would make of a file is told from the write's own bytes and
// only the rest of the first and last 512 bytes, read from the file: here a
// file of 1000 bytes whose last 512 begin inside a write at its start.
TEST(ContainerFormat, ShouldTellWhatAWriteMakesOfAFileReadingOnlyWhatItLeaves) {
  Bytes file(1000, 0);
  file[488 + 63] = 2;  // a fixed VHD's disk type, where a footer from 488 has it
  std::vector<std::pair<uint64_t, std::size_t>> asked;
  // The request is logged before its range is checked, so even a read past the end shows up in
  // `asked`.
  const FileReader read = [&](uint64_t offset, std::span<uint8_t> into) {
    asked.emplace_back(offset, into.size());
    if (offset + into.size() > file.size()) return false;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return true;
  };
  // The last 512 of 1000 bytes begin at 1000 - 512 = 488, so that is where the footer's signature
  // goes. The write covers bytes 0 to 511, which leaves 512 to 999, 488 bytes, to be read; the
  // disk type at 488 + 63 = 551 is among them.
  const Bytes write = Sector("conectix", 488);
  EXPECT_EQ(DetectContainerAfterWrite(file.size(), 0, write, read), ContainerFormat::VhdFixed);
  EXPECT_EQ(asked, (std::vector<std::pair<uint64_t, std::size_t>>{{512, 488}})) << "the rest of the last 512 alone";

  asked.clear();
  EXPECT_EQ(DetectContainerAfterWrite(file.size(), 0, Sector(), read), ContainerFormat::Raw);
  // A failed read must give no answer at all; Raw would be a guess about bytes nobody has seen.
  const FileReader unreadable = [](uint64_t, std::span<uint8_t>) { return false; };
  EXPECT_EQ(DetectContainerAfterWrite(file.size(), 0, write, unreadable), std::nullopt);
}

}  // namespace
}  // namespace zv::machine
