// A backup before every write: the old sectors kept and logged before the
// medium changes, the log's own line enough to put them back, and no write
// made whose backup could not be kept.
#include "platform/pc/disk_backups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pc_test_support.h"
#include "platform/pc/raw_disk_image.h"

namespace zv::pc {
namespace {

using namespace testing;

constexpr std::time_t Moment = 946'684'800;  // a fixed second, whatever its local name

std::vector<uint8_t> Filled(size_t bytes, uint8_t value) { return std::vector<uint8_t>(bytes, value); }

std::vector<uint8_t> Pattern(uint64_t first_lba, uint64_t count) {
  std::vector<uint8_t> bytes;
  for (uint64_t lba = first_lba; lba < first_lba + count; ++lba) {
    const auto sector = PatternSector(lba);
    bytes.insert(bytes.end(), sector.begin(), sector.end());
  }
  return bytes;
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::filesystem::path> BackupFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A machine folder with its hard disk where a new machine has it.
class DiskBackupsTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "disks");
    WriteImage(Image(), 16 * 512);
    original_ = ReadBytes(Image());
  }
  std::filesystem::path Image() const { return folder_ / "disks" / "hdd.img"; }
  std::filesystem::path Backups() const { return folder_ / "backups"; }
  std::unique_ptr<Disk> Open(const machine::DiskSettings& settings) { return WithBackups(backups_)(settings); }
  std::unique_ptr<Disk> Open() { return Open(HardDisk(Image())); }

  TempFolder folder_;
  DiskBackups backups_{folder_.path(), [] { return Moment; }};
  std::vector<uint8_t> original_;
};

TEST_F(DiskBackupsTest, ShouldKeepTheOldSectorsBeforeTheWriteAndLogTheLineThatPutsThemBack) {
  auto disk = Open();
  ASSERT_TRUE(disk->Write(3, Filled(1024, 0xAA)));

  std::vector<uint8_t> now(1024);
  ASSERT_TRUE(disk->Read(3, now));
  EXPECT_EQ(now, Filled(1024, 0xAA));
  const auto files = BackupFiles(Backups());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_THAT(files[0].filename().string(),
              ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}_drive80_lba3_count2[.]bin"));
  EXPECT_EQ(ReadBytes(files[0]), Pattern(3, 2));

  const auto log = Lines(Backups() / "backups.log");
  ASSERT_EQ(log.size(), 1u);
  const std::string kept = "backups/" + files[0].filename().string();
  const std::string put_back = "dd if=" + kept + " of=disks/hdd.img bs=512 seek=3 conv=notrunc";
  EXPECT_NE(log[0].find("  drive 80h  LBA 3  2 sectors of disks/hdd.img kept in " + kept + "; put back: " + put_back),
            std::string::npos)
      << log[0];

  // The line does what it says, run from the machine folder as the README
  // tells.
  disk.reset();
  const std::string command = "cd '" + folder_.path().string() + "' && " + put_back + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(ReadBytes(Image()), original_);
}

TEST_F(DiskBackupsTest, ShouldGiveEveryWriteItsOwnFileAndLineEvenInOneSecond) {
  auto disk = Open();
  for (uint8_t value : {0x11, 0x22, 0x33}) ASSERT_TRUE(disk->Write(0, Filled(512, value)));

  const auto files = BackupFiles(Backups());
  ASSERT_EQ(files.size(), 3u);
  // Each keeps what its own write replaced: the first name has no number,
  // the later ones _2 and _3.
  std::map<std::string, std::vector<uint8_t>> kept;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const std::string copy = name.ends_with("_count1.bin") ? "1" : name.substr(name.size() - 5, 1);
    kept[copy] = ReadBytes(file);
  }
  EXPECT_EQ(kept["1"], PatternSector(0));
  EXPECT_EQ(kept["2"], Filled(512, 0x11));
  EXPECT_EQ(kept["3"], Filled(512, 0x22));
  EXPECT_EQ(Lines(Backups() / "backups.log").size(), 3u);
}

// Writing what the sectors hold already changes nothing: nothing is kept or
// logged, and the write still succeeds.
TEST_F(DiskBackupsTest, ShouldKeepNothingForAWriteThatChangesNothing) {
  auto disk = Open();
  ASSERT_TRUE(disk->Write(3, Pattern(3, 2)));
  EXPECT_TRUE(BackupFiles(Backups()).empty());
  EXPECT_FALSE(std::filesystem::exists(Backups() / "backups.log"));
  EXPECT_EQ(ReadBytes(Image()), original_);
  // One changed byte among them is a change.
  auto changed = Pattern(3, 2);
  changed[700] ^= 0xFF;
  ASSERT_TRUE(disk->Write(3, changed));
  ASSERT_EQ(BackupFiles(Backups()).size(), 1u);
  EXPECT_EQ(ReadBytes(BackupFiles(Backups())[0]), Pattern(3, 2));
}

// A medium that guards its writes as a raw image does, counting how often
// it is asked whether it refuses one.
class CountingGuard final : public DiskWrapper {
 public:
  using DiskWrapper::DiskWrapper;
  std::optional<std::string> WriteRefusal(uint64_t lba, std::span<const uint8_t> from) const override {
    ++asked;
    return inner().WriteRefusal(lba, from);
  }
  bool Write(uint64_t lba, std::span<const uint8_t> from) override {
    return !WriteRefusal(lba, from) && WriteAsked(lba, from);
  }
  bool WriteAsked(uint64_t lba, std::span<const uint8_t> from) override { return inner().WriteAsked(lba, from); }
  mutable int asked = 0;
};

// Written straight, or through a wrapper in front that asks first itself.
TEST_F(DiskBackupsTest, ShouldAskTheMediumOnceWhetherItRefusesAWrite) {
  for (const bool behind_another : {false, true}) {
    std::filesystem::remove_all(Backups());
    WriteBytes(Image(), original_);
    auto guard = std::make_unique<CountingGuard>(std::make_unique<RawDiskImage>(HardDisk(Image())));
    CountingGuard& counted = *guard;
    std::unique_ptr<Disk> disk = std::make_unique<BackedUpDisk>(std::move(guard), backups_);
    if (behind_another) disk = std::make_unique<CountingGuard>(std::move(disk));
    ASSERT_TRUE(disk->Write(0, Filled(512, 0x11))) << behind_another;
    EXPECT_EQ(counted.asked, 1) << behind_another;
    EXPECT_EQ(ReadBytes(Image())[0], 0x11) << behind_another;
    EXPECT_EQ(BackupFiles(Backups()).size(), 1u) << behind_another;
  }
}

// A medium that refuses every write and reads nothing: the refusal is what
// the log tells.
class RefusingUnreadableDisk final : public DiskWrapper {
 public:
  using DiskWrapper::DiskWrapper;
  bool Read(uint64_t, std::span<uint8_t>) override { return false; }
  std::optional<std::string> WriteRefusal(uint64_t, std::span<const uint8_t>) const override {
    return "refused for the test";
  }
};

TEST_F(DiskBackupsTest, ShouldLogWhyAWriteWasRefusedEvenWhereItsSectorsCannotBeRead) {
  BackedUpDisk backed_up(std::make_unique<RefusingUnreadableDisk>(std::make_unique<RawDiskImage>(HardDisk(Image()))),
                         backups_);
  EXPECT_FALSE(backed_up.Write(1, Filled(512, 0xEE)));
  EXPECT_EQ(ReadBytes(Image()), original_);
  const auto log = Lines(Backups() / "backups.log");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(" not written: refused for the test"), std::string::npos) << log[0];
}

// A container keeps its sectors elsewhere than their place on the disk:
// its line puts them back through qemu-io, and does.
TEST_F(DiskBackupsTest, ShouldLogALineThatPutsTheSectorsBackIntoAContainerToo) {
  const std::filesystem::path qcow2 = folder_ / "disks" / "hdd.qcow2";
  const std::string convert = "qemu-img convert -f raw -O qcow2 '" + Image().string() + "' '" + qcow2.string() + "'";
  if (std::system((convert + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "qemu-img is not installed";
  auto disk = Open(HardDisk(qcow2));
  ASSERT_TRUE(disk->Write(5, Filled(512, 0xCC)));
  disk.reset();

  const auto log = Lines(Backups() / "backups.log");
  ASSERT_EQ(log.size(), 1u);
  const size_t at = log[0].find("; put back: ");
  ASSERT_NE(at, std::string::npos) << log[0];
  const std::string put_back = log[0].substr(at + 12);
  EXPECT_EQ(put_back.rfind("qemu-io -f qcow2 -c 'write -q -s backups/", 0), 0u) << put_back;
  EXPECT_NE(put_back.find(".bin 2560 512' disks/hdd.qcow2"), std::string::npos) << put_back;
  const std::string command = "cd '" + folder_.path().string() + "' && " + put_back;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::filesystem::path back = folder_ / "back.img";
  ASSERT_EQ(std::system(("qemu-img convert -f qcow2 -O raw '" + qcow2.string() + "' '" + back.string() + "'").c_str()),
            0);
  EXPECT_EQ(ReadBytes(back), original_);
}

// A medium that reads nothing, as a failing host disk would.
class UnreadableDisk final : public DiskWrapper {
 public:
  using DiskWrapper::DiskWrapper;
  bool Read(uint64_t, std::span<uint8_t>) override { return false; }
};

TEST_F(DiskBackupsTest, ShouldNotWriteWhatItCannotBackUp) {
  const struct {
    const char* what;
    std::function<void(const DiskBackupsTest&)> fault;
    bool unreadable = false;
  } cases[] = {
      {"no backup folder can be made", [](const DiskBackupsTest& t) { std::ofstream(t.Backups()) << "in the way"; }},
      {"the log cannot be written",
       [](const DiskBackupsTest& t) { std::filesystem::create_directories(t.Backups() / "backups.log"); }},
      {"the old sectors cannot be read", [](const DiskBackupsTest&) {}, true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(Backups());
    c.fault(*this);
    std::unique_ptr<Disk> disk = std::make_unique<RawDiskImage>(HardDisk(Image()));
    if (c.unreadable) disk = std::make_unique<UnreadableDisk>(std::move(disk));
    BackedUpDisk backed_up(std::move(disk), backups_);
    EXPECT_FALSE(backed_up.Write(1, Filled(512, 0xEE))) << c.what;
    EXPECT_EQ(ReadBytes(Image()), original_) << c.what;
    EXPECT_TRUE(BackupFiles(Backups()).empty()) << c.what << ": a backup without its write left behind";
  }
}

// What the program sees: a write through the BIOS is kept first, and one
// that cannot be kept fails with a status, the disk as it was.
TEST(DiskBackupsMachineTest, ShouldBackUpABiosWriteAndFailOneItCannotBackUp) {
  TempFolder folder;
  const machine::MachineConfig config = SmallMachine(folder);
  const auto before = ReadBytes(folder / "hdd.img");
  DiskBackups backups(folder.path());
  FakeConsole console;
  VirtualPc pc(config, console, "", WithBackups(backups));
  pc.WriteBlock({pc.ProgramDataSegment(), 0}, Filled(512, 0x5A));

  Registers write = DiskCall(pc, 0x03, 1, 0x0001, 0x0080);
  pc.Interrupt(0x13, write);
  ASSERT_FALSE(write.Carry());
  const auto files = BackupFiles(folder / "backups");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadBytes(files[0]), PatternSector(0));
  EXPECT_EQ(ReadBytes(folder / "hdd.img")[0], 0x5A);

  std::filesystem::remove_all(folder / "backups");
  std::ofstream(folder / "backups") << "in the way";
  WriteBytes(folder / "hdd.img", before);
  Registers refused = DiskCall(pc, 0x03, 1, 0x0001, 0x0080);
  pc.Interrupt(0x13, refused);
  EXPECT_TRUE(refused.Carry());
  EXPECT_EQ(refused.ah(), 0x20) << "controller failure, as a drive that cannot write";
  EXPECT_EQ(ReadBytes(folder / "hdd.img"), before);
}

}  // namespace
}  // namespace zv::pc
