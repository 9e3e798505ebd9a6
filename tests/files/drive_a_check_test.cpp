/*
 * Runs the drive A: boot sector check on diskette images in a TestMachine's folder and judges it
 * by the BIOS calls it makes, the screen and log it leaves, and the image's bytes afterwards. A
 * test lays out the image first, then builds a DriveARun, which prepares the program and hooks the
 * BIOS entry, then calls Check with a script of keys. The keys decide whether the check ends or is
 * caught waiting in a dialog. The format tests need no dialog: they hold the parameter blocks that
 * a cure writes to fixed bytes.
 */
#include "files/drive_a_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/step_line.h"
#include "files/diskette_formats.h"
#include "files/standard_floppy_boot.h"
#include "recognition/virus_base.h"
#include "run/log_file.h"
#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The test's handler passes calls on to this address directly. Going through the program's
// BiosEntry would lead straight back into the handler.
constexpr FarAddress RomDiskEntry{0xF000, 0xEC59};
constexpr uint32_t SectorSize = 512;
// 80 cylinders x 2 heads x 9 sectors x 512 bytes.
constexpr uint32_t Size720K = 737280;

// The default dialog frame: buttons on row 13, Ok's focus marks in columns
// 30 and 39, Cancel's in 42 and 51.
constexpr int ButtonRow = 13;
constexpr int OkColumn = 30;
constexpr int CancelColumn = 42;
// A button without the focus has a space in this cell, which is how the tests tell Ok from Cancel.
constexpr uint8_t FocusMarkLeft = 0x10;

// The blank between the brackets takes the mark. DriveARun finds it by counting back from the end
// of this text, so the caption must go on ending in the brackets.
const std::string CheckCaption = "  Check flopy A:                 [ ]";

Bytes BytesOf(const SectorBuffer& sector) { return {sector.begin(), sector.end()}; }

// The image file is the diskette: a test that removes it empties the drive.
std::filesystem::path FloppyPath(const TestMachine& machine) { return machine.folder() / "disks/floppy.img"; }
Bytes Floppy(const TestMachine& machine) { return ReadFileBytes(FloppyPath(machine)); }

// A log that was not made reads as empty text, so a test that expects no line about the drive
// passes with or without the file.
std::string Log(const TestMachine& machine) {
  const std::filesystem::path path = machine.Home("VI98.LOG");
  if (!std::filesystem::exists(path)) return "";
  const Bytes bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A boot sector that the virus base knows: the diskette's own sector with
// Stoned's signature put in at its offset.
Bytes Infect(Bytes sector) {
  // The record is picked by its position in the base. The name is checked with it, so that a shift
  // in the base is reported here and not as a puzzling difference in log and screen texts later.
  const recognition::SignatureRecord& stoned = recognition::VirusBase[18];
  EXPECT_EQ(std::string(stoned.Name), "m512.Stoned.based");
  // The copy does not lengthen the sector: it must already reach past the offset plus the
  // signature's length. The callers here pass 512 bytes.
  std::copy(stoned.Signature.begin(), stoned.Signature.end(), sector.begin() + stoned.Offset);
  return sector;
}

// A diskette image of `size` bytes whose every byte tells where it lies, so
// a write to the wrong sector shows; its sector 0 is `boot`.
void MakeDiskette(const TestMachine& machine, uint32_t size, const Bytes& boot) {
  Bytes image(size);
  // The sector number is needed because 512 is a multiple of 256: by `i` alone, all sectors would
  // look the same. With it, sector 1 begins with 7 + 512 = 519, stored as 7, and sector 2 with 14
  // + 1024 = 1038, stored as 14.
  for (uint32_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i / SectorSize) * 7 + i);
  std::copy(boot.begin(), boot.end(), image.begin());
  WriteFileBytes(FloppyPath(machine), image);
}

// The default size is 80 x 2 x 18 x 512 bytes, a 1.44 MB diskette. The sector put in comes from
// the 1.44 MB format whatever the size, so on other diskettes its parameter block is wrong and a
// cure that kept it would be noticed.
void InfectDiskette(const TestMachine& machine, uint32_t size = 1474560) {
  const Bytes standard = BytesOf(files::StandardFloppyBoot());
  MakeDiskette(machine, size, Infect(standard));
}

// The diskette's key of the default machine.toml, which describes both
// disks; `replacement` stands for its write-protected line.
void SetDisketteLines(const TestMachine& machine, std::string_view replacement) {
  // Call this before the run is built. A failed ASSERT leaves only this helper: the calling test
  // goes on with the settings unchanged, though it is marked as failed.
  std::string toml = machine.Toml();
  const std::string_view line = "write-protected = false";
  // The diskette is the disk described last, so its line is the last match. The replacement may
  // hold several lines, which then land among the same disk's keys.
  const size_t last = toml.rfind(line);
  ASSERT_NE(last, std::string::npos);
  // If the line stood there only once, both searches would give the same place and the wrong disk
  // might be changed.
  ASSERT_NE(toml.find(line), last) << "both disks are described";
  toml.replace(last, line.size(), replacement);
  machine.SetToml(toml);
}

// The registers as the caller set them: function and sector count in AX, cylinder and sector in
// CX, head and drive in DX.
struct DiskCall {
  uint16_t ax, cx, dx;
};

// The program's state as start-up leaves it for a pass, the log open, and
// the cursor after the step's caption. The BIOS entry is a handler of the
// test's own that notes each call and hands it on to the ROM.
class DriveARun {
 public:
  explicit DriveARun(const TestMachine& machine, std::string_view keys = "") : run_(machine, keys) {
    run_.kit().Initialize();
    PrepareLikeStartUp(run_);
    Program& p = run_.program();
    // The drive A: dialogs are tested in the colours a Program starts with,
    // not in start-up's red ones.
    p.DefaultDialogFrame.WindowColour = ui::DialogFrame{}.WindowColour;
    p.DefaultDialogFrame.TextColour = ui::DialogFrame{}.TextColour;
    // A fixed date makes the log's text predictable; the warning test looks for 31/12/1999.
    p.StartDate = {1999, 12, 31, 5};
    run::OpenLog(p);
    // The handler keeps `this`, so a DriveARun must stay where it was built for as long as the
    // program can call the BIOS.
    p.BiosEntry = run_.pc().InstallProgramHandler([this](InterruptFrame& frame) {
      // Noted before the call goes on, because the ROM gives its answer in the same registers.
      calls_.push_back({frame.regs.ax, frame.regs.cx, frame.regs.dx});
      run_.pc().CallFarWithFlags(RomDiskEntry, frame.regs);
      // Carry is how the BIOS reports a failure, so it must reach the caller. Only that bit is
      // taken over: flags of 0202h become 0203h after a failed call, and the caller's other flags
      // stay as they were.
      frame.flags = static_cast<uint16_t>((frame.flags & ~FlagCarry) | (frame.regs.flags & FlagCarry));
    });
    run_.kit().crt().GotoXY(1, 3);
    ui::BeginStep(p, CheckCaption);
    // Taken while the cursor still stands right behind the closing bracket: one column back is the
    // bracket, two back the blank for the mark.
    mark_row_ = run_.kit().cursor().Row();
    mark_column_ = run_.kit().cursor().Column() - 2;
  }

  // True when the check came back; false when it was left waiting in a
  // dialog because the keys ran out.
  bool Check() {
    return CameBack([this] { files::CheckDriveA(run_.program()); });
  }

  TestRun& run() { return run_; }
  Program& program() { return run_.program(); }
  std::string Screen() const { return run_.Text(); }
  uint8_t MarkAttr() const { return run_.Attr(mark_row_, mark_column_); }
  uint8_t MarkChar() const { return run_.Char(mark_row_, mark_column_); }

  // The whole of AX is compared, so a call counts only if both function and sector count match: a
  // read of two sectors, 0202h, is not a ReadCall.
  size_t Count(uint16_t ax) const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [ax](const DiskCall& c) { return c.ax == ax; }));
  }
  const std::vector<DiskCall>& calls() const { return calls_; }

 private:
  TestRun run_;
  std::vector<DiskCall> calls_;
  int mark_row_ = 0;
  int mark_column_ = 0;
};

// INT 13h takes the function in AH, 2 to read and 3 to write, and the number of sectors in AL.
constexpr uint16_t ReadCall = 0x0201;
constexpr uint16_t WriteCall = 0x0301;

// The end is the same for an uninfected, a cured, a spared and a refused diskette: the check mark
// of code page 437 in the Ok colour, and no boot sector left in the snapshot. It therefore does
// not tell these cases apart; the tests compare the image for that.
void ExpectQuietEnd(DriveARun& run) {
  EXPECT_EQ(run.MarkChar(), 0xFB);
  EXPECT_EQ(run.MarkAttr(), ui::MarkAttribute(ui::Mark::Ok));
  EXPECT_EQ(run.program().Snapshot.FloppyBoot, SectorBuffer{}) << "FloppyBoot is cleared";
}

// --- The parameter blocks ------------------------------------------------

TEST(DisketteFormats, ShouldGiveThe144MbFormatTheBuiltInSectorUnchanged) {
  // For this format the block written in must equal the one already there. The test below uses the
  // same sector as its measure for the bytes outside the block.
  EXPECT_EQ(files::StandardBootSectorFor(files::StandardBootFormat()), files::StandardFloppyBoot());
  EXPECT_EQ(files::StandardBootFormat().Name, "1.44 MB");
}

struct BlockCase {
  const char* name;
  uint16_t cylinders;
  uint8_t sectors_per_track;
  // Offsets 11-35 as DOS's FORMAT writes them.
  std::vector<uint8_t> block;
};

TEST(DisketteFormats, ShouldWriteEachFormatsOwnParameterBlockAndNothingElseDifferent) {
  // Words lie low byte first: the 360 KB row has D0h, 02h for its total, which is 02D0h = 720
  // sectors = 40 x 2 x 9.
  const std::vector<BlockCase> cases = {
      // bytes/sector, cluster, reserved, FATs, root, total, media, FAT, track, heads, hidden, large
      {"360 KB", 40, 9, {0x00, 0x02, 0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xD0, 0x02, 0xFD, 0x02, 0x00,
                         0x09, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"720 KB", 80, 9, {0x00, 0x02, 0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xA0, 0x05, 0xF9, 0x03, 0x00,
                         0x09, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1.2 MB", 80, 15, {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x60, 0x09, 0xF9, 0x07, 0x00,
                          0x0F, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1.44 MB", 80, 18, {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B, 0xF0, 0x09, 0x00,
                           0x12, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"2.88 MB", 80, 36, {0x00, 0x02, 0x02, 0x01, 0x00, 0x02, 0xF0, 0x00, 0x80, 0x16, 0xF0, 0x09, 0x00,
                           0x24, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // A format added to the program's list without a row here fails at this line.
  ASSERT_EQ(files::StandardDisketteFormats().size(), cases.size());
  const SectorBuffer& standard = files::StandardFloppyBoot();
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The geometry holds the highest numbers, not counts, so 80 cylinders are passed as 79 and two
    // heads as 1. The first field is 0 here and 3 in the whole-program test, and the 720 KB format
    // is found both ways.
    const files::DisketteFormat* format =
        files::FindDisketteFormat({0, static_cast<uint16_t>(c.cylinders - 1), c.sectors_per_track, 1});
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Name, c.name);
    const SectorBuffer sector = files::StandardBootSectorFor(*format);
    EXPECT_EQ(Bytes(sector.begin() + 11, sector.begin() + 36), c.block);
    // The jump and the OEM name before the block, and the boot code and signature after it, must
    // be the standard sector's own.
    EXPECT_TRUE(std::equal(sector.begin(), sector.begin() + 11, standard.begin()));
    EXPECT_TRUE(std::equal(sector.begin() + 36, sector.end(), standard.begin() + 36));

    // The block must describe a file system that fits the diskette: the
    // FAT12 tables must have an entry for every cluster of the data area.
    const uint32_t total = c.cylinders * 2u * c.sectors_per_track;
    EXPECT_EQ(format->TotalSectors, total);
    const uint32_t root_sectors = format->RootEntries * 32u / SectorSize;
    // One reserved sector, two FATs and the root directory come before the data. For 1.2 MB that
    // is 2400 - 1 - 14 - 14 = 2371 sectors, with one sector to a cluster.
    const uint32_t data = total - 1 - 2u * format->SectorsPerFat - root_sectors;
    const uint32_t clusters = data / format->SectorsPerCluster;
    // A FAT12 entry takes a byte and a half, hence the 2/3, and entries 0 and 1 belong to no
    // cluster, hence the + 2. The 1.2 MB format is the tightest: 7 x 512 x 2 / 3 = 2389 entries
    // for the 2373 needed.
    EXPECT_GE(format->SectorsPerFat * SectorSize * 2u / 3u, clusters + 2);
  }
}

TEST(DisketteFormats, ShouldNameNoFormatForAnOtherGeometry) {
  // Leaving the first field aside, each row differs from a standard format in one value only, so a
  // near match must not be taken for a match.
  const std::vector<files::DisketteGeometry> odd = {
      {4, 79, 21, 1},  // 1.68 MB, 21 sectors a track
      {4, 81, 18, 1},  // 82 cylinders
      {4, 79, 18, 0},  // one side only
      {1, 39, 8, 1},   // 320 KB
      {4, 54, 18, 1},  // an image cut short
  };
  for (const files::DisketteGeometry& g : odd) {
    EXPECT_EQ(files::FindDisketteFormat(g), nullptr)
        << g.MaxCylinder << "/" << int{g.MaxHead} << "/" << int{g.MaxSector};
  }
}

TEST(DisketteDriveGeometry, ShouldTellTheFormatOfTheDisketteInTheDrive) {
  struct SizeCase {
    uint32_t size;
    const char* format;  // nullptr: none
  };
  // The last size is not even a whole number of sectors. The drive must still report a geometry
  // for it; only the search for a format comes back empty.
  const std::vector<SizeCase> cases = {
      {368640, "360 KB"}, {Size720K, "720 KB"}, {1228800, "1.2 MB"},
      {1474560, "1.44 MB"}, {2949120, "2.88 MB"}, {1000000, nullptr},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    TestMachine machine;
    // The boot sector is all zeros and has no parameter block to read, so the format can only come
    // from the drive.
    MakeDiskette(machine, c.size, Bytes(SectorSize));
    TestRun run(machine);
    const auto geometry = files::DisketteDriveGeometry(run.program(), 0);
    ASSERT_TRUE(geometry.has_value());
    const files::DisketteFormat* format = files::FindDisketteFormat(*geometry);
    if (c.format == nullptr) {
      EXPECT_EQ(format, nullptr);
    } else {
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->Name, c.format);
    }
  }
}

// --- The check -----------------------------------------------------------

TEST(CheckDriveA, ShouldReadASecondTimeOnlyWhenNothingIsRecognised) {
  struct ReadCase {
    const char* name;
    Bytes boot;
    size_t reads;
    std::string keys;
  };
  Bytes loader(SectorSize);  // a Windows 9x master boot record: a known loader
  const Bytes windows = {0x33, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB, 0x50, 0x07, 0x50};
  std::copy(windows.begin(), windows.end(), loader.begin());
  // A loader or a virus found at the first reading settles the matter. The virus case needs a key
  // because its warning waits; Enter presses Cancel, which has the focus. Its sector is zero but
  // for the signature, so the signature alone is enough to be recognised.
  const std::vector<ReadCase> cases = {
      {"nothing recognised", Bytes(SectorSize, 0xE5), 2, ""},
      {"a known loader", loader, 1, ""},
      {"a virus", Infect(Bytes(SectorSize)), 1, "Enter"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    MakeDiskette(machine, 1474560, c.boot);
    DriveARun run(machine, c.keys);
    ASSERT_TRUE(run.Check()) << run.Screen();
    EXPECT_EQ(run.Count(ReadCall), c.reads);
    for (const DiskCall& call : run.calls()) {
      // Cylinder 0, sector 1: the BIOS counts sectors from 1, so this is the image's first 512
      // bytes.
      EXPECT_EQ(call.cx, 0x0001);
      EXPECT_EQ(call.dx, 0x0000) << "drive A:, head 0";
    }
    ExpectQuietEnd(run);
  }
}

TEST(CheckDriveA, ShouldPassAStandardDisketteQuietlyWithoutWriting) {
  TestMachine machine;
  const Bytes before = Floppy(machine);
  DriveARun run(machine);
  ASSERT_TRUE(run.Check()) << "no dialog waits for a key\n" << run.Screen();
  // Comparing the image alone would miss a write of the same bytes, so the calls are counted too.
  EXPECT_EQ(run.Count(WriteCall), 0u);
  ExpectQuietEnd(run);
  EXPECT_EQ(Floppy(machine), before);
  EXPECT_FALSE(Contains(Log(machine), "drive A:"));
}

TEST(CheckDriveA, ShouldEndQuietlyWhenTheDriveIsEmpty) {
  TestMachine machine;
  // The file must still be missing at the end: a write to the empty drive must not create a
  // diskette.
  std::filesystem::remove(FloppyPath(machine));
  DriveARun run(machine);
  ASSERT_TRUE(run.Check()) << run.Screen();
  EXPECT_EQ(run.Count(ReadCall), 2u) << "an unreadable sector is nothing recognised";
  EXPECT_EQ(run.Count(WriteCall), 0u);
  ExpectQuietEnd(run);
  EXPECT_FALSE(Contains(Log(machine), "drive A:"));
  EXPECT_FALSE(std::filesystem::exists(FloppyPath(machine)));
}

TEST(CheckDriveA, ShouldLogTheVirusAndWarnWithCancelFocused) {
  TestMachine machine;
  InfectDiskette(machine);
  DriveARun run(machine);
  // No keys were given, so the run stops with the warning open, and what follows looks at the
  // screen in that state.
  ASSERT_FALSE(run.Check()) << "the warning waits for the user";

  EXPECT_TRUE(Contains(Log(machine), "31/12/1999 "));
  EXPECT_TRUE(Contains(Log(machine), " @ ATTENTION! The disk in the drive A: infected - m512.Stoned.based\r\n"))
      << Log(machine);
  const std::string screen = run.Screen();
  EXPECT_TRUE(Contains(screen, " VIRUS found!     ")) << screen;
  EXPECT_TRUE(Contains(screen, "Disk in drive A:")) << screen;
  EXPECT_TRUE(Contains(screen, " infected - m512.Stoned.based")) << screen;
  EXPECT_EQ(run.run().Char(ButtonRow, CancelColumn), FocusMarkLeft) << "Cancel has the focus";
  EXPECT_EQ(run.run().Char(ButtonRow, OkColumn), ' ');
  EXPECT_TRUE(Contains(run.run().Row(ButtonRow), "Ok"));
  EXPECT_TRUE(Contains(run.run().Row(ButtonRow), "Cancel"));
  EXPECT_EQ(run.MarkAttr(), ui::MarkAttribute(ui::Mark::Ok)) << "the mark is shown before the warning";
}

TEST(CheckDriveA, ShouldLeaveTheDisketteAsItIsOnCancel) {
  TestMachine machine;
  InfectDiskette(machine);
  const Bytes before = Floppy(machine);
  DriveARun run(machine, "Enter");
  ASSERT_TRUE(run.Check()) << run.Screen();
  EXPECT_EQ(run.Count(WriteCall), 0u);
  EXPECT_EQ(Floppy(machine), before);
  ExpectQuietEnd(run);
}

TEST(CheckDriveA, ShouldCureA144MbDisketteOnOkWithTheStandardSectorOnly) {
  // Cancel has the focus at first. With two buttons, Left and Right both lead to Ok, as the focus
  // wraps round; the click falls on column 34, between Ok's marks at 30 and 39.
  for (const char* keys : {"Left Enter", "Right Enter", "click:34,13"}) {
    SCOPED_TRACE(keys);
    TestMachine machine;
    InfectDiskette(machine);
    // The infected image with only sector 0 exchanged: comparing it whole also shows that the
    // other sectors were left alone.
    Bytes expected = Floppy(machine);
    const SectorBuffer& standard = files::StandardFloppyBoot();
    std::copy(standard.begin(), standard.end(), expected.begin());

    DriveARun run(machine, keys);
    ASSERT_TRUE(run.Check()) << "a cure that works says nothing\n" << run.Screen();
    EXPECT_EQ(run.Count(WriteCall), 1u);
    EXPECT_EQ(Floppy(machine), expected);
    ExpectQuietEnd(run);
    // The refusal and failure lines contain this word as well, so its absence also rules those
    // out.
    EXPECT_FALSE(Contains(Log(machine), "cured"));
  }
}

TEST(CheckDriveA, ShouldCureEachStandardFormatWithItsOwnParameterBlock) {
  for (const files::DisketteFormat& format : files::StandardDisketteFormats()) {
    SCOPED_TRACE(format.Name);
    TestMachine machine;
    InfectDiskette(machine, uint32_t{format.TotalSectors} * SectorSize);
    Bytes expected = Floppy(machine);
    const SectorBuffer cure = files::StandardBootSectorFor(format);
    std::copy(cure.begin(), cure.end(), expected.begin());

    DriveARun run(machine, "Left Enter");
    ASSERT_TRUE(run.Check()) << run.Screen();
    ASSERT_EQ(run.Count(WriteCall), 1u);
    // The count above makes sure that the list is not empty before its last call is looked at.
    EXPECT_EQ(run.calls().back().cx, 0x0001);
    EXPECT_EQ(run.calls().back().dx, 0x0000);
    EXPECT_EQ(Floppy(machine), expected);
    ExpectQuietEnd(run);
  }
}

TEST(CheckDriveA, ShouldCureA720KbDisketteSoThatItsBlockDescribesIt) {
  TestMachine machine;
  InfectDiskette(machine, Size720K);
  const Bytes before = Floppy(machine);
  DriveARun run(machine, "Left Enter");
  ASSERT_TRUE(run.Check()) << run.Screen();

  const Bytes after = Floppy(machine);
  ASSERT_EQ(after.size(), Size720K);
  // The block's words are put together by hand, low byte first: A0h, 05h at offset 19 give 05A0h =
  // 1440.
  auto word = [&after](size_t at) { return after[at] | (after[at + 1] << 8); };
  EXPECT_EQ(word(11), 512);
  EXPECT_EQ(after[13], 2) << "sectors per cluster";
  EXPECT_EQ(word(14), 1) << "reserved sectors";
  EXPECT_EQ(after[16], 2) << "FATs";
  EXPECT_EQ(word(17), 112) << "root entries";
  EXPECT_EQ(word(19), 1440) << "total sectors";
  EXPECT_EQ(after[21], 0xF9) << "media descriptor";
  EXPECT_EQ(word(22), 3) << "sectors per FAT";
  EXPECT_EQ(word(24), 9) << "sectors per track";
  EXPECT_EQ(word(26), 2) << "heads";
  // Hidden sectors and the 32-bit total stay zero; the 16-bit total at offset 19 is enough for
  // 1440 sectors.
  EXPECT_TRUE(std::all_of(after.begin() + 28, after.begin() + 36, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(after[510], 0x55);
  EXPECT_EQ(after[511], 0xAA);
  EXPECT_TRUE(std::equal(after.begin() + SectorSize, after.end(), before.begin() + SectorSize))
      << "only the boot sector is written";
}

// `prepare` is a function because each case gets a new machine, which exists only once the loop
// has reached it.
struct RefusalCase {
  const char* name;
  std::function<void(const TestMachine&)> prepare;
  std::string line1, line2, log;
};

TEST(CheckDriveA, ShouldRefuseToCureWhatItCannotWriteSafelyAndSaySo) {
  // The write-protected diskettes have standard formats, so nothing but the protection can be the
  // reason for their refusal.
  const std::vector<RefusalCase> cases = {
      {"an odd size", [](const TestMachine& m) { InfectDiskette(m, 1000000); },
       "This diskette's format is not a standard one!", "It was not cured.",
       "! The disk in the drive A: is not cured - its format is not a standard one"},
      {"21 sectors a track",
       [](const TestMachine& m) {
         // Heads and sectors per track are spelled out so that the 1720320 bytes make a whole
         // diskette of 80 cylinders, which still fits no standard format.
         SetDisketteLines(m, "write-protected = false\nheads = 2\nsectors-per-track = 21");
         InfectDiskette(m, 80 * 2 * 21 * SectorSize);
       },
       "This diskette's format is not a standard one!", "It was not cured.",
       "! The disk in the drive A: is not cured - its format is not a standard one"},
      {"write-protected",
       [](const TestMachine& m) {
         SetDisketteLines(m, "write-protected = true");
         InfectDiskette(m);
       },
       "The diskette is write-protected!", "It was left as it is.",
       "! The disk in the drive A: is write-protected - it was left as it is"},
      {"write-protected 720 KB",
       [](const TestMachine& m) {
         SetDisketteLines(m, "write-protected = true");
         InfectDiskette(m, Size720K);
       },
       "The diskette is write-protected!", "It was left as it is.",
       "! The disk in the drive A: is write-protected - it was left as it is"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    c.prepare(machine);
    const Bytes before = Floppy(machine);
    {
      // These keys agree to the cure and then run out, which leaves the refusal on the screen. The
      // block ends this run before the next one starts on the same machine.
      DriveARun waiting(machine, "Left Enter");
      ASSERT_FALSE(waiting.Check()) << "the message waits for the user\n" << waiting.Screen();
      const std::string screen = waiting.Screen();
      EXPECT_TRUE(Contains(screen, c.line1)) << screen;
      EXPECT_TRUE(Contains(screen, c.line2)) << screen;
      EXPECT_TRUE(Contains(screen, " Warning! ")) << screen;
      EXPECT_EQ(waiting.run().Char(ButtonRow, 36), FocusMarkLeft) << "one Ok button";
    }
    EXPECT_TRUE(Contains(Log(machine), c.log + "\r\n")) << Log(machine);
    EXPECT_EQ(Floppy(machine), before);

    // The last Enter closes the refusal. The diskette is still infected, so the second run takes
    // the same path up to there.
    DriveARun run(machine, "Left Enter Enter");
    ASSERT_TRUE(run.Check()) << run.Screen();
    EXPECT_EQ(Floppy(machine), before);
    ExpectQuietEnd(run);
  }
}

TEST(CheckDriveA, ShouldSayAFailedWriteWasNoCure) {
  // The diskette is taken out between the warning and the Ok: the write
  // finds no diskette.
  TestMachine machine;
  InfectDiskette(machine);
  DriveARun run(machine, "Left Enter");
  Program& program = run.program();
  // Kept by value before the entry is replaced; read later, it would name the new handler, which
  // would then call itself.
  const FarAddress counting = program.BiosEntry;
  program.BiosEntry = run.run().pc().InstallProgramHandler([&run, counting](InterruptFrame& frame) {
    if (frame.regs.ax == WriteCall) {
      // Status 80h in AH is the BIOS's time-out, the drive not ready. The write is answered here
      // and does not reach the counting handler, so Count would not show it.
      frame.regs.ax = 0x8000;
      frame.flags |= FlagCarry;
      return;
    }
    run.run().pc().CallFarWithFlags(counting, frame.regs);
    frame.flags = static_cast<uint16_t>((frame.flags & ~FlagCarry) | (frame.regs.flags & FlagCarry));
  });
  const Bytes before = Floppy(machine);
  ASSERT_FALSE(run.Check());
  EXPECT_TRUE(Contains(run.Screen(), "The diskette could not be written!")) << run.Screen();
  EXPECT_TRUE(Contains(run.Screen(), "It was not cured.")) << run.Screen();
  EXPECT_TRUE(Contains(Log(machine), "! The disk in the drive A: could not be written - it was not cured\r\n"));
  EXPECT_EQ(Floppy(machine), before);
}

// --- The whole program ---------------------------------------------------

TEST(CheckDriveA, ShouldCureOrSpareAnInfectedDisketteInAnAutomaticPass) {
  struct WholeCase {
    const char* name;
    std::string keys;  // the file table's question first, then the warning
    bool cured;
  };
  const std::vector<WholeCase> cases = {
      {"Ok", "Enter Left Enter", true},
      {"Cancel", "Enter Enter", false},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    InfectDiskette(machine, Size720K);
    // On Cancel this stays the infected image, so any change at all fails the comparison.
    Bytes expected = Floppy(machine);
    if (c.cured) {
      const SectorBuffer cure = files::StandardBootSectorFor(*files::FindDisketteFormat({3, 79, 9, 1}));
      std::copy(cure.begin(), cure.end(), expected.begin());
    }
    const RunResult result = RunWholeProgram(machine, "A", c.keys);
    // Curing and sparing end with the same exit code; only the image tells them apart.
    EXPECT_EQ(result.exit_code, 255) << result.screen;
    EXPECT_EQ(Floppy(machine), expected);
    EXPECT_TRUE(Contains(Log(machine), " @ ATTENTION! The disk in the drive A: infected - m512.Stoned.based\r\n"))
        << Log(machine);
  }
}

}  // namespace
}  // namespace zv::testing
