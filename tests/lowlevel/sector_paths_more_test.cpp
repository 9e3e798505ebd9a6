// The snapshot's read operations and the diskette boot sector's read and
// write, on machines with and without stealth.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lowlevel/ide_port_read.h"
#include "lowlevel/sector_paths.h"
#include "files/standard_floppy_boot.h"
#include "support/test_machine.h"

namespace zv::testing {
namespace {

constexpr uint32_t MbrLba = 0;
constexpr uint32_t BootLba = 63;  // cylinder 0, head 1, sector 1 at 63 sectors a track

// A sector of one repeated value, used as a marker: a buffer that still equals it has not been
// written.
SectorBuffer Filled(uint8_t value) {
  SectorBuffer buffer;
  buffer.fill(value);
  return buffer;
}

// Turns a buffer into the vector type that the image helpers return, so that the two can be
// compared.
std::vector<uint8_t> Bytes(const SectorBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

// A run as start-up leaves it for the reads: the ROM entry known.
void KnowTheRomEntry(TestRun& run) { run.program().BiosEntry = {0xF000, 0xEC59}; }

// Ties a read operation to the buffer it must fill and the disk sector it must fetch, so that the
// tests can loop over the operations.
struct ReadCase {
  const char* name;
  bool (*read)(lowlevel::DiskPart&);
  // A pointer to member rather than an address, because each run has a Snapshot of its own.
  SectorBuffer SystemSnapshot::*buffer;
  uint32_t lba;
};

// The IDE read is not in this table: it returns an IdeReadOutcome instead of a bool and is called
// separately.
const std::vector<ReadCase> ReadCases = {
    {"MBR (bios)", lowlevel::ReadMbrBios, &SystemSnapshot::MbrBios, MbrLba},
    {"MBR (i13h)", lowlevel::ReadMbrInt13, &SystemSnapshot::MbrInt13, MbrLba},
    {"MBR (i25h)", lowlevel::ReadMbrInt25, &SystemSnapshot::MbrInt25, MbrLba},
    {"BOOT (bios)", lowlevel::ReadBootBios, &SystemSnapshot::BootBios, BootLba},
    {"BOOT (i13h)", lowlevel::ReadBootInt13, &SystemSnapshot::BootInt13, BootLba},
};

// All seven buffers, to see that a read fills its own and no other.
const std::vector<SectorBuffer SystemSnapshot::*> AllBuffers = {
    &SystemSnapshot::MbrBios,  &SystemSnapshot::MbrInt13,  &SystemSnapshot::MbrInt25,   &SystemSnapshot::MbrIde,
    &SystemSnapshot::BootBios, &SystemSnapshot::BootInt13, &SystemSnapshot::FloppyBoot,
};

TEST(SnapshotReads, ShouldFillTheirOwnBufferWithTheDiskSector) {
  TestMachine machine;
  // If both sectors were alike, a read that fetched the wrong one would still pass.
  ASSERT_NE(machine.ReadHddSector(MbrLba), machine.ReadHddSector(BootLba));
  for (const ReadCase& c : ReadCases) {
    SCOPED_TRACE(c.name);
    // A new run for each operation, so that nothing an earlier read left in the program can help
    // or disturb the next.
    TestRun run(machine);
    KnowTheRomEntry(run);
    SystemSnapshot& snapshot = run.program().Snapshot;
    for (auto buffer : AllBuffers) snapshot.*buffer = Filled(0xA5);

    EXPECT_TRUE(c.read(run.program()));

    EXPECT_EQ(Bytes(snapshot.*c.buffer), machine.ReadHddSector(c.lba));
    for (auto buffer : AllBuffers) {
      // Pointers to members compare equal when they name the same member, which leaves the six
      // other buffers to be checked for the marker.
      if (buffer != c.buffer) {
        EXPECT_EQ(snapshot.*buffer, Filled(0xA5));
      }
    }
  }
}

// With the image cut to 512 bytes only LBA 0 is left, so the boot record at LBA 63 cannot be read
// while the MBR still can.
TEST(SnapshotReads, ShouldReportAFailedBiosReadAndKeepTheBuffer) {
  TestMachine machine;
  // A disk of one sector: the boot record's sector is not on it.
  std::filesystem::resize_file(machine.folder() / "disks/hdd.img", 512);
  TestRun run(machine);
  KnowTheRomEntry(run);
  Program& program = run.program();
  program.Snapshot.BootBios = Filled(0x5A);
  program.Snapshot.BootInt13 = Filled(0x5A);

  EXPECT_FALSE(lowlevel::ReadBootBios(program));
  EXPECT_NE(program.LastBiosResult, 0);
  EXPECT_FALSE(lowlevel::ReadBootInt13(program));
  EXPECT_EQ(program.Snapshot.BootBios, Filled(0x5A));
  EXPECT_EQ(program.Snapshot.BootInt13, Filled(0x5A));
  // This comes after the failures on purpose: the success must set LastBiosResult back to 0.
  EXPECT_TRUE(lowlevel::ReadMbrBios(program));
  EXPECT_EQ(program.LastBiosResult, 0);
}

// Which copies a stealth virus reaches depends on where it sits: a hook on
// int 13h fools only the chain, one inside the ROM entry fools both BIOS
// paths, and neither reaches the drive's own ports.
struct StealthCase {
  const char* name;
  // Empty means that the disguise is set in the ROM entry through the machine's own stealth-mbr
  // line instead of in a hook.
  std::string toml;
  // The buffers that must end up with the disguise; the others must hold the real disk sector.
  std::vector<SectorBuffer SystemSnapshot::*> disguised;
};

// The int 25h copy is worth watching: it stays true when a hook hides the MBR, but is disguised
// when the ROM entry does the hiding, since that path ends in the ROM too.
TEST(SnapshotReads, ShouldShowWhatEachPathOfAStealthyMachineSees) {
  const std::vector<StealthCase> cases = {
      {"int 13h hook hiding the MBR", "[[int13-hook]]\naddress = \"9F00:0100\"\nstealth-mbr = \"disguise.sec\"\n",
       {&SystemSnapshot::MbrInt13}},
      {"int 13h hook hiding the boot record",
       "[[int13-hook]]\naddress = \"9F00:0100\"\nstealth-boot = \"disguise.sec\"\n", {&SystemSnapshot::BootInt13}},
      {"stealth inside the ROM entry", "",
       {&SystemSnapshot::MbrBios, &SystemSnapshot::MbrInt13, &SystemSnapshot::MbrInt25}},
  };
  const std::vector<uint8_t> disguise(512, 0x11);
  for (const StealthCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine machine;
    WriteFileBytes(machine.folder() / "disguise.sec", disguise);
    if (c.toml.empty()) {
      machine.SetTomlLine("stealth-mbr =", "stealth-mbr = \"disguise.sec\"");
    } else {
      machine.AppendToml(c.toml);
    }
    TestRun run(machine);
    KnowTheRomEntry(run);
    Program& program = run.program();
    // The reads all run before the first comparison, so a later read that spoiled an earlier
    // buffer would show as well.
    for (const ReadCase& read : ReadCases) EXPECT_TRUE(read.read(program)) << read.name;
    EXPECT_EQ(lowlevel::ReadMbrIde(program), lowlevel::IdeReadOutcome::Delivered);

    for (const ReadCase& read : ReadCases) {
      // Decides which content this buffer must have: the disguise if the case lists it, otherwise
      // the sector taken straight from the image.
      const bool disguised =
          std::find(c.disguised.begin(), c.disguised.end(), read.buffer) != c.disguised.end();
      EXPECT_EQ(Bytes(program.Snapshot.*read.buffer), disguised ? disguise : machine.ReadHddSector(read.lba))
          << read.name;
    }
    EXPECT_EQ(Bytes(program.Snapshot.MbrIde), machine.ReadHddSector(MbrLba)) << "the drive tells the truth";
  }
}

// Reads the image file itself, past the program and the virtual BIOS, so it shows what is really
// on the diskette.
std::vector<uint8_t> FloppyImage(const TestMachine& machine) {
  return ReadFileBytes(machine.folder() / "disks/floppy.img");
}

TEST(ReadFloppyBoot, ShouldReadTheDiskettesBootSector) {
  TestMachine machine;
  TestRun run(machine);
  KnowTheRomEntry(run);
  Program& program = run.program();

  EXPECT_TRUE(lowlevel::ReadFloppyBoot(program, 0));
  const std::vector<uint8_t> image = FloppyImage(machine);
  EXPECT_EQ(Bytes(program.Snapshot.FloppyBoot), std::vector<uint8_t>(image.begin(), image.begin() + 512));
  EXPECT_EQ(program.LastBiosResult, 0);
}

TEST(ReadFloppyBoot, ShouldFailWithTheBiosStatusWhenTheDriveIsEmpty) {
  TestMachine machine;
  // Without its image file the drive counts as empty, and the BIOS answers with status 0x80.
  std::filesystem::remove(machine.folder() / "disks/floppy.img");
  TestRun run(machine);
  KnowTheRomEntry(run);
  Program& program = run.program();
  program.Snapshot.FloppyBoot = Filled(0x77);

  EXPECT_FALSE(lowlevel::ReadFloppyBoot(program, 0));
  EXPECT_EQ(program.LastBiosResult, 0x8000) << "time-out in AH, no sector moved";
  // The marker is still there, so a failed read must not copy anything into the snapshot.
  EXPECT_EQ(program.Snapshot.FloppyBoot, Filled(0x77));
}

// Fills sector 0 with a known value, writes the standard sector over it and compares the complete
// image, so a stray write to another sector fails the test too.
TEST(WriteFloppyBoot, ShouldPutTheStandardSectorOverSectorZeroAndNothingElse) {
  TestMachine machine;
  std::vector<uint8_t> before = FloppyImage(machine);
  // 2880 sectors of 512 bytes, a 1.44 MB diskette.
  ASSERT_EQ(before.size(), 1474560u);
  // Something to overwrite that is surely not the standard sector.
  std::fill(before.begin(), before.begin() + 512, uint8_t{0xE4});
  WriteFileBytes(machine.folder() / "disks/floppy.img", before);
  {
    // The inner block ends the run before the image file is read again.
    TestRun run(machine);
    KnowTheRomEntry(run);
    Program& program = run.program();
    program.Snapshot.FloppyBoot = Filled(0x77);
    EXPECT_TRUE(lowlevel::WriteFloppyBoot(program, 0, files::StandardFloppyBoot()));
    EXPECT_EQ(program.LastBiosResult, 0);
    EXPECT_EQ(program.Snapshot.FloppyBoot, Filled(0x77)) << "the write reads nothing back";
  }
  // The old image with its first 512 bytes replaced is the one result accepted.
  std::vector<uint8_t> expected = before;
  const SectorBuffer& standard = files::StandardFloppyBoot();
  std::copy(standard.begin(), standard.end(), expected.begin());
  EXPECT_EQ(FloppyImage(machine), expected);
}

TEST(WriteFloppyBoot, ShouldFailOnAWriteProtectedDisketteAndLeaveItAlone) {
  TestMachine machine;
  // The second disk's key: the diskette's.
  std::string toml = machine.Toml();
  // Both disks have this line, and the last one found belongs to the diskette. If the next two
  // checks fail, the description has changed and the replacement would hit the wrong disk or none.
  const size_t last = toml.rfind("write-protected = false");
  ASSERT_NE(last, std::string::npos);
  ASSERT_NE(toml.find("write-protected = false"), last) << "both disks are described";
  toml.replace(last, std::string("write-protected = false").size(), "write-protected = true");
  machine.SetToml(toml);
  const std::vector<uint8_t> before = FloppyImage(machine);
  {
    TestRun run(machine);
    KnowTheRomEntry(run);
    Program& program = run.program();
    EXPECT_FALSE(lowlevel::WriteFloppyBoot(program, 0, files::StandardFloppyBoot()));
    // Only AH, the status byte, is compared; the low byte of LastBiosResult is left open.
    EXPECT_EQ(program.LastBiosResult >> 8, 0x03) << "write protected";
    // A read after the refused write shows that the protection does not block the drive as a
    // whole.
    EXPECT_TRUE(lowlevel::ReadFloppyBoot(program, 0)) << "reading still works";
  }
  EXPECT_EQ(FloppyImage(machine), before);
}

}  // namespace
}  // namespace zv::testing
