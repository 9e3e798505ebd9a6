// The FAT volume against file systems made by mkfs.fat and filled by
// mtools, and judged afterwards by fsck.fat and mtools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fat/fat_volume.h"
#include "platform/fat/partition_table.h"
#include "support/fat_images.h"

namespace zv::fat {
namespace {
namespace fs = std::filesystem;
using testing::CheckFat;
using testing::GetFile;
using testing::ImageDevice;
using testing::Mtools;
using testing::PutFile;

// One row of the table below, handed to every test through GetParam(). The name ends up both in
// the temporary folder's path and in the test's own name, so two rows must not share one.
struct Layout {
  const char* name;
  int fat_bits;
  bool partitioned;
  bool logical;
  uint64_t disk_sectors;
  std::string options;
};

// A diskette without a partition table, a primary FAT16 partition, and a
// FAT32 logical drive behind a small primary one. Clusters of one sector
// make the directories grow past their first cluster with few files.
const Layout Layouts[] = {
    {"Fat12Diskette", 12, false, false, 2880, ""},
    {"Fat16Primary", 16, true, false, 40000, "-s 1"},
    {"Fat32Logical", 32, true, true, 90000, "-s 1"},
};

// Bytes that differ from place to place and from seed to seed. The i * 7 term alone repeats every
// 256 bytes, which would make all 512-byte sectors look alike; i / 511 shifts the pattern, so a
// swapped or repeated sector shows. With seed 1, byte 0 is 13 and byte 512 is 3584 + 13 + 1, which
// is 14 after the mask.
std::string Pattern(size_t bytes, int seed) {
  std::string text(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>((i * 7 + seed * 13 + i / 511) & 0xFF);
  return text;
}

class FatVolumeTest : public ::testing::TestWithParam<Layout> {
 protected:
  // Builds a fresh image for each test and leaves the volume's place in first_ and sectors_, which
  // every later helper and tool call uses. The process id in the folder name keeps test processes
  // running side by side apart.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zv-fat-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::create_directories(folder_);
    image_ = folder_ / "disk.img";
    const Layout& l = GetParam();
    if (!l.partitioned) {
      // With no partitions to lay out, the file system starts at sector 0 and fills the whole
      // image.
      testing::MakePartitionedDisk(image_, l.disk_sectors, {});
      first_ = 0;
      sectors_ = l.disk_sectors;
    } else if (!l.logical) {
      // The partition takes everything behind the first 63 sectors: 40000 - 63 leaves 39937.
      first_ = 63;
      sectors_ = l.disk_sectors - 63;
      testing::MakePartitionedDisk(image_, l.disk_sectors, {{0x06, 63, static_cast<uint32_t>(sectors_), false}});
    } else {
      // The small primary partition covers sectors 63 to 2047, and the logical drive starts at
      // 2049, so sector 2048 lies outside both. The drive runs to the end of the disk: 90000 -
      // 2049 is 87951 sectors.
      first_ = 2048 + 1;
      sectors_ = l.disk_sectors - first_;
      testing::MakePartitionedDisk(image_, l.disk_sectors,
                                   {{0x01, 63, 2048 - 63, false}, {0x0B, static_cast<uint32_t>(first_), static_cast<uint32_t>(sectors_), true}});
    }
    testing::FormatFat(image_, first_, sectors_, l.fat_bits, l.options);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Looks the partition up through the table reader first, so its start and its logical flag are
  // checked as well, then mounts by the numbers SetUp chose. A failed mount gives back null, which
  // is why each caller asserts on the pointer before using it.
  std::unique_ptr<Volume> Mounted(ImageDevice& device) {
    if (GetParam().partitioned) {
      auto partitions = ListPartitions(device);
      auto it = std::find_if(partitions.begin(), partitions.end(), [&](const Partition& p) { return p.first_sector == first_; });
      EXPECT_NE(it, partitions.end());
      EXPECT_EQ(it->logical, GetParam().logical);
    }
    auto volume = Volume::Mount(device, first_, sectors_);
    EXPECT_TRUE(volume.Ok());
    return volume.Ok() ? std::move(*volume) : nullptr;
  }

  // Judges the image file itself, so a test must flush its volume before calling this. The
  // checker's report is printed only on failure.
  void ExpectClean() {
    std::string report;
    EXPECT_EQ(CheckFat(image_, first_, sectors_, &report), 0) << report;
  }

  fs::path folder_;
  fs::path image_;
  uint64_t first_ = 0;
  uint64_t sectors_ = 0;
};

TEST_P(FatVolumeTest, ShouldReadWhatMtoolsWroteUnderItsShortNames) {
  // Long enough to need a real cluster chain: at 512 bytes a cluster, 20000 bytes take 40
  // clusters.
  const std::string big = Pattern(20000, 1);
  Mtools("mmd", image_, first_, "::DOS");
  PutFile(image_, first_, "::DOS/COMMAND.COM", big);
  PutFile(image_, first_, "::HELLO.TXT", "hello");
  PutFile(image_, first_, "::Long File Name.txt", "long");
  ImageDevice device(image_);
  auto volume = Mounted(device);
  ASSERT_NE(volume, nullptr);
  const FatType expected = GetParam().fat_bits == 12 ? FatType::Fat12 : GetParam().fat_bits == 16 ? FatType::Fat16 : FatType::Fat32;
  EXPECT_EQ(volume->Layout().type, expected);

  auto root = volume->OpenDirectory(volume->RootKey());
  ASSERT_TRUE(root.Ok());
  std::vector<std::string> names;
  for (const Entry& e : (*root)->entries) names.push_back(NameText(e.name));
  // The order of entries on disk is not what is tested, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DOS", "HELLO.TXT", "LONGFI~1.TXT"}));

  const Entry* dos = (*root)->Find(ShortNameOf("DOS"));
  ASSERT_NE(dos, nullptr);
  auto sub = volume->OpenSubdirectory(*dos);
  ASSERT_TRUE(sub.Ok());
  const Entry* command = (*sub)->Find(ShortNameOf("COMMAND.COM"));
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->size, big.size());
  // Read in odd pieces, as a program reading records does.
  std::string got;
  // One cursor goes through all the reads of this file. Pieces of 777 bytes start in the middle of
  // sectors; after 25 of them, at 19425, the last read returns 575 bytes, so only *n bytes of the
  // piece are kept.
  ChainCursor cursor;
  for (uint32_t at = 0; at < big.size();) {
    std::vector<uint8_t> piece(777);
    auto n = volume->Read(*command, at, piece, cursor);
    ASSERT_TRUE(n.Ok());
    // A read that succeeded with nothing would leave the offset where it is and the loop would
    // never end.
    ASSERT_GT(*n, 0u);
    got.append(piece.begin(), piece.begin() + static_cast<long>(*n));
    at += static_cast<uint32_t>(*n);
  }
  EXPECT_EQ(got, big);
  // Mounting, listing and reading must not change a single sector.
  EXPECT_TRUE(device.Written().empty());
}

TEST_P(FatVolumeTest, ShouldLeaveAFileSystemThatFsckAndMtoolsAccept) {
  Mtools("mmd", image_, first_, "::DATA");
  PutFile(image_, first_, "::DATA/Old Long Name.dat", Pattern(3000, 2));
  PutFile(image_, first_, "::Going Away Soon.txt", Pattern(1500, 3));
  PutFile(image_, first_, "::SHRINK.BIN", Pattern(5000, 4));
  const std::string written = Pattern(9000, 5);
  {
    // The device and the volume live in this inner block, so both are gone before fsck and mtools
    // open the image.
    ImageDevice device(image_);
    auto volume = Mounted(device);
    ASSERT_NE(volume, nullptr);
    // These two directory objects serve all the changes below. Entries are addressed by index, so
    // the index is looked up again by name before a change instead of being kept from an earlier
    // one.
    Directory* root = *volume->OpenDirectory(volume->RootKey());
    Directory* data = *volume->OpenSubdirectory(*root->Find(ShortNameOf("DATA")));

    // A new file written in pieces that straddle sectors and clusters.
    auto made = volume->Create(*data, ShortNameOf("NEW.DAT"), attribute::Archive, 0x6000, 0x2A21);
    ASSERT_TRUE(made.Ok());
    ChainCursor cursor;
    // Nine pieces of 1000 bytes. The second begins 488 bytes into the second sector, so a write
    // has to keep what the one before it put there.
    for (uint32_t at = 0; at < written.size(); at += 1000) {
      std::string_view piece = std::string_view(written).substr(at, 1000);
      auto n = volume->Write(*data, *made, at, {reinterpret_cast<const uint8_t*>(piece.data()), piece.size()}, cursor);
      ASSERT_TRUE(n.Ok());
      EXPECT_EQ(*n, piece.size());
    }
    // Renamed within its folder and moved out of it; both drop the long name.
    auto old = data->IndexOf(ShortNameOf("OLDLON~1.DAT"));
    // The long name is reached through its short alias: six letters without the blanks, then ~1.
    ASSERT_TRUE(old);
    ASSERT_TRUE(volume->Move(*data, *old, *data, ShortNameOf("RENAMED.DAT")).Ok());
    auto moved = volume->Move(*data, *data->IndexOf(ShortNameOf("RENAMED.DAT")), *root, ShortNameOf("MOVED.DAT"));
    ASSERT_TRUE(moved.Ok());
    ASSERT_TRUE(volume->Remove(*root, *root->IndexOf(ShortNameOf("GOINGA~1.TXT"))).Ok());
    ChainCursor shrink_cursor;
    // At 512 bytes a cluster the file goes from ten clusters to two, and fsck would report the
    // other eight if they were left allocated without an owner.
    ASSERT_TRUE(volume->Resize(*root, *root->IndexOf(ShortNameOf("SHRINK.BIN")), 700, shrink_cursor).Ok());

    // Enough files to make a directory grow past its first cluster, then
    // a directory removed once emptied.
    auto many = volume->MakeDirectory(*root, ShortNameOf("MANY"), 0x6000, 0x2A21);
    ASSERT_TRUE(many.Ok());
    Directory* many_dir = *volume->OpenSubdirectory(root->entries[*many]);
    // Forty entries and the two dot entries, at 32 bytes each, take 1344 bytes, which is three
    // clusters of 512.
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(volume->Create(*many_dir, ShortNameOf("F" + std::to_string(i) + ".TXT"), attribute::Archive, 0, 0x2A21).Ok());
    }
    // The refusal must also leave the directory as it was; its listing is checked after the block.
    EXPECT_EQ(volume->Remove(*root, *root->IndexOf(ShortNameOf("MANY"))).Error(), FatError::NotEmpty);
    auto gone = volume->MakeDirectory(*root, ShortNameOf("GONE"), 0, 0x2A21);
    ASSERT_TRUE(gone.Ok());
    ASSERT_TRUE(volume->Remove(*root, *gone).Ok());
    ASSERT_TRUE(volume->Flush().Ok());
    // Nothing may be written outside the volume, or the partition table and the neighbouring
    // partition would be damaged.
    for (uint64_t lba : device.Written()) {
      EXPECT_GE(lba, first_);
      EXPECT_LT(lba, first_ + sectors_);
    }
  }
  ExpectClean();
  EXPECT_EQ(GetFile(image_, first_, "::DATA/NEW.DAT"), written);
  // Contents follow the file through the rename and the move, still under seed 2.
  EXPECT_EQ(GetFile(image_, first_, "::MOVED.DAT"), Pattern(3000, 2));
  EXPECT_EQ(GetFile(image_, first_, "::SHRINK.BIN"), Pattern(5000, 4).substr(0, 700));
  const std::string listing = Mtools("mdir -b", image_, first_, "::/MANY");
  // F39.TXT was created last, so finding it shows that the grown part of the directory is linked
  // in.
  EXPECT_NE(listing.find("F39.TXT"), std::string::npos) << listing;
  const std::string root_listing = Mtools("mdir -b", image_, first_, "::");
  EXPECT_EQ(root_listing.find("GOING"), std::string::npos) << root_listing;
  EXPECT_EQ(root_listing.find("GONE"), std::string::npos) << root_listing;
}

// Attributes are changed three times and put back before the flush. As the entry then equals what
// the disk holds, the flush must find nothing to write.
TEST_P(FatVolumeTest, ShouldWriteNothingWhenAttributesComeBack) {
  PutFile(image_, first_, "::IO.SYS", "io");
  ImageDevice device(image_);
  auto volume = Mounted(device);
  ASSERT_NE(volume, nullptr);
  Directory* root = *volume->OpenDirectory(volume->RootKey());
  const size_t io = *root->IndexOf(ShortNameOf("IO.SYS"));
  // A copy, not a reference, because the updates below change the entry in place.
  const Entry before = root->entries[io];
  const uint8_t hidden = attribute::ReadOnly | attribute::Hidden | attribute::System;
  ASSERT_TRUE(volume->Update(*root, io, hidden, before.time, before.date).Ok());
  ASSERT_TRUE(volume->Update(*root, io, attribute::Archive, before.time, before.date).Ok());
  ASSERT_TRUE(volume->Update(*root, io, hidden, before.time, before.date).Ok());
  ASSERT_TRUE(volume->Update(*root, io, before.attributes, before.time, before.date).Ok());
  ASSERT_TRUE(volume->Flush().Ok());
  EXPECT_TRUE(device.Written().empty());

  // The counterpart: a change that stays costs exactly one sector, and mtools sees the new
  // attributes.
  ASSERT_TRUE(volume->Update(*root, io, hidden, before.time, before.date).Ok());
  ASSERT_TRUE(volume->Flush().Ok());
  EXPECT_EQ(device.Written().size(), 1u);
  EXPECT_NE(Mtools("mattrib", image_, first_, "::IO.SYS").find("SHR"), std::string::npos);
}

// Fills the volume through one file. A full disk is not an error here: Write succeeds and returns
// fewer bytes than it was given.
TEST_P(FatVolumeTest, ShouldWriteWhatFitsOnAFullDisk) {
  ImageDevice device(image_);
  auto volume = Mounted(device);
  ASSERT_NE(volume, nullptr);
  Directory* root = *volume->OpenDirectory(volume->RootKey());
  auto free = volume->FreeClusters();
  ASSERT_TRUE(free.Ok());
  // Counted before the file is created. The total matches later only if the new entry takes no
  // cluster for itself in the root directory.
  const uint64_t room = uint64_t{*free} * volume->Layout().ClusterBytes();
  auto made = volume->Create(*root, ShortNameOf("FULL.BIN"), attribute::Archive, 0, 0x2A21);
  ASSERT_TRUE(made.Ok());
  ChainCursor cursor;
  std::vector<uint8_t> chunk(60000, 0xAB);
  uint64_t total = 0;
  for (;;) {
    auto n = volume->Write(*root, *made, static_cast<uint32_t>(total), chunk, cursor);
    ASSERT_TRUE(n.Ok());
    total += *n;
    // The first short write ends the loop. Were the room an exact multiple of 60000, the next
    // write would return 0 and end it too.
    if (*n < chunk.size()) break;
  }
  EXPECT_EQ(total, room);
  EXPECT_EQ(*volume->FreeClusters(), 0u);
  // Removing the file must give back every cluster of the chain, so the count returns to its first
  // value.
  ASSERT_TRUE(volume->Remove(*root, *made).Ok());
  EXPECT_EQ(*volume->FreeClusters(), *free);
  ASSERT_TRUE(volume->Flush().Ok());
  ExpectClean();
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, so a new layout's
// name must keep to them.
INSTANTIATE_TEST_SUITE_P(Layouts, FatVolumeTest, ::testing::ValuesIn(Layouts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::fat
