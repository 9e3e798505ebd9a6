// Drive C: on a FAT partition of the hard disk: the DOS calls the program
// makes, through the whole virtual PC so that every sector goes through the
// int 13h chain, with mtools and fsck.fat judging the disk afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/disk_backups.h"
#include "platform/pc/dos/dos_errors.h"
#include "platform/pc/virtual_pc.h"
#include "platform/pc/pc_test_support.h"
#include "support/fat_images.h"

namespace zv::pc {
namespace {
namespace fs = std::filesystem;
using dos::DosError;

// With 63 sectors a track, LBA 63 is cylinder 0, head 1, sector 1, the place the hook in the int
// 13h test answers for.
constexpr uint64_t First = 63;
constexpr uint64_t Sectors = 40000;
// Names, DTA and buffer share one segment, so one DS value serves them. Buffer has 0xF000 = 61440
// bytes up to the segment's end, which bounds a single read or write.
constexpr uint16_t Data = 0x3000;
constexpr FarAddress Name1{Data, 0x0000};
constexpr FarAddress Name2{Data, 0x0100};
constexpr FarAddress Dta{Data, 0x0200};
constexpr FarAddress Buffer{Data, 0x1000};

::testing::AssertionResult Fails(const Registers& r, DosError error) {
  // AX holds an error code only when carry is set; otherwise it is the call's result, so carry is
  // looked at first.
  if (!r.Carry()) return ::testing::AssertionFailure() << "succeeded, AX=" << r.ax;
  if (r.ax != static_cast<uint16_t>(error)) return ::testing::AssertionFailure() << "error " << r.ax;
  return ::testing::AssertionSuccess();
}

// SetUp lays the disk out with host tools before a machine exists. Start builds the machine from
// config_, which a test may change until then. Tests look at the written image from outside after
// Stop, when the machine is gone.
class ImageDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = folder_ / "hdd.img";
    // 63 sectors are left behind the partition as well as before it, so that a write past either
    // end shows in a comparison of the image.
    zv::testing::MakePartitionedDisk(image_, First + Sectors + 63, {{0x06, static_cast<uint32_t>(First), static_cast<uint32_t>(Sectors), false}});
    zv::testing::FormatFat(image_, First, Sectors, 16, "-s 4");
    zv::testing::Mtools("mmd", image_, First, "::DOS");
    // The long name gives DOS the short name COMMAN~1.COM, and 5000 bytes need three clusters of 4
    // sectors (2048 bytes), so reading it has to follow the FAT.
    zv::testing::PutFile(image_, First, "::DOS/Command Interpreter.com", std::string(5000, 'c'));
    zv::testing::PutFile(image_, First, "::AUTOEXEC.BAT", "@ECHO OFF\r\n");
    zv::testing::PutFile(image_, First, "::IO.SYS", "io");
    zv::testing::Mtools("mattrib", image_, First, "+h +s +r ::IO.SYS");
    fs::create_directories(folder_ / "z");
    config_.folder = folder_.path();
    config_.clock.start = "1999-12-07T10:00:00";
    config_.disks = {testing::HardDisk(image_, 16, 63)};
    machine::DriveMapping c;
    c.letter = 'C';
    c.disk = 0x80;
    c.partition = 1;
    config_.drives = {c, {'Z', folder_ / "z"}};
    config_.dos.current_directory = "C:\\";
  }

  // The new machine is built before the old one is destroyed, so call Stop first if one is still
  // running on the image.
  void Start(const DiskOpener& open = OpenDiskImage) { pc_ = std::make_unique<VirtualPc>(config_, console_, "", open); }
  void Stop() { pc_.reset(); }

  // The registers are taken by value: the caller's set stays as it was, and the answer is in the
  // returned copy.
  Registers Call(Registers r) {
    pc_->Interrupt(0x21, r);
    return r;
  }
  // DOS takes names that end in a zero byte, which is added here.
  void Put(FarAddress at, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    pc_->WriteBlock(at, bytes);
  }
  // The name always goes to Name1 and overwrites what stood there. CX carries the attributes for a
  // create or a change of attributes, and the search mask for a find.
  Registers WithName(uint16_t ax, const std::string& name, uint16_t cx = 0) {
    Put(Name1, name);
    Registers r;
    r.ax = ax;
    r.cx = cx;
    r.ds = Name1.segment;
    r.dx = Name1.offset;
    return Call(r);
  }
  Registers Handle(uint16_t ax, uint16_t handle, uint16_t cx = 0, uint16_t dx = Buffer.offset) {
    Registers r;
    r.ax = ax;
    r.bx = handle;
    r.cx = cx;
    r.ds = Data;
    r.dx = dx;
    return Call(r);
  }
  // Reads until DOS returns 0 bytes: a file of 5000 bytes takes five reads of 1000 and a sixth
  // that finds the end. A failed read has to break the loop itself, since EXPECT goes on and
  // ASSERT cannot be used in a function that returns a value.
  std::string ReadAll(const std::string& name) {
    Registers opened = WithName(0x3D00, name);
    EXPECT_FALSE(opened.Carry()) << name;
    std::string text;
    for (;;) {
      Registers got = Handle(0x3F00, opened.ax, 1000);
      EXPECT_FALSE(got.Carry());
      if (got.Carry() || got.ax == 0) break;
      std::vector<uint8_t> bytes(got.ax);
      pc_->ReadBlock(Buffer, bytes);
      text.append(bytes.begin(), bytes.end());
    }
    Handle(0x3E00, opened.ax);
    return text;
  }
  void Write(uint16_t handle, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    pc_->WriteBlock(Buffer, bytes);
    Registers put = Handle(0x4000, handle, static_cast<uint16_t>(bytes.size()));
    ASSERT_FALSE(put.Carry());
    // DOS reports a full disk as a short count without carry, so the count is checked too.
    ASSERT_EQ(put.ax, bytes.size());
  }
  // The DTA is set first because find first (4Eh) puts its result there, and find next (4Fh) goes
  // on from the search state kept in it. Nothing may write to the DTA between the calls. The
  // search ends at the first carry, so no match gives an empty list.
  std::vector<std::string> Find(const std::string& pattern, uint8_t mask) {
    Registers dta;
    dta.ax = 0x1A00;
    dta.ds = Dta.segment;
    dta.dx = Dta.offset;
    Call(dta);
    std::vector<std::string> names;
    for (Registers r = WithName(0x4E00, pattern, mask); !r.Carry(); r = Call([] {
           Registers next;
           next.ax = 0x4F00;
           return next;
         }())) {
      // The name lies at offset 1Eh of the DTA: 8 + 1 + 3 characters and the closing zero make 13
      // bytes, and the string stops at that zero.
      std::vector<uint8_t> name(13);
      pc_->ReadBlock({Dta.segment, static_cast<uint16_t>(Dta.offset + 0x1E)}, name);
      names.emplace_back(reinterpret_cast<const char*>(name.data()));
    }
    return names;
  }
  void ExpectClean() {
    std::string report;
    EXPECT_EQ(zv::testing::CheckFat(image_, First, Sectors, &report), 0) << report;
  }

  testing::TempFolder folder_;
  fs::path image_;
  machine::MachineConfig config_;
  testing::FakeConsole console_;
  std::unique_ptr<VirtualPc> pc_;
};

TEST_F(ImageDriveTest, ShouldFindAndReadTheFilesOfThePartitionUnderTheirShortNames) {
  Start();
  EXPECT_EQ(Find("C:\\*.*", 0x00), (std::vector<std::string>{"AUTOEXEC.BAT"}));
  // Mask 0x16 is directory (0x10), system (0x04) and hidden (0x02): it adds these to the ordinary
  // files that mask 0 finds. The names come in the order SetUp made them.
  EXPECT_EQ(Find("C:\\*.*", 0x16), (std::vector<std::string>{"DOS", "AUTOEXEC.BAT", "IO.SYS"}));
  EXPECT_EQ(Find("C:\\DOS\\*.COM", 0x00), (std::vector<std::string>{"COMMAN~1.COM"}));
  EXPECT_EQ(ReadAll("C:\\DOS\\COMMAN~1.COM"), std::string(5000, 'c'));
  // 0x27 is archive (0x20) with the system (0x04), hidden (0x02) and read-only (0x01) bits that
  // mattrib set.
  EXPECT_EQ(WithName(0x4300, "C:\\IO.SYS").cx, 0x27);

  // The current directory, and relative names from it.
  ASSERT_FALSE(WithName(0x3B00, "\\DOS").Carry());
  EXPECT_EQ(ReadAll("COMMAN~1.COM").size(), 5000u);
  Registers cwd;
  // DL = 0 asks for the current drive. The answer has neither drive letter nor leading backslash,
  // so "DOS" and its zero fill the 4 bytes read below.
  cwd.ax = 0x4700;
  cwd.dx = 0;
  cwd.ds = Name2.segment;
  cwd.si = Name2.offset;
  ASSERT_FALSE(Call(cwd).Carry());
  std::vector<uint8_t> text(4);
  pc_->ReadBlock(Name2, text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), "DOS");
}

TEST_F(ImageDriveTest, ShouldGiveDosErrorsAsOnAnyDrive) {
  Start();
  EXPECT_TRUE(Fails(WithName(0x3D00, "C:\\NONE.TXT"), DosError::FileNotFound));
  EXPECT_TRUE(Fails(WithName(0x3D00, "C:\\NODIR\\A.TXT"), DosError::PathNotFound));
  // Mode 2 asks for reading and writing, which the read-only attribute forbids.
  EXPECT_TRUE(Fails(WithName(0x3D02, "C:\\IO.SYS"), DosError::AccessDenied));
  EXPECT_TRUE(Fails(WithName(0x4100, "C:\\IO.SYS"), DosError::AccessDenied));
  EXPECT_TRUE(Fails(WithName(0x5B00, "C:\\AUTOEXEC.BAT", 0x20), DosError::FileExists));
  // The directory still holds a file, and DOS removes only empty ones.
  EXPECT_TRUE(Fails(WithName(0x3A00, "C:\\DOS"), DosError::AccessDenied));
  EXPECT_TRUE(Fails(WithName(0x3D00, "C:\\DOS"), DosError::AccessDenied));
  EXPECT_TRUE(Fails(WithName(0x4E00, "C:\\*.XYZ"), DosError::NoMoreFiles));
  // A rename needs two names in memory at once, the old at DS:DX and the new at ES:DI, so the new
  // one goes to Name2.
  Put(Name2, "Z:\\A.BAT");
  Registers rename;
  rename.ax = 0x5600;
  rename.ds = Name1.segment;
  rename.dx = Name1.offset;
  rename.es = Name2.segment;
  rename.di = Name2.offset;
  Put(Name1, "C:\\AUTOEXEC.BAT");
  EXPECT_TRUE(Fails(Call(rename), DosError::NotSameDevice));
}

TEST_F(ImageDriveTest, ShouldLeaveWhatItWritesCleanAndReadableByMtools) {
  const std::vector<uint8_t> before = testing::ReadBytes(image_);
  Start();
  ASSERT_FALSE(WithName(0x3900, "C:\\ZV").Carry());
  Registers made = WithName(0x3C00, "C:\\ZV\\VI98F.TBL", 0x20);
  ASSERT_FALSE(made.Carry());
  std::string table;
  for (int i = 0; i < 300; ++i) table += "C:\\DOS\\FILE" + std::to_string(i) + ".COM 1234\r\n";
  // The table is 7390 bytes: ten writes of 700 and one of 390. As 700 is no multiple of 512,
  // writes start and end inside sectors, and what an earlier write put into a shared sector must
  // survive.
  for (size_t at = 0; at < table.size(); at += 700) Write(made.ax, table.substr(at, 700));
  ASSERT_FALSE(Handle(0x3E00, made.ax).Carry());
  // Renamed, then a second file made and deleted again.
  Put(Name2, "C:\\ZV\\VI98.TBL");
  Registers rename;
  rename.ax = 0x5600;
  rename.ds = Name1.segment;
  rename.dx = Name1.offset;
  rename.es = Name2.segment;
  rename.di = Name2.offset;
  Put(Name1, "C:\\ZV\\VI98F.TBL");
  ASSERT_FALSE(Call(rename).Carry());
  Registers temp = WithName(0x3C00, "C:\\VI98F.TMP", 0x20);
  ASSERT_FALSE(temp.Carry());
  Write(temp.ax, "changed");
  Handle(0x3E00, temp.ax);
  ASSERT_FALSE(WithName(0x4100, "C:\\VI98F.TMP").Carry());
  ASSERT_FALSE(WithName(0x4100, "C:\\DOS\\COMMAN~1.COM").Carry());
  Stop();
  ExpectClean();
  EXPECT_EQ(zv::testing::GetFile(image_, First, "::ZV/VI98.TBL"), table);
  const std::string listing = zv::testing::Mtools("mdir -b", image_, First, "::/DOS");
  EXPECT_EQ(listing.find("COMMAN"), std::string::npos) << listing;
  // Nothing outside the partition moved.
  const std::vector<uint8_t> after = testing::ReadBytes(image_);
  ASSERT_EQ(after.size(), before.size());
  // The first 63 * 512 = 32256 bytes hold the partition table and the gap behind it.
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + First * 512, after.begin()));
  EXPECT_TRUE(std::equal(before.begin() + (First + Sectors) * 512, before.end(), after.begin() + (First + Sectors) * 512));
}

TEST_F(ImageDriveTest, ShouldWriteNothingForAttributesPutBackAsTheyWere) {
  const std::vector<uint8_t> before = testing::ReadBytes(image_);
  Start();
  for (const char* name : {"C:\\IO.SYS", "C:\\AUTOEXEC.BAT", "C:\\DOS\\COMMAN~1.COM"}) {
    const uint16_t was = WithName(0x4300, name).cx;
    // 0x20 takes hidden, system and read-only off IO.SYS, then its old 0x27 comes back. As the
    // whole image is compared, neither this nor the read between may leave a changed date.
    ASSERT_FALSE(WithName(0x4301, name, 0x20).Carry());
    ReadAll(name);
    ASSERT_FALSE(WithName(0x4301, name, was).Carry());
  }
  Stop();
  EXPECT_EQ(testing::ReadBytes(image_), before);
}

TEST_F(ImageDriveTest, ShouldReadThroughTheInt13ChainSoThatAHookDecidesWhatDosSees) {
  // A resident hook answers reads of cylinder 0, head 1, sector 1 (the
  // partition's boot record) with a sector of zeros: DOS cannot mount it.
  const fs::path blank = folder_ / "blank.bin";
  testing::WriteBytes(blank, std::vector<uint8_t>(512, 0));
  machine::Int13Hook hook;
  hook.address = {0x9F00, 0x0100};
  hook.stealth_boot = blank;
  config_.int13_hooks = {hook};
  Start();
  EXPECT_TRUE(Fails(WithName(0x3D00, "C:\\AUTOEXEC.BAT"), DosError::GeneralFailure));
  Stop();
  // The same image without the hook must be readable, which shows that the failure came from the
  // hook and not from the disk.
  config_.int13_hooks.clear();
  Start();
  EXPECT_EQ(ReadAll("C:\\AUTOEXEC.BAT"), "@ECHO OFF\r\n");
}

// Every sector DOS writes goes through the machine's disk, so a backup of
// each is kept: put back newest first, they give the disk as it was.
TEST_F(ImageDriveTest, ShouldKeepABackupOfEverySectorItWrites) {
  const std::vector<uint8_t> before = testing::ReadBytes(image_);
  DiskBackups backups(folder_.path());
  Start(WithBackups(backups));
  Registers made = WithName(0x3C00, "C:\\DOS\\NEW.COM", 0x20);
  ASSERT_FALSE(made.Carry());
  Write(made.ax, std::string(9000, 'n'));
  ASSERT_FALSE(Handle(0x3E00, made.ax).Carry());
  ASSERT_FALSE(WithName(0x4100, "C:\\AUTOEXEC.BAT").Carry());
  ASSERT_FALSE(WithName(0x4301, "C:\\IO.SYS", 0x20).Carry());
  Stop();
  // Without a change on the disk, the comparison at the end would prove nothing.
  ASSERT_NE(testing::ReadBytes(image_), before);

  std::ifstream log(backups.log());
  std::vector<std::pair<uint64_t, fs::path>> kept;
  // "... LBA <first> ... kept in <file>; ..."
  for (std::string text; std::getline(log, text);) {
    const size_t lba = text.find("LBA ");
    const size_t in = text.find(" kept in ");
    // If " kept in " is missing, end stays npos too, and the assertion below stops the test before
    // anything is cut out of the line.
    const size_t end = in == std::string::npos ? in : text.find(';', in);
    ASSERT_TRUE(lba != std::string::npos && end != std::string::npos && lba < in) << text;
    const size_t file = in + std::string_view(" kept in ").size();
    kept.emplace_back(std::stoull(text.substr(lba + 4)), folder_.path() / text.substr(file, end - file));
  }
  ASSERT_FALSE(kept.empty());
  std::vector<uint8_t> image = testing::ReadBytes(image_);
  // A sector written twice has two backups, and the older one holds the original bytes. Going
  // backwards puts that one in last, so it wins.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    const std::vector<uint8_t> old = testing::ReadBytes(it->second);
    EXPECT_GE(it->first, First);
    EXPECT_LE(it->first * 512 + old.size(), (First + Sectors) * 512);
    std::copy(old.begin(), old.end(), image.begin() + static_cast<long>(it->first * 512));
  }
  EXPECT_EQ(image, before);
}

// With 2 heads of 4 sectors, cylinder 1024 starts 4 MB into the disk: what
// lies beyond goes through the BIOS's LBA requests (AH=42h/43h).
TEST_F(ImageDriveTest, ShouldReachSectorsBeyondCylinder1023ThroughLbaRequests) {
  // A file that runs across the boundary, put there by mtools; a new one
  // written by DOS lands behind it.
  std::string filler;
  // 4.5 MB from a partition that starts at LBA 63 must run past sector 1024 * 2 * 4 = 8192. The
  // running numbers make the blocks differ, so a sector read from the wrong place shows.
  for (int i = 0; filler.size() < 4608 * 1024; ++i) filler += "filler " + std::to_string(i) + std::string(300, static_cast<char>('A' + i % 26));
  zv::testing::PutFile(image_, First, "::FILLER.BIN", filler);
  // Only the geometry changes, not the image: LBA 63 is now cylinder 7, head 1, sector 4, since (7
  // * 2 + 1) * 4 + 4 - 1 = 63.
  config_.disks = {testing::HardDisk(image_, 2, 4)};
  Start();
  EXPECT_EQ(ReadAll("C:\\FILLER.BIN"), filler);
  Registers made = WithName(0x3C00, "C:\\BIG.BIN", 0x20);
  ASSERT_FALSE(made.Carry());
  std::string content;
  for (int i = 0; content.size() < 1024 * 1024; ++i) content += "block " + std::to_string(i) + std::string(500, static_cast<char>('a' + i % 26));
  // Pieces of 30000 bytes fit both the 16-bit count in CX and the 61440 bytes behind Buffer.
  for (size_t at = 0; at < content.size(); at += 30000) Write(made.ax, content.substr(at, 30000));
  ASSERT_FALSE(Handle(0x3E00, made.ax).Carry());
  EXPECT_EQ(ReadAll("C:\\BIG.BIN"), content);
  Stop();
  ExpectClean();
  EXPECT_EQ(zv::testing::GetFile(image_, First, "::BIG.BIN"), content);
}

}  // namespace
}  // namespace zv::pc
