// A user's own disk as the machine's drive C:: a machine made around an
// image with --new-machine --disk, whole passes on it, a file changed with
// mtools between them and found, and the disk judged by fsck.fat and mdir
// afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "launcher/launcher_fixture.h"
#include "platform/fat/fat_volume.h"
#include "support/fat_images.h"
#include "support/test_machine.h"

namespace zv {
namespace {
namespace fs = std::filesystem;
using launcher_test::ReadFile;
using launcher_test::RunZelvanic;
using launcher_test::ScratchFolder;

// Read by SetUp to lay out the image. `logical` is looked at only when `partitioned` is true, so a
// case without a table leaves it false.
struct DiskCase {
  const char* name;
  int fat_bits;
  bool logical;      // a logical drive behind a primary partition that is not FAT
  bool partitioned;  // false: the file system from sector 0, no table
  uint32_t sectors;
  // Spliced into the line the test looks for in machine.toml. 0 stands for no table at all, 1 for
  // the first primary entry, and 5 for the first logical drive, since 1 to 4 belong to the four
  // slots of the MBR.
  int partition;     // what C: must be
};

class UserDiskTest : public ::testing::TestWithParam<DiskCase> {
 protected:
  // Order matters: the table goes down first, then the file system at first_, then the folders,
  // and last the files copied into them. Every later helper call finds the volume through first_
  // and size_, so each branch has to set both.
  void SetUp() override {
    const DiskCase& c = GetParam();
    image_ = scratch_ / "user.img";
    if (!c.partitioned) {
      testing::MakePartitionedDisk(image_, c.sectors, {});
      first_ = 0;
      size_ = c.sectors;
    } else if (c.logical) {
      // The foreign primary covers sectors 63 to 4095, which leaves sector 4096 free ahead of the
      // logical drive for the boot record that describes it. With 80000 sectors the FAT volume
      // gets 75903.
      first_ = 4097;
      size_ = c.sectors - first_;
      testing::MakePartitionedDisk(image_, c.sectors, {{0x83, 63, 4096 - 63, false}, {0x0C, static_cast<uint32_t>(first_), static_cast<uint32_t>(size_), true}});
    } else {
      first_ = 63;
      size_ = c.sectors - first_;
      testing::MakePartitionedDisk(image_, c.sectors, {{0x06, 63, static_cast<uint32_t>(size_), false}});
    }
    // FAT32 needs at least 65525 clusters. 75903 sectors reach that only at one sector a cluster;
    // at two there would be fewer than 38000.
    testing::FormatFat(image_, first_, size_, c.fat_bits, c.fat_bits == 32 ? "-s 1" : "");
    testing::Mtools("mmd", image_, first_, "::DOS ::WINDOWS ::WINDOWS/COMMAND ::DATA");
    testing::PutFile(image_, first_, "::COMMAND.COM", "command interpreter");
    testing::PutFile(image_, first_, "::IO.SYS", "the system");
    testing::Mtools("mattrib", image_, first_, "+h +s +r ::IO.SYS");
    testing::PutFile(image_, first_, "::DOS/EDIT.EXE", "MZ" + std::string(3000, 'e'));
    // A long name with a space and a body of 20002 bytes, so the volume also holds long-name slots
    // and a file of many clusters.
    testing::PutFile(image_, first_, "::WINDOWS/Explorer Shell.exe", "MZ" + std::string(20000, 'x'));
    // The file the test later replaces with 701 bytes of 'b', so both its length and its content
    // differ from these 700.
    testing::PutFile(image_, first_, "::WINDOWS/COMMAND/ATTRIB.COM", std::string(700, 'a'));
    // The only file in DATA, and no executable: this is why the test expects no mask for that
    // folder.
    testing::PutFile(image_, first_, "::DATA/NOTES.TXT", "not an executable");
  }

  // Uses EXPECT throughout, so a failed fsck still lets the listing be compared. IO.SYS is not
  // looked for: it is hidden, and mdir leaves hidden files out by default.
  void ExpectCleanAndListed() {
    std::string report;
    EXPECT_EQ(testing::CheckFat(image_, first_, size_, &report), 0) << report;
    const std::string listing = testing::Mtools("mdir -/ -b", image_, first_, "::");
    for (const char* name : {"::/COMMAND.COM", "::/DOS/EDIT.EXE", "::/WINDOWS/COMMAND/ATTRIB.COM", "::/DATA/NOTES.TXT"}) {
      EXPECT_NE(listing.find(name), std::string::npos) << name << " in\n" << listing;
    }
  }

  // `screens` names a folder under the scratch folder; a different name for each pass keeps their
  // screens apart.
  launcher_test::RunOutcome Pass(const std::string& screens) {
    return RunZelvanic({"--machine", machine_.string(), "--answer", "yes", "--screens", (scratch_ / screens).string(), "A"},
                       scratch_.path());
  }

  ScratchFolder scratch_;
  fs::path image_;
  // Built from scratch_, so scratch_ has to stay declared above it: members are initialised in
  // declaration order.
  fs::path machine_ = scratch_ / "machine";
  // Start and length of the FAT volume, in sectors rather than bytes.
  uint64_t first_ = 0;
  uint64_t size_ = 0;
};

// The three passes depend on each other: the first makes the table, the second finds the change
// and updates the table, the third shows that the update was kept.
TEST_P(UserDiskTest, ShouldProtectTheExecutablesOfTheDiskAndFindOneChangedWithMtools) {
  const auto made = RunZelvanic({"--new-machine", machine_.string(), "--disk", image_.string()}, scratch_.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string toml = ReadFile(machine_ / "machine.toml");
  EXPECT_NE(toml.find("C = { disk = 0x80, partition = " + std::to_string(GetParam().partition) + " }"), std::string::npos) << toml;
  // Pinned raw: a guest that writes a container's header over the MBR
  // cannot make the user's disk open as that container the next run.
  EXPECT_NE(toml.find("format = \"raw\""), std::string::npos) << toml;
  const std::string masks = ReadFile(machine_ / "z" / "ZV" / "FILES.DAT");
  EXPECT_NE(masks.find("C:\\WINDOWS\\COMMAND\\*.COM"), std::string::npos) << masks;
  EXPECT_EQ(masks.find("C:\\DATA"), std::string::npos) << masks;

  // The first pass makes the tables on Z: and writes nothing to the disk:
  // the attributes it changes to read a file come back as they were.
  const std::vector<uint8_t> before = testing::ReadFileBytes(image_);
  const auto first = Pass("first");
  // A pass ends with 255 whether or not it found a change, so the text of the output has to tell
  // the two apart.
  ASSERT_EQ(first.exit_code, 255) << first.out << first.err;
  EXPECT_NE(first.out.find("Changes are not detected"), std::string::npos) << first.out;
  ASSERT_TRUE(fs::exists(machine_ / "z" / "ZV" / "VI98F.TBL"));
  // `before` was read after the machine was made, so this compares the whole image, partition
  // table included, across the pass alone.
  EXPECT_EQ(testing::ReadFileBytes(image_), before);
  // Kept now because the second pass rewrites the file.
  const std::string table = ReadFile(machine_ / "z" / "ZV" / "VI98F.TBL");

  // A change made inside the emulator the user runs the disk in.
  testing::PutFile(image_, first_, "::WINDOWS/COMMAND/ATTRIB.COM", std::string(701, 'b'));
  const auto second = Pass("second");
  EXPECT_EQ(second.exit_code, 255) << second.out << second.err;
  EXPECT_NE(second.out.find("Changed 1 files!"), std::string::npos) << second.out;
  EXPECT_NE(ReadFile(machine_ / "z" / "ZV" / "VI98F.TBL"), table) << "the table takes the new fingerprint";
  ExpectCleanAndListed();

  // Nothing on the disk was touched since the second pass. Had that pass not stored the new
  // fingerprint, ATTRIB.COM would be reported again here.
  const auto third = Pass("third");
  EXPECT_NE(third.out.find("Changes are not detected"), std::string::npos) << third.out;
  ExpectCleanAndListed();
}

// The sizes suit the FAT widths: 2880 sectors can never reach the 4085 clusters where FAT12 ends,
// and 80000 leave room for FAT32 at one sector a cluster.
const DiskCase Cases[] = {
    {"Fat12WithoutTable", 12, false, false, 2880, 0},
    {"Fat16Primary", 16, false, true, 41000, 1},
    {"Fat32Logical", 32, true, true, 80000, 5},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Disks, UserDiskTest, ::testing::ValuesIn(Cases), [](const auto& info) { return std::string(info.param.name); });

TEST(UserDisk, ShouldRefuseAnImageItCannotUseAndMakeNoMachine) {
  ScratchFolder scratch;
  const fs::path blank = scratch / "blank.img";
  // The table has a FAT16 entry but nothing is formatted behind it, so the partition type alone
  // must not be enough.
  testing::MakePartitionedDisk(blank, 2000, {{0x06, 63, 1900, false}});
  const fs::path vhdx = scratch.Write("disk.vhdx", std::string("vhdxfile") + std::string(1016, '\0'));
  struct Refusal {
    fs::path image;
    std::string says;
  };
  const Refusal refusals[] = {
      {blank, "holds no FAT file system"},
      {vhdx, "which the virtual PC does not read"},
      {scratch / "missing.img", "is not a disk image file"},
  };
  for (const Refusal& r : refusals) {
    // One machine folder per image, such as m-blank.img, so no refusal can be hidden by what
    // another attempt left.
    const fs::path machine = scratch / ("m-" + r.image.filename().string());
    const auto made = RunZelvanic({"--new-machine", machine.string(), "--disk", r.image.string()}, scratch.path());
    EXPECT_EQ(made.exit_code, 66) << r.image;
    EXPECT_NE(made.err.find(r.says), std::string::npos) << made.err;
    EXPECT_FALSE(fs::exists(machine / "machine.toml"));
  }
  // --disk without --new-machine is a different failure, with its own exit code: 64 rather than
  // 66.
  const auto alone = RunZelvanic({"--disk", blank.string()}, scratch.path());
  EXPECT_EQ(alone.exit_code, 64) << alone.err;
}

// A damaged file system under the whole program: a loop in a protected
// file's chain (its size far beyond it) and a directory that points outside
// the partition. The pass ends as any pass does, and nothing is written.
TEST(UserDisk, ShouldRunAWholePassOnADamagedFileSystemAndWriteNothing) {
  ScratchFolder scratch;
  const fs::path image = scratch / "damaged.img";
  constexpr uint32_t first = 63;
  constexpr uint32_t size = 41000 - 63;
  testing::MakePartitionedDisk(image, 41000, {{0x06, first, size, false}});
  // At one sector a cluster the 3002 bytes of EDIT.EXE take six clusters, a chain long enough to
  // bend back on itself.
  testing::FormatFat(image, first, size, 16, "-s 1");
  testing::Mtools("mmd", image, first, "::DOS ::WINDOWS");
  testing::PutFile(image, first, "::DOS/EDIT.EXE", "MZ" + std::string(3000, 'e'));
  testing::PutFile(image, first, "::DOS/MORE.COM", std::string(900, 'm'));
  testing::PutFile(image, first, "::WINDOWS/WIN.COM", std::string(900, 'w'));
  {
    // The block closes the volume and the device before the program opens the image.
    testing::ImageDevice device(image);
    auto volume = fat::Volume::Mount(device, first, size);
    ASSERT_TRUE(volume.Ok());
    const fat::VolumeLayout layout = (*volume)->Layout();
    fat::Directory* root = *(*volume)->OpenDirectory(0);
    fat::Directory* dos = *(*volume)->OpenSubdirectory(*root->Find(fat::ShortNameOf("DOS")));
    const fat::Entry edit = *dos->Find(fat::ShortNameOf("EDIT.EXE"));
    const fat::Entry windows = *root->Find(fat::ShortNameOf("WINDOWS"));
    // `byte` counts from the start of the partition; the 63 sectors ahead of it are added here.
    auto patch = [&](uint64_t byte, std::vector<uint8_t> bytes) {
      std::vector<uint8_t> all = testing::ReadFileBytes(image);
      std::copy(bytes.begin(), bytes.end(), all.begin() + static_cast<long>(first * 512 + byte));
      testing::WriteFileBytes(image, all);
    };
    // Every copy of the FAT gets the same loop, so the copies still agree with each other.
    for (uint32_t copy = 0; copy < layout.fat_count; ++copy) {
      // A FAT16 entry is two bytes, low byte first. With the file's clusters in a row from 10,
      // entry 12 at byte 24 is set to 10, and the chain runs 10, 11, 12, 10 without end.
      const uint64_t at = uint64_t{layout.reserved_sectors + copy * layout.fat_sectors} * 512 + (edit.cluster + 2) * 2;
      patch(at, {static_cast<uint8_t>(edit.cluster), static_cast<uint8_t>(edit.cluster >> 8)});
    }
    // Little-endian 0x00500000, or 5242880 bytes, against the 1536 that the three looped clusters
    // hold.
    patch(edit.sector * 512 + edit.offset + fat::slot::Size, {0x00, 0x00, 0x50, 0x00});
    // Cluster 0xFFF0 is 65520, while the partition has only 40937 sectors at one a cluster.
    patch(windows.sector * 512 + windows.offset + fat::slot::ClusterLow, {0xF0, 0xFF});
  }
  const fs::path machine = scratch / "machine";
  ASSERT_EQ(RunZelvanic({"--new-machine", machine.string(), "--disk", image.string()}, scratch.path()).exit_code, 0);
  const std::vector<uint8_t> before = testing::ReadFileBytes(image);
  // The first pass starts without tables and the second with whatever the first left, so both ways
  // meet the damage.
  for (int pass = 0; pass < 2; ++pass) {
    const auto run = RunZelvanic({"--machine", machine.string(), "--answer", "yes", "A"}, scratch.path());
    EXPECT_EQ(run.exit_code, 255) << run.out << run.err;
    EXPECT_NE(run.out.find("Results of check"), std::string::npos) << run.out;
  }
  EXPECT_EQ(testing::ReadFileBytes(image), before);
}

// The disk as QEMU keeps it: read through the same container layer as the
// machine's disks.
TEST(UserDisk, ShouldMakeAMachineAroundAQcow2Image) {
  ScratchFolder scratch;
  const fs::path raw = scratch / "raw.img";
  testing::MakePartitionedDisk(raw, 41000, {{0x06, 63, 41000 - 63, false}});
  testing::FormatFat(raw, 63, 41000 - 63, 16);
  testing::Mtools("mmd", raw, 63, "::DOS");
  testing::PutFile(raw, 63, "::DOS/EDIT.EXE", "MZ" + std::string(3000, 'e'));
  const fs::path qcow = scratch / "disk.qcow2";
  // Converted only once it is filled, since the helpers above address the raw image by sector.
  ASSERT_EQ(testing::RunCommand("qemu-img convert -f raw -O qcow2 " + testing::Quote(raw.string()) + " " + testing::Quote(qcow.string())), 0);
  const fs::path machine = scratch / "machine";
  const auto made = RunZelvanic({"--new-machine", machine.string(), "--disk", qcow.string()}, scratch.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_NE(ReadFile(machine / "machine.toml").find("format = \"qcow2\""), std::string::npos);
  const fs::path report = scratch / "report.json";
  const auto pass = RunZelvanic({"--machine", machine.string(), "--answer", "yes", "--report", report.string(), "A"}, scratch.path());
  EXPECT_EQ(pass.exit_code, 255) << pass.out << pass.err;
  EXPECT_NE(pass.out.find("Changes are not detected"), std::string::npos) << pass.out;
  EXPECT_EQ(fs::file_size(machine / "z" / "ZV" / "VI98F.TBL") % 87, 0u);
  // An empty table would pass the remainder check above.
  EXPECT_GT(fs::file_size(machine / "z" / "ZV" / "VI98F.TBL"), 0u);
  const auto drives = nlohmann::json::parse(ReadFile(report))["drives"];
  // Has to stop the test on a mismatch: indexing a const JSON array past its end is undefined.
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0]["letter"], "C");
  // C: comes from a partition of the disk, so the report gives it no folder.
  EXPECT_TRUE(drives[0]["folder"].is_null());
  EXPECT_EQ(drives[0]["disk"], 0x80);
  EXPECT_EQ(drives[0]["partition"], 1);
  EXPECT_EQ(drives[1]["letter"], "Z");
}

}  // namespace
}  // namespace zv
