#include "scan/container_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/machine/container_format.h"
#include "scan/report_text.h"
#include "scan/scan_settings.h"
#include "scan/scan_target.h"
#include "scan_fixture.h"

namespace zv::scan {
namespace {

using testing::ReadBytes;
using testing::ScanFolder;
using testing::WriteArchive;
using testing::WriteBytes;
namespace fs = std::filesystem;
using Image = std::vector<uint8_t>;

constexpr std::size_t Sector = 512;

void Shell(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// A new machine's hard disk with bytes that no compressor shrinks across
// cluster and block edges, a text run, and a marked last sector, so that a
// misplaced or dropped unit shows wherever it falls.
Image MarkedHardDisk(ScanFolder& folder) {
  Image disk = folder.NewHardDisk();
  uint32_t state = 12345;
  for (std::size_t at = 3 * 1024 * 1024 - 1536; at < 3 * 1024 * 1024 + 70000; ++at) {
    state = state * 1103515245 + 12345;
    disk[at] = static_cast<uint8_t>(state >> 16);
  }
  const std::string text = "the scan reads containers itself ";
  for (std::size_t at = 7 * 1024 * 1024; at < 7 * 1024 * 1024 + 300000; ++at) disk[at] = text[at % text.size()];
  std::fill(disk.end() - Sector, disk.end(), 0xA5);
  return disk;
}

struct ConvertCase {
  const char* name;
  const char* options;  // qemu-img convert's, after -O
  const char* after;    // a qemu-io command run on the container afterwards, or empty
  void (*rewrite)(Image&) = nullptr;  // then a change of the file's bytes
};

// A stream as a writer that cannot seek back leaves it: the header says
// the grain directory is at the end, where a footer repeats the header with
// the directory's place, followed by the end-of-stream marker.
void DirectoryAtTheEnd(Image& vmdk) {
  const Image header(vmdk.begin(), vmdk.begin() + Sector);
  std::fill(vmdk.begin() + 56, vmdk.begin() + 64, 0xFF);
  Image marker(Sector, 0);
  marker[0] = 1;   // one sector of metadata follows
  marker[12] = 3;  // the footer's marker type
  vmdk.insert(vmdk.end(), marker.begin(), marker.end());
  vmdk.insert(vmdk.end(), header.begin(), header.end());
  vmdk.insert(vmdk.end(), Sector, 0);
}

std::string Driver(const ConvertCase& c) {
  const std::string options = c.options;
  return options.substr(0, options.find(' '));
}

const ConvertCase ConvertCases[] = {
    {"fixed.vhd", "vpc -o subformat=fixed", ""},
    {"sized.vhd", "vpc -o subformat=fixed,force_size=on", ""},
    {"dynamic.vhd", "vpc -o subformat=dynamic", ""},
    {"static.vdi", "vdi -o static=on", ""},
    {"dynamic.vdi", "vdi", ""},
    {"v2.qcow2", "qcow2 -o compat=0.10", ""},
    {"v2-packed.qcow2", "qcow2 -c -o compat=0.10", ""},
    {"v3.qcow2", "qcow2 -o compat=1.1", ""},
    {"v3-packed.qcow2", "qcow2 -c -o compat=1.1", ""},
    {"small-clusters.qcow2", "qcow2 -o compat=1.1,cluster_size=4096", ""},
    // Clusters marked as zeros, both over allocated ones and alone.
    {"zeros.qcow2", "qcow2 -o compat=1.1", "write -z 3000k 128k"},
    {"sparse.vmdk", "vmdk -o subformat=monolithicSparse", ""},
    {"stream.vmdk", "vmdk -o subformat=streamOptimized", ""},
    {"footer.vmdk", "vmdk -o subformat=streamOptimized", "", DirectoryAtTheEnd},
};

// The case's container, converted from the folder's disk.img.
fs::path Convert(ScanFolder& folder, const ConvertCase& c) {
  const fs::path container = folder / c.name;
  Shell("qemu-img convert -f raw -O " + std::string(c.options) + " " + (folder / "disk.img").string() + " " +
        container.string());
  if (*c.after != '\0') Shell("qemu-io -f " + Driver(c) + " -c '" + c.after + "' " + container.string());
  if (c.rewrite != nullptr) {
    Image bytes = ReadBytes(container);
    c.rewrite(bytes);
    WriteBytes(container, bytes);
  }
  return container;
}

const ConvertCase& CaseNamed(std::string_view name) {
  return *std::find_if(std::begin(ConvertCases), std::end(ConvertCases),
                       [&](const ConvertCase& c) { return c.name == name; });
}

// What qemu itself reads in the container: its raw conversion.
Image QemuView(ScanFolder& folder, const fs::path& container, const char* driver) {
  const fs::path raw = folder / (container.filename().string() + ".raw");
  Shell(std::string("qemu-img convert -f ") + driver + " -O raw " + container.string() + " " + raw.string());
  return ReadBytes(raw);
}

TEST(ContainerReader, ShouldReadEverySectorAsQemuDoesInEachFormat) {
  ScanFolder folder;
  const Image disk = MarkedHardDisk(folder);
  WriteBytes(folder / "disk.img", disk);
  for (const ConvertCase& c : ConvertCases) {
    SCOPED_TRACE(c.name);
    const fs::path container = Convert(folder, c);
    const Image expected = QemuView(folder, container, Driver(c).c_str());

    std::string error;
    const auto file = OpenFileBytes(container, error);
    ASSERT_TRUE(file) << error;
    const auto format = machine::DetectContainerFile(container);
    ASSERT_TRUE(format);
    const ContainerOpening opening = ReadContainer(*format, *file);
    ASSERT_TRUE(opening.disk) << opening.error << (opening.elsewhere ? " (left to qemu)" : "");
    const ImageBytes& inner = *opening.disk;

    ASSERT_EQ(inner.Size(), expected.size());
    // The size may be rounded up to the geometry; the disk's own bytes come first.
    if (*c.after == '\0') {
      EXPECT_TRUE(std::equal(disk.begin(), disk.end(), expected.begin()));
    }
    Image whole(expected.size());
    ASSERT_TRUE(inner.ReadAt(0, whole));
    EXPECT_TRUE(whole == expected);
    std::size_t wrong = 0;
    Image sector(Sector);
    for (uint64_t at = 0; at < expected.size(); at += Sector) {
      if (!inner.ReadAt(at, sector) || !std::equal(sector.begin(), sector.end(), expected.begin() + at)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "sectors that differ from qemu's";
    // Unaligned pieces across a unit's edge, and nothing past the end.
    Image odd(5000);
    ASSERT_TRUE(inner.ReadAt(3 * 1024 * 1024 - 2500 + 7, odd));
    EXPECT_TRUE(std::equal(odd.begin(), odd.end(), expected.begin() + 3 * 1024 * 1024 - 2500 + 7));
    EXPECT_FALSE(inner.ReadAt(expected.size() - Sector + 1, sector));
  }
}

// What a scan of a collection tells must not depend on who reads the
// containers: the records, boot stage included, are the ones qemu-nbd gave.
TEST(ContainerReader, ShouldGiveTheRecordsTheScanGaveThroughQemuNbd) {
  ScanFolder folder;
  WriteBytes(folder / "disk.img", MarkedHardDisk(folder));
  std::vector<ScanInput> inputs;
  for (const ConvertCase& c : ConvertCases) inputs.push_back({Convert(folder, c), {}});
  // A container inside an archive is read from the archive's bytes.
  WriteArchive(folder / "packed.zip", false,
               {{"v3-packed.qcow2", ReadBytes(folder / "v3-packed.qcow2")}, {"dynamic.vhd", ReadBytes(folder / "dynamic.vhd")}});
  inputs.push_back({folder / "packed.zip", {}});

  ScanOptions options;
  options.boot = true;
  const ScanSettings ours = MakeScanSettings(options);
  const ScanSettings qemu = MakeScanSettings(options, ContainerReading::QemuNbd);
  for (const ScanInput& input : inputs) {
    const auto expected = ScanInputReports(input, qemu);
    const auto got = ScanInputReports(input, ours);
    ASSERT_EQ(got.size(), expected.size()) << input.path;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(JsonRecord(got[i]), JsonRecord(expected[i]));
      EXPECT_EQ(HumanLine(got[i]), HumanLine(expected[i]));
    }
  }
}

// Big-endian and little-endian field writers for the hand-made damage.
void PutBig(Image& bytes, std::size_t at, uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}
void PutLittle(Image& bytes, std::size_t at, uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct DamageCase {
  const char* name;
  const char* source;  // a container of ConvertCases
  std::function<void(Image&)> damage;
  const char* reason;  // a part of the record's error
};

TEST(ContainerReader, ShouldCallADamagedContainerUnreadableWithAReason) {
  ScanFolder folder;
  WriteBytes(folder / "disk.img", MarkedHardDisk(folder));
  const auto footer_at = [](const Image& i) { return i.size() - Sector; };
  const DamageCase cases[] = {
      {"a differencing VHD", "dynamic.vhd",
       [&](Image& i) {
         PutBig(i, 60, 4, 4);
         PutBig(i, footer_at(i) + 60, 4, 4);
       },
       "differencing VHD"},
      {"a fixed VHD larger than its file", "sized.vhd", [&](Image& i) { PutBig(i, footer_at(i) + 48, i.size(), 8); },
       "fixed VHD whose disk runs past the file's end"},
      {"a VHD block table past the end", "dynamic.vhd", [](Image& i) { PutBig(i, 512 + 16, uint64_t{1} << 40, 8); },
       "block table runs past the file's end"},
      {"a VHD dynamic header past the end", "dynamic.vhd", [](Image& i) { PutBig(i, 16, ~uint64_t{0} - 100, 8); },
       "header lies past the file's end"},
      {"VHD blocks of 2 GiB", "dynamic.vhd", [](Image& i) { PutBig(i, 512 + 32, 0x80000000, 4); }, "blocks of"},
      {"a VHD block past the end", "dynamic.vhd", [](Image& i) { PutBig(i, 1536, 0x7FFFFFFF, 4); },
       "sector 0 cannot be read"},
      {"a qcow2 L1 table past the end", "v3.qcow2", [](Image& i) { PutBig(i, 40, uint64_t{1} << 50, 8); },
       "L1 table runs past the file's end"},
      {"a qcow2 disk of 2^62 bytes", "v3.qcow2", [](Image& i) { PutBig(i, 24, uint64_t{1} << 62, 8); }, "too large"},
      {"a qcow2 disk larger than its L1 table", "v2.qcow2", [](Image& i) { PutBig(i, 24, uint64_t{1} << 50, 8); },
       "L1 table is too short"},
      {"qcow2 clusters of 2^40 bytes", "v2.qcow2", [](Image& i) { PutBig(i, 20, 40, 4); }, "clusters of"},
      // The L1 table names itself as the disk's first L2 table: the first
      // L2 entry is then the L1 entry, a cluster off its boundary.
      {"a qcow2 L2 table that is the L1 table", "v3.qcow2",
       [](Image& i) {
         const uint64_t l1 = (uint64_t{i[40]} << 56 | uint64_t{i[41]} << 48 | uint64_t{i[42]} << 40 |
                              uint64_t{i[43]} << 32 | uint64_t{i[44]} << 24 | uint64_t{i[45]} << 16 |
                              uint64_t{i[46]} << 8 | i[47]);
         PutBig(i, static_cast<std::size_t>(l1), (uint64_t{1} << 63) | l1 | 0x200, 8);
       },
       "sector 0 cannot be read"},
      {"a broken deflate stream", "v2-packed.qcow2",
       [](Image& i) {
         // The first compressed cluster is the last thing qemu-img wrote
         // before the end: spoil it wholesale.
         for (std::size_t at = 0x50000; at < i.size(); ++at) i[at] = 0xFF;
       },
       "cannot be read"},
      {"a VDI block map past the end", "dynamic.vdi", [](Image& i) { PutLittle(i, 0x154, 0xFFFFFF00, 4); },
       "block map runs past the file's end"},
      {"a VDI disk larger than its block map", "dynamic.vdi", [](Image& i) { PutLittle(i, 0x170, uint64_t{1} << 40, 8); },
       "block map is too short"},
      {"a VDI of version 1.0", "dynamic.vdi", [](Image& i) { PutLittle(i, 0x44, 0x00010000, 4); }, "version 1.0"},
      {"a differencing VDI", "dynamic.vdi", [](Image& i) { PutLittle(i, 0x4C, 4, 4); }, "differencing VDI"},
      {"a VMDK grain directory past the end", "sparse.vmdk", [](Image& i) { PutLittle(i, 56, uint64_t{1} << 40, 8); },
       "grain directory runs past the file's end"},
      {"a VMDK of 2^60 sectors", "sparse.vmdk", [](Image& i) { PutLittle(i, 12, uint64_t{1} << 60, 8); }, "too large"},
      {"VMDK grains of 2^32 sectors", "sparse.vmdk", [](Image& i) { PutLittle(i, 20, uint64_t{1} << 32, 8); },
       "grains of"},
      {"a VMDK copied as text", "sparse.vmdk", [](Image& i) { i[75] = '\n'; }, "copied as text"},
      {"a streamOptimized VMDK cut before its footer", "footer.vmdk",
       [](Image& i) { i.resize(i.size() > 1024 ? i.size() - 1024 : 0); }, "without its footer"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = folder / c.source;
    if (!fs::exists(source)) Convert(folder, CaseNamed(c.source));
    Image bytes = ReadBytes(source);
    c.damage(bytes);
    const auto file = MemoryBytes(bytes);
    ScanOptions options;
    options.boot = false;
    const ImageReport report = ScanImageBytes(*file, {}, {}, MakeScanSettings(options));
    EXPECT_EQ(VerdictName(report.verdict), VerdictName(Verdict::Unreadable));
    EXPECT_NE(report.error.find(c.reason), std::string::npos) << report.error;
  }
}

// A sector that a dynamic VHD's block holds but its bitmap does not mark
// was never written: it reads as zeros, whatever the block has there.
TEST(ContainerReader, ShouldReadSectorsADynamicVhdDoesNotMarkAsZeros) {
  ScanFolder folder;
  WriteBytes(folder / "disk.img", MarkedHardDisk(folder));
  Image bytes = ReadBytes(Convert(folder, CaseNamed("dynamic.vhd")));
  // The first block's entry, then its bitmap: sector 1 unmarked.
  const std::size_t table = 1536;
  const std::size_t block = (std::size_t{bytes[table]} << 24 | std::size_t{bytes[table + 1]} << 16 |
                             std::size_t{bytes[table + 2]} << 8 | bytes[table + 3]) * Sector;
  bytes[block] &= 0xBF;
  const auto file = MemoryBytes(bytes);
  const ContainerOpening opening = ReadContainer(machine::ContainerFormat::VhdDynamic, *file);
  ASSERT_TRUE(opening.disk) << opening.error;
  const Image disk = ReadBytes(folder / "disk.img");
  Image three(3 * Sector);
  ASSERT_TRUE(opening.disk->ReadAt(0, three));
  EXPECT_TRUE(std::equal(three.begin(), three.begin() + Sector, disk.begin()));
  EXPECT_TRUE(std::all_of(three.begin() + Sector, three.begin() + 2 * Sector, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(three.begin() + 2 * Sector, three.end(), disk.begin() + 2 * Sector));
}

// A dynamic VHD of blocks under 4096 bytes, as qemu-img cannot make one:
// a disk of four sectors, its first block written, the others not. Each
// block's bitmap still takes a whole sector before the block's data.
Image SmallBlockVhd(uint32_t block_bytes, const Image& first_block) {
  constexpr std::size_t DiskBytes = 4 * Sector;
  constexpr std::size_t TableAt = 3 * Sector;
  constexpr std::size_t BlockAt = 4 * Sector;
  Image footer(Sector, 0);
  const std::string cookie = "conectix";
  std::copy(cookie.begin(), cookie.end(), footer.begin());
  PutBig(footer, 16, Sector, 8);  // the dynamic header
  const std::string creator = "qem2";  // sized by the current size
  std::copy(creator.begin(), creator.end(), footer.begin() + 28);
  PutBig(footer, 48, DiskBytes, 8);
  PutBig(footer, 56, (1u << 16) | (1u << 8) | 4, 4);  // one cylinder, one head, four sectors
  PutBig(footer, 60, 3, 4);                             // dynamic
  Image vhd = footer;
  vhd.resize(BlockAt, 0);
  const std::string header_cookie = "cxsparse";
  std::copy(header_cookie.begin(), header_cookie.end(), vhd.begin() + Sector);
  PutBig(vhd, Sector + 8, ~uint64_t{0}, 8);
  PutBig(vhd, Sector + 16, TableAt, 8);
  PutBig(vhd, Sector + 28, DiskBytes / block_bytes, 4);
  PutBig(vhd, Sector + 32, block_bytes, 4);
  for (std::size_t entry = 0; entry < DiskBytes / block_bytes; ++entry) {
    PutBig(vhd, TableAt + 4 * entry, entry == 0 ? BlockAt / Sector : 0xFFFFFFFF, 4);
  }
  Image bitmap(Sector, 0);
  bitmap[0] = 0xFF;
  vhd.insert(vhd.end(), bitmap.begin(), bitmap.end());
  vhd.insert(vhd.end(), first_block.begin(), first_block.end());
  vhd.insert(vhd.end(), footer.begin(), footer.end());
  return vhd;
}

TEST(ContainerReader, ShouldReadADynamicVhdOfBlocksSmallerThanItsBitmapsSector) {
  for (const uint32_t block_bytes : {512u, 1024u, 2048u}) {
    SCOPED_TRACE(block_bytes);
    Image block(block_bytes);
    for (std::size_t at = 0; at < block.size(); ++at) block[at] = static_cast<uint8_t>(at * 7 + 1);
    const auto file = MemoryBytes(SmallBlockVhd(block_bytes, block));
    const ContainerOpening opening = ReadContainer(machine::ContainerFormat::VhdDynamic, *file);
    ASSERT_TRUE(opening.disk) << opening.error;
    ASSERT_EQ(opening.disk->Size(), 4 * Sector);
    Image disk(4 * Sector);
    ASSERT_TRUE(opening.disk->ReadAt(0, disk));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), disk.begin()));
    EXPECT_TRUE(std::all_of(disk.begin() + block_bytes, disk.end(), [](uint8_t b) { return b == 0; }));
  }
}

// An image over a parent keeps only the sectors written since: the rest,
// the MBR here, lie in the parent, which the scan never opens. Whoever reads
// the container, the verdict is on no bytes that are not the disk.
TEST(ContainerReader, ShouldCallADifferencingImageUnreadableWhoeverReadsIt) {
  ScanFolder folder;
  WriteBytes(folder / "disk.img", MarkedHardDisk(folder));
  Convert(folder, CaseNamed("v3.qcow2"));
  Convert(folder, CaseNamed("sparse.vmdk"));
  const std::pair<const char*, const char*> cases[] = {
      {"overlay.qcow2", "-f qcow2 -b v3.qcow2 -F qcow2"},
      {"snapshot.vmdk", "-f vmdk -b sparse.vmdk -F vmdk"},
      // A descriptor file over extents of its own, which qemu-nbd reads.
      {"split-snapshot.vmdk", "-f vmdk -o subformat=twoGbMaxExtentSparse -b sparse.vmdk -F vmdk"},
  };
  ScanOptions options;
  options.boot = false;
  const ScanSettings ours = MakeScanSettings(options);
  const ScanSettings qemu = MakeScanSettings(options, ContainerReading::QemuNbd);
  for (const auto& [name, how] : cases) {
    SCOPED_TRACE(name);
    Shell("cd " + folder.path().string() + " && qemu-img create " + how + " " + name);
    for (const ScanSettings* settings : {&ours, &qemu}) {
      const auto reports = ScanInputReports({folder / name, {}}, *settings);
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(VerdictName(reports[0].verdict), VerdictName(Verdict::Unreadable));
      EXPECT_NE(reports[0].error.find("differencing"), std::string::npos) << reports[0].error;
    }
  }
}

// What the reader leaves to qemu's drivers: files it names or belongs
// with, a key, features it does not know.
TEST(ContainerReader, ShouldLeaveDescriptorFilesAndEncryptionToQemu) {
  ScanFolder folder;
  WriteBytes(folder / "disk.img", MarkedHardDisk(folder));
  Shell("qemu-img convert -f raw -O vmdk -o subformat=monolithicFlat " + (folder / "disk.img").string() + " " +
        (folder / "flat.vmdk").string());
  Shell("qemu-img convert -f raw -O vmdk -o subformat=twoGbMaxExtentSparse " + (folder / "disk.img").string() + " " +
        (folder / "split.vmdk").string());
  const fs::path qcow = Convert(folder, CaseNamed("v3.qcow2"));
  Image encrypted = ReadBytes(qcow);
  encrypted[35] = 2;  // the crypt method: LUKS
  Image zstd = ReadBytes(qcow);
  zstd[79] |= 0x08;  // the incompatible feature: another compression
  const std::pair<const char*, Image> cases[] = {
      {"a descriptor file", ReadBytes(folder / "flat.vmdk")},
      {"an extent of a split disk", ReadBytes(folder / "split-s001.vmdk")},
      {"an encrypted qcow2", encrypted},
      {"zstd", zstd}};
  for (const auto& [name, bytes] : cases) {
    const auto file = MemoryBytes(bytes);
    const auto format = machine::DetectContainer({std::span(bytes.data(), Sector), std::span(bytes.end() - Sector, Sector)});
    const ContainerOpening opening = ReadContainer(format, *file);
    EXPECT_TRUE(opening.elsewhere) << name << ": " << opening.error;
    EXPECT_FALSE(opening.disk) << name;
  }
}

}  // namespace
}  // namespace zv::scan
