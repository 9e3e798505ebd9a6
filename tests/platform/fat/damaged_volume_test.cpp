// Damaged file systems: every call ends with an error or a result, never a
// hang, and nothing is written outside the partition.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/fat/fat_volume.h"
#include "platform/fat/partition_table.h"
#include "support/fat_images.h"

namespace zv::fat {
namespace {
namespace fs = std::filesystem;

// The partition starts at LBA 63, which is byte 63 * 512 = 32256 of the image.
constexpr uint64_t First = 63;
constexpr uint64_t Sectors = 20000;

// Builds a partitioned FAT16 image with known files, then lets a test damage chosen bytes of it.
// The members are public because the Damage functions reach them through a DamagedVolumeTest
// reference, which protected access would not allow from the derived test class.
class DamagedVolumeTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The process number keeps test processes that run side by side out of each other's images.
    folder_ = fs::temp_directory_path() / ("zv-fat-damaged-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    image_ = folder_ / "disk.img";
    testing::MakePartitionedDisk(image_, First + Sectors + 100, {{0x06, static_cast<uint32_t>(First), static_cast<uint32_t>(Sectors), false}});
    testing::FormatFat(image_, First, Sectors, 16, "-s 1");
    testing::Mtools("mmd", image_, First, "::SUB");
    testing::PutFile(image_, First, "::SUB/A.TXT", std::string(1500, 'a'));
    // At one sector a cluster, 1600 bytes take four clusters. The damage below counts on that:
    // cluster + 3 is the last of the file.
    testing::PutFile(image_, First, "::ONE.BIN", std::string(1600, '1'));
    testing::PutFile(image_, First, "::TWO.BIN", std::string(1600, '2'));
    // Mounted just to learn the layout and the directory entries. They are copied into the
    // fixture, and the volume and device are gone when SetUp returns, before the image is patched.
    ImageDevice device(image_);
    auto volume = Volume::Mount(device, First, Sectors);
    ASSERT_TRUE(volume.Ok());
    layout_ = (*volume)->Layout();
    Directory* root = *(*volume)->OpenDirectory(0);
    sub_ = *root->Find(ShortNameOf("SUB"));
    one_ = *root->Find(ShortNameOf("ONE.BIN"));
    two_ = *root->Find(ShortNameOf("TWO.BIN"));
  }
  void TearDown() override { fs::remove_all(folder_); }

  using ImageDevice = testing::ImageDevice;

  // Stores a little-endian word at a byte offset counted from the start of the volume, not of the
  // disk. It goes straight to the image file, so it belongs before the mount.
  void PatchWord(uint64_t volume_byte, uint16_t value) {
    // Opening for reading as well keeps the file's contents; output alone would truncate the
    // image.
    std::fstream f(image_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(First * 512 + volume_byte));
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    f.write(bytes, 2);
  }
  // Writes the entry into each copy of the FAT, so that the copies agree on the damage. FAT16
  // entries are two bytes: cluster 5 is at byte 10 of each copy.
  void SetFat(uint32_t cluster, uint16_t value) {
    for (uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
      PatchWord(uint64_t{layout_.reserved_sectors + copy * layout_.fat_sectors} * 512 + cluster * 2, value);
    }
  }
  void SetEntryCluster(const Entry& entry, uint16_t cluster) { PatchWord(entry.sector * 512 + entry.offset + slot::ClusterLow, cluster); }
  // The size has 32 bits and is patched as two words, low one first: 0x00FFFFFF becomes 0xFFFF and
  // then 0x00FF.
  void SetEntrySize(const Entry& entry, uint32_t size) {
    PatchWord(entry.sector * 512 + entry.offset + slot::Size, static_cast<uint16_t>(size));
    PatchWord(entry.sector * 512 + entry.offset + slot::Size + 2, static_cast<uint16_t>(size >> 16));
  }

  fs::path folder_;
  fs::path image_;
  VolumeLayout layout_;
  // The entries as they were before the damage; their sector and offset say where to patch.
  Entry sub_, one_, two_;
};

// A kind of damage, applied to the image after SetUp and before the volume is mounted.
struct Damage {
  const char* name;
  std::function<void(DamagedVolumeTest&)> apply;
};

TEST_F(DamagedVolumeTest, ShouldAnswerEveryCallOnADamagedVolumeAndWriteOnlyInsideIt) {
  const Damage damages[] = {
      {"a loop in a file's chain, the size far beyond it",
       [](DamagedVolumeTest& t) {
         // The fourth and last cluster points back to the first, and the size of 16777215 bytes
         // makes a reader run into the loop instead of stopping at the true end.
         t.SetFat(t.one_.cluster + 3, static_cast<uint16_t>(t.one_.cluster));
         t.SetEntrySize(t.one_, 0x00FFFFFF);
       }},
      {"a directory that loops on itself", [](DamagedVolumeTest& t) { t.SetFat(t.sub_.cluster, static_cast<uint16_t>(t.sub_.cluster)); }},
      {"a directory that points outside the partition", [](DamagedVolumeTest& t) { t.SetEntryCluster(t.sub_, 0xFFF0); }},
      {"a file that starts outside the partition", [](DamagedVolumeTest& t) { t.SetEntryCluster(t.one_, 0xFFF0); }},
      {"two files cross-linked", [](DamagedVolumeTest& t) { t.SetEntryCluster(t.two_, static_cast<uint16_t>(t.one_.cluster)); }},
      {"a chain that ends in a free cluster", [](DamagedVolumeTest& t) { t.SetFat(t.one_.cluster + 1, 0); }},
      {"a boot record that claims more sectors than the partition",
       [](DamagedVolumeTest& t) {
         // A zero in the 16-bit sector count makes the 32-bit count at 0x20 valid, here 0x00FFFFFF
         // sectors against the 20000 of the partition.
         t.PatchWord(0x13, 0);
         t.PatchWord(0x20, 0xFFFF);
         t.PatchWord(0x22, 0x00FF);
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    // Rebuilds the image so that damages do not add up. GoogleTest has already called SetUp once
    // before the first round and calls TearDown after the last.
    TearDown();
    SetUp();
    damage.apply(*this);
    ImageDevice device(image_);
    auto mounted = Volume::Mount(device, First, Sectors);
    // None of these damages may stop the mount; they have to be met by the later calls.
    ASSERT_TRUE(mounted.Ok());
    Volume& volume = **mounted;
    Directory* root = *volume.OpenDirectory(0);
    std::vector<uint8_t> buffer(4096);
    for (size_t i = 0; i < root->entries.size(); ++i) {
      // A copy, so that the cluster and size used below stay the ones read from disk, even if
      // Write changes the entry in root.
      Entry entry = root->entries[i];
      if (entry.IsDirectory()) {
        auto sub = volume.OpenSubdirectory(entry);
        // The result of Create is ignored: success and refusal are both fine as long as the call
        // returns.
        if (sub.Ok()) volume.Create(**sub, ShortNameOf("NEW.TXT"), attribute::Archive, 0, 0x2A21);
        continue;
      }
      ChainCursor cursor;
      // Ends at the recorded size or at the first error, so Read must either move forward or
      // report the damage. The cursor is kept from one call to the next within a file.
      for (uint32_t at = 0; at < entry.size;) {
        auto n = volume.Read(entry, at, buffer, cursor);
        if (!n.Ok()) {
          EXPECT_EQ(n.Error(), FatError::Damaged);
          break;
        }
        at += static_cast<uint32_t>(*n);
      }
      // Appends at the recorded end, which for a broken chain may not be reachable; again it is
      // enough that the call returns.
      volume.Write(*root, i, entry.size, buffer, cursor);
    }
    for (size_t i = 0; i < root->entries.size(); ++i) volume.Remove(*root, i);
    auto made = volume.Create(*root, ShortNameOf("LAST.BIN"), attribute::Archive, 0, 0x2A21);
    ChainCursor cursor;
    if (made.Ok()) volume.Write(*root, *made, 0, buffer, cursor);
    // Comes before the check, so that sectors the volume may still hold back are counted among the
    // written ones.
    volume.Flush();
    // Sectors are absolute disk numbers, so the allowed range is 63 up to and including 20062.
    for (uint64_t lba : device.Written()) {
      EXPECT_GE(lba, First);
      EXPECT_LT(lba, First + Sectors);
    }
  }
}

TEST(BootParametersTest, ShouldRefuseBootRecordsDosWouldNotMount) {
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  };
  const Case cases[] = {
      {"sectors of 1024 bytes", 0x0C, 0x04},
      {"three sectors a cluster", 0x0D, 3},
      {"no FAT", 0x10, 0},
      {"no reserved sector", 0x0E, 0},
  };
  std::vector<uint8_t> good(512, 0);
  // 1.44 MB diskette: 512 bytes a sector, 1 a cluster, 1 reserved, 2 FATs
  // of 9 sectors, 224 root entries, 2880 sectors.
  good[0x0B] = 0x00, good[0x0C] = 0x02, good[0x0D] = 1, good[0x0E] = 1, good[0x10] = 2;
  good[0x11] = 224, good[0x13] = 0x40, good[0x14] = 0x0B, good[0x16] = 9;
  auto layout = ReadBootParameters(good, 0);
  ASSERT_TRUE(layout);
  // The data starts after 1 reserved sector, 2 * 9 FAT sectors and 224 * 32 / 512 = 14 root
  // sectors, at 33. That leaves 2880 - 33 = 2847 clusters, few enough for FAT12.
  EXPECT_EQ(layout->type, FatType::Fat12);
  EXPECT_EQ(layout->data_sector, 33u);
  EXPECT_EQ(layout->clusters, 2847u);
  for (const Case& c : cases) {
    // Each case changes one byte of a fresh good record, so a refusal can come from that byte
    // alone.
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_FALSE(ReadBootParameters(bad, 0)) << c.name;
  }
  // Twenty sectors end before sector 33, where the data area would begin.
  EXPECT_FALSE(ReadBootParameters(good, 20)) << "a partition too small for the FATs";
}

// A disk held in memory for the partition tests. It refuses writes, and reads that reach past its
// end fail without copying.
class MemoryDisk : public SectorDevice {
 public:
  explicit MemoryDisk(size_t sectors) : bytes(sectors * 512, 0) {}
  bool ReadSectors(uint64_t lba, std::span<uint8_t> into) override {
    if ((lba + into.size() / 512) * 512 > bytes.size()) return false;
    std::copy_n(bytes.begin() + static_cast<long>(lba * 512), into.size(), into.begin());
    return true;
  }
  bool WriteSectors(uint64_t, std::span<const uint8_t>) override { return false; }
  // Fills one entry of a partition table: the table starts at 0x1BE with 16 bytes an entry, the
  // type is at byte 4, and first sector and count are little-endian at 8 and 12. It also sets the
  // 55 AA mark, without which the sector is no partition table.
  void Slot(uint64_t sector, int index, uint8_t type, uint32_t first, uint32_t count) {
    uint8_t* p = bytes.data() + sector * 512 + 0x1BE + 16 * index;
    p[4] = type;
    for (int i = 0; i < 4; ++i) p[8 + i] = static_cast<uint8_t>(first >> (8 * i)), p[12 + i] = static_cast<uint8_t>(count >> (8 * i));
    bytes[sector * 512 + 510] = 0x55;
    bytes[sector * 512 + 511] = 0xAA;
  }
  std::vector<uint8_t> bytes;
};

TEST(PartitionTableTest, ShouldListPrimariesThenLogicalDrivesInChainOrder) {
  MemoryDisk disk(4000);
  disk.Slot(0, 0, 0x06, 63, 937);
  disk.Slot(0, 1, 0x0F, 1000, 2000);  // extended
  disk.Slot(0, 3, 0x0C, 3000, 900);
  disk.Slot(1000, 0, 0x01, 63, 437);  // first logical: 1063
  // The link gives the next record relative to the extended partition: 1000 + 500 = 1500. The
  // logical drive there counts from its own record, 1500 + 63 = 1563.
  disk.Slot(1000, 1, 0x05, 500, 600);
  disk.Slot(1500, 0, 0x0B, 63, 437);  // second logical: 1563
  auto list = ListPartitions(disk);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].number, 1);
  // Primaries are numbered by slot, so the empty third slot leaves number 3 unused; logical drives
  // start at 5.
  EXPECT_EQ(list[1].number, 4);
  EXPECT_EQ(list[1].first_sector, 3000u);
  EXPECT_EQ(list[2].number, 5);
  EXPECT_EQ(list[2].first_sector, 1063u);
  EXPECT_TRUE(list[2].logical);
  EXPECT_EQ(list[3].number, 6);
  EXPECT_EQ(list[3].first_sector, 1563u);

  // A chain that leads back to its start ends there.
  disk.Slot(1500, 1, 0x05, 0 + 1, 10);
  // 1000 + 500 leads to record 1500 again, the one that holds this link. The list must stay at
  // four entries, with no drive repeated.
  disk.Slot(1500, 1, 0x05, 500, 10);
  EXPECT_EQ(ListPartitions(disk).size(), 4u);
  disk.bytes[511] = 0;
  EXPECT_TRUE(ListPartitions(disk).empty()) << "an MBR without its mark";
}

}  // namespace
}  // namespace zv::fat
