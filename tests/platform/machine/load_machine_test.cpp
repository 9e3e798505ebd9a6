/*
 * Checks how a machine folder and its machine.toml become a MachineConfig: which values are read,
 * which defaults fill the gaps, and which settings are refused with what message. The fixture
 * makes a fresh folder with the files the defaults and the keys point to; a test then passes TOML
 * text to Load, which writes it as machine.toml and loads the folder. Refusals arrive as
 * MachineError, whose text starts with the path of machine.toml and the key at fault, and the
 * tests compare that text. Where the files themselves matter, a test changes them in the folder
 * before it loads.
 */
#include "platform/machine/load_machine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/machine/machine_test_folder.h"

namespace zv::machine {
namespace {

using testing::TestFolder;

// A machine folder with what the defaults need (c/ and a hard disk image)
// and a few files for the keys that name one.
class LoadMachineTest : public ::testing::Test {
 protected:
  // The sizes matter to the tests. hdd.img is one cylinder of 16 heads and 63 sectors, 516096
  // bytes. sector.bin is the 512 bytes a stealth sector needs, and rom.bin is a ROM that is
  // accepted, while short.bin with its 100 bytes is refused as either. plain-file exists but is no
  // folder, which a mapped drive must notice.
  void SetUp() override {
    folder_.MakeFolder("c");
    folder_.MakeFolder("d");
    folder_.WriteSized("disks/hdd.img", 16 * 63 * 512);
    folder_.WriteSized("disks/hdd2.img", 512);
    folder_.WriteSized("rom.bin", 65536);
    folder_.WriteSized("short.bin", 100);
    folder_.WriteSized("sector.bin", 512);
    folder_.WriteSized("umb.bin", 0x1000);
    folder_.Write("plain-file", "x");
  }

  // Replaces machine.toml as a whole, so nothing carries over from an earlier call except the
  // other files in the folder. The config is what LoadMachine makes of this text plus the
  // defaults.
  MachineConfig Load(const std::string& toml) {
    folder_.Write("machine.toml", toml);
    return LoadMachine(folder_.path());
  }

  TestFolder folder_;
};

// Sets nearly every key to something other than its default, so that a key that is dropped or
// mixed up shows. The DOS paths are in single quotes, which TOML takes literally; in double quotes
// their backslashes would begin escapes.
TEST_F(LoadMachineTest, ShouldReadEveryKindOfValue) {
  const MachineConfig config = Load(R"(
[dos]
version = "7.1"
environment = "desqview-check"
windows-version = "3.11"
recorded-int13 = "0000:0000"
program = 'd:\TOOLS\ZV.EXE'
current-directory = 'C:\TEMP'
psp-segment = "1a2b"

[drives]
c = "c"
D = "d"
E = { disk = 0x80, partition = 5 }

[bios]
entry = "f000:1234"
rom = "rom.bin"
base-memory-kb = 512
stealth-mbr = "sector.bin"

[[disk]]
drive = 0x80
image = "disks/hdd.img"
heads = 255
sectors-per-track = 1
ide-busy = true
model = "M"
serial = "S"
firmware = "F"
write-protected = true

[[disk]]
drive = 0x81
image = "disks/hdd2.img"

[[int13-hook]]
address = "9F00:0100"
steps = 7
trap = "int"
stealth-boot = "sector.bin"

[[int13-hook]]
address = "C000:0010"

[[memory]]
address = "C800:0000"
file = "umb.bin"

[clock]
start = "2000-02-29T23:59:58"
)");
  const auto& f = folder_.path();
  EXPECT_EQ(config.dos.version_major, 7);
  // The part after the dot counts in hundredths, as DOS reports it: "7.1" gives minor version 10,
  // and "3.11" below gives 11.
  EXPECT_EQ(config.dos.version_minor, 10);
  EXPECT_EQ(config.dos.environment, Environment::DesqviewCheck);
  EXPECT_EQ(config.dos.windows_major, 3);
  EXPECT_EQ(config.dos.windows_minor, 11);
  EXPECT_EQ(config.dos.recorded_int13, (FarAddress{0, 0}));
  EXPECT_EQ(config.dos.program, "d:\\TOOLS\\ZV.EXE");
  EXPECT_EQ(config.dos.current_directory, "C:\\TEMP");
  EXPECT_EQ(config.dos.psp_segment, 0x1A2B);
  ASSERT_EQ(config.drives.size(), 3u);
  // The table has a small `c`; drive letters come out as capitals whichever way they are written.
  EXPECT_EQ(config.drives[0].letter, 'C');
  EXPECT_EQ(config.drives[1].letter, 'D');
  EXPECT_EQ(config.drives[1].host_folder, f / "d");
  // A drive mapped to a host folder carries no BIOS drive; the next one, given as a table, has a
  // disk and a partition instead.
  EXPECT_FALSE(config.drives[1].disk);
  EXPECT_EQ(config.drives[2].disk, 0x80);
  EXPECT_EQ(config.drives[2].partition, 5);
  EXPECT_EQ(config.bios.entry, (FarAddress{0xF000, 0x1234}));
  EXPECT_EQ(config.bios.rom, f / "rom.bin");
  EXPECT_EQ(config.bios.base_memory_kb, 512);
  EXPECT_EQ(config.bios.stealth_mbr, f / "sector.bin");
  ASSERT_EQ(config.disks.size(), 2u);
  EXPECT_EQ(config.disks[0].heads, 255);
  EXPECT_EQ(config.disks[0].sectors_per_track, 1);
  EXPECT_TRUE(config.disks[0].ide_busy);
  EXPECT_TRUE(config.disks[0].write_protected);
  EXPECT_EQ(config.disks[0].model, "M");
  EXPECT_EQ(config.disks[0].serial, "S");
  EXPECT_EQ(config.disks[0].firmware, "F");
  EXPECT_EQ(config.disks[1].drive, 0x81);
  EXPECT_EQ(config.disks[1].ide, IdePosition::PrimarySlave);  // the second disk's own place
  // This entry gives only a drive and an image, so its 16 heads are the default and not taken over
  // from the entry before it, which has 255.
  EXPECT_EQ(config.disks[1].heads, 16);
  ASSERT_EQ(config.int13_hooks.size(), 2u);
  EXPECT_EQ(config.int13_hooks[0].steps, 7);
  EXPECT_EQ(config.int13_hooks[0].trap, HookTrap::Int);
  EXPECT_EQ(config.int13_hooks[0].stealth_mbr, std::nullopt);
  EXPECT_EQ(config.int13_hooks[0].stealth_boot, f / "sector.bin");
  EXPECT_EQ(config.int13_hooks[1].address, (FarAddress{0xC000, 0x0010}));
  // The second hook gives an address alone, so three steps and Follow are the defaults.
  EXPECT_EQ(config.int13_hooks[1].steps, 3);
  EXPECT_EQ(config.int13_hooks[1].trap, HookTrap::Follow);
  ASSERT_EQ(config.memory.size(), 1u);
  EXPECT_EQ(config.memory[0].address, (FarAddress{0xC800, 0}));
  EXPECT_EQ(config.memory[0].file, f / "umb.bin");
  EXPECT_EQ(config.clock.start, "2000-02-29T23:59:58");
}

TEST_F(LoadMachineTest, ShouldReadTheBootOrderAndTheSwitch) {
  // The letters stand for BIOS drives, C for 0x80 and A for 0x00, and the order of the letters is
  // kept. With no order given it is C, then A, and switching the boot off leaves that list as it
  // is.
  struct Case {
    const char* toml;
    bool enabled;
    std::vector<uint8_t> order;
  } cases[] = {
      {"", true, {0x80, 0x00}},
      {"[boot]\nenabled = false\n", false, {0x80, 0x00}},
      {"[boot]\norder = \"A, C\"\n", true, {0x00, 0x80}},
      {"[boot]\norder = \"C\"\n", true, {0x80}},
      {"[boot]\norder = \"A\"\n", true, {0x00}},
  };
  for (const Case& c : cases) {
    const MachineConfig config = Load(c.toml);
    EXPECT_EQ(config.boot.enabled, c.enabled) << c.toml;
    EXPECT_EQ(config.boot.order, c.order) << c.toml;
  }
  EXPECT_EQ(Load("[boot]\nbudget = 1234\n").boot.budget, 1234u);
}

TEST_F(LoadMachineTest, ShouldResolveImagesOutsideTheFolderToo) {
  TestFolder elsewhere;
  const auto image = elsewhere.WriteSized("big.img", 512);
  const MachineConfig config = Load("[[disk]]\nimage = \"" + image.string() + "\"\n");
  ASSERT_EQ(config.disks.size(), 1u);
  EXPECT_EQ(config.disks[0].image, image);
  // The path leaves the folder through ".." and comes back in by the folder's own name. The
  // expected path has no ".." left in it, so the loader has to normalise what it joins.
  folder_.Write("machine.toml", "[[disk]]\nimage = \"../" + folder_.path().filename().string() + "/disks/hdd2.img\"\n");
  EXPECT_EQ(LoadMachine(folder_.path()).disks[0].image, folder_ / "disks/hdd2.img");
}

// A diskette's geometry comes from the image size unless the file says.
TEST_F(LoadMachineTest, ShouldTakeADiskettesGeometryFromItsImage) {
  // The sizes are those of standard diskettes: 1228800 bytes are 2400 sectors, or 80 tracks * 2
  // heads * 15 sectors, and 1474560 bytes are 2880, or 80 * 2 * 18. A size that fits none, such as
  // 1000, gets 2 heads and 18 sectors, and so does a missing image. A key in the file overrides
  // its own value alone: `heads = 1` on a 368640-byte image still leaves 9 sectors per track.
  struct Case {
    std::size_t image_bytes;  // 0: no image
    std::string extra_keys;
    uint16_t heads, sectors_per_track;
  } cases[] = {
      {368640, "", 2, 9},    {737280, "", 2, 9},   {1228800, "", 2, 15},
      {1474560, "", 2, 18},  {2949120, "", 2, 36}, {1000, "", 2, 18},
      {0, "", 2, 18},        {368640, "sectors-per-track = 8\n", 2, 8},
      {368640, "heads = 1\n", 1, 9},
  };
  for (const Case& c : cases) {
    // Without this the image of the round before would still be there in the case that wants none.
    std::filesystem::remove(folder_ / "a.img");
    if (c.image_bytes != 0) folder_.WriteSized("a.img", c.image_bytes);
    // The first, empty [[disk]] takes the hard disk's defaults, drive 0x80 and disks/hdd.img. The
    // diskette is therefore entry 1 of `disks`, and the extra keys at the end of the text belong
    // to it.
    const MachineConfig config =
        Load("[[disk]]\n[[disk]]\ndrive = 0x00\nimage = \"a.img\"\n" + c.extra_keys);
    ASSERT_EQ(config.disks.size(), 2u);
    EXPECT_EQ(config.disks[1].heads, c.heads) << c.image_bytes << " " << c.extra_keys;
    EXPECT_EQ(config.disks[1].sectors_per_track, c.sectors_per_track) << c.image_bytes << " " << c.extra_keys;
    EXPECT_EQ(config.disks[1].ide, IdePosition::None);
  }
}

// Every refusal names the file and the key; `expected` is the part of the
// message after the file name, or its start.
TEST_F(LoadMachineTest, ShouldRefuseWhatTheMachineCouldNotRunOn) {
  // Memory limits are counted in segments. A PSP at 8001 puts the data segment at 9001, and its 64
  // KiB end at A001, one paragraph above the A000 where 640 KB end. With 32 KB, memory ends at
  // 0800, below the default PSP; with 100 KB it ends at 1900, so the PSP fits but the data segment
  // after it does not. umb.bin at FFFF:0000 would run from 0xFFFF0 to 0x100FF0, past the first
  // megabyte.
  struct Case {
    // The whole of machine.toml; whatever it leaves out takes a default that SetUp's files
    // satisfy, so the refusal comes from the setting shown. Some cases sit right at a limit: the
    // model has 41 characters where an ATA model field holds 40, heads = 256 and sectors-per-track
    // = 64 are one too many, and 1979-12-31T23:59:59 is the second before DOS dates begin.
    // 1999-02-29 is refused because 1999 is no leap year, whereas the 2000-02-29 of the first test
    // is accepted.
    const char* toml;
    const char* expected;
  } cases[] = {
      {"[dos\nversion = 1\n", "line 1"},
      {"[dos]\nversion = \"6.22\"\nversion = \"7.0\"\n", "line 3"},
      {"[bios]\nbase-memory-kb = \"640\"\n", "[bios] base-memory-kb: expected an integer, got a string"},
      {"[dos]\nversion = 6.22\n", "[dos] version: expected a string, got a floating-point number"},
      {"[[disk]]\nide-busy = 1\n", "[[disk]] #1 ide-busy: expected true or false"},
      {"dos = 1\n", "dos: expected a table"},
      {"[disk]\ndrive = 0x80\n", "disk: expected tables [[disk]]"},
      {"[dos]\nprogram = \"C:\\u0000X\"\n", "[dos] program: contains a NUL"},
      {"[dos]\nenvironment = \"dosbox\"\n", "[dos] environment: \"dosbox\" is not one of"},
      {"[[disk]]\nide = \"secondary-master\"\n", "[[disk]] #1 ide: \"secondary-master\""},
      {"[[int13-hook]]\ntrap = \"ignore\"\n", "[[int13-hook]] #1 trap"},
      {"[boot]\norder = \"C, D\"\n", "[boot] order: \"C, D\" is not one of"},
      {"[boot]\nenabled = 1\n", "[boot] enabled: expected true or false"},
      {"[boot]\nbudget = 0\n", "[boot] budget: 0 is out of range"},
      {"[boot]\nspeed = 1\n", "[boot]"},
      {"[bios]\nentry = \"F000-EC59\"\n", "[bios] entry: \"F000-EC59\" is not an address"},
      {"[dos]\nrecorded-int13 = \"F0000:0\"\n", "[dos] recorded-int13"},
      {"[[int13-hook]]\naddress = \"9F00:\"\n", "[[int13-hook]] #1 address"},
      {"[dos]\nversion = \"6\"\n", "[dos] version: \"6\" is not a version"},
      {"[dos]\nversion = \"6.100\"\n", "[dos] version"},
      {"[dos]\nwindows-version = \"4.x\"\n", "[dos] windows-version"},
      {"[bios]\nbase-memory-kb = 2000\n", "[bios] base-memory-kb: 2000 is out of range (1-640)"},
      {"[bios]\nbase-memory-kb = 0\n", "[bios] base-memory-kb: 0 is out of range"},
      {"[[disk]]\nheads = 256\n", "[[disk]] #1 heads: 256 is out of range (1-255)"},
      {"[[disk]]\nheads = 0\n", "[[disk]] #1 heads"},
      {"[[disk]]\nsectors-per-track = 64\n", "[[disk]] #1 sectors-per-track: 64 is out of range (1-63)"},
      {"[[int13-hook]]\nsteps = 0\n", "[[int13-hook]] #1 steps"},
      {"[[disk]]\nmodel = \"" "0123456789012345678901234567890123456789X" "\"\n", "[[disk]] #1 model"},
      {"[dos]\npsp-segment = \"A000\"\n", "[dos] psp-segment: \"A000\" is out of range"},
      {"[dos]\npsp-segment = \"0A0G\"\n", "[dos] psp-segment: \"0A0G\" is not a segment"},
      {"[bios]\nbase-memory-kb = 32\n", "[dos] psp-segment: lies above the end of base memory"},
      {"[dos]\npsp-segment = \"8001\"\n",
       "[dos] psp-segment: leaves no room for the program's 64 KiB data segment at 9001:0000 below the end of base "
       "memory ([bios] base-memory-kb = 640)"},
      {"[bios]\nbase-memory-kb = 100\n", "[dos] psp-segment: leaves no room"},
      {"[[disk]]\nimage = \"disks/none.img\"\n", "[[disk]] #1 image:"},
      {"[[disk]]\nimage = \"c\"\n", "[[disk]] #1 image:"},
      {"[[disk]]\ndrive = 0x10\n", "[[disk]] #1 drive: 0x10 is neither"},
      {"[bios]\nrom = \"short.bin\"\n", "[bios] rom:"},
      {"[bios]\nrom = \"missing.bin\"\n", "[bios] rom:"},
      {"[bios]\nstealth-mbr = \"rom.bin\"\n", "[bios] stealth-mbr:"},
      {"[[int13-hook]]\nstealth-mbr = \"short.bin\"\n", "[[int13-hook]] #1 stealth-mbr:"},
      {"[[int13-hook]]\n[[int13-hook]]\nstealth-boot = \"umb.bin\"\n", "[[int13-hook]] #2 stealth-boot:"},
      {"[[memory]]\naddress = \"C800:0000\"\nfile = \"missing.bin\"\n", "[[memory]] #1 file:"},
      {"[[memory]]\naddress = \"FFFF:0000\"\nfile = \"umb.bin\"\n", "[[memory]] #1 file:"},
      {"[[memory]]\nfile = \"umb.bin\"\n", "[[memory]] #1 address: missing"},
      {"[drives]\nCD = \"c\"\n", "[drives] CD: a drive is one letter"},
      {"[drives]\n1 = \"c\"\n", "[drives] 1:"},
      {"[drives]\nC = \"c\"\nD = \"e\"\n", "[drives] D:"},
      {"[drives]\nC = \"c\"\nD = \"plain-file\"\n", "[drives] D:"},
      {"[drives]\nC = \"c\"\nc = \"d\"\n", "[drives] c: drive C: is mapped twice"},
      {"[drives]\nC = { partition = 1 }\n", "[drives] C disk: needs the BIOS drive"},
      {"[drives]\nC = { disk = 0x80, partition = 99 }\n", "[drives] C partition:"},
      {"[drives]\nC = { disk = 0x80, part = 1 }\n", "[drives] C: unknown key \"part\""},
      {"[drives]\nC = { disk = 0x81 }\n", "[drives] C disk: 0x81 is not a [[disk]]"},
      {"[drives]\nC = { disk = 0x80 }\n[dos]\npsp-segment = \"0300\"\n", "[dos] psp-segment: lies in DOS's disk buffer"},
      {"[drives]\nD = \"d\"\n", "[dos] program: \"C:\\ZV\\ZV.EXE\" is not on a mapped drive"},
      {"[dos]\nprogram = 'E:\\ZV.EXE'\n", "[dos] program"},
      {"[dos]\nprogram = 'ZV.EXE'\n", "[dos] program: \"ZV.EXE\" is not a DOS path"},
      {"[dos]\ncurrent-directory = 'Q:\\'\n", "[dos] current-directory"},
      {"[[disk]]\n[[disk]]\nimage = \"disks/hdd2.img\"\n", "[[disk]] #2 drive: 0x80 is already disk #1"},
      {"[[disk]]\n[[disk]]\ndrive = 0x81\nimage = \"disks/hdd2.img\"\nide = \"primary-master\"\n",
       "[[disk]] #2 ide: primary-master is already disk #1"},
      {"[[disk]]\n[[disk]]\ndrive = 0x00\nide = \"primary-slave\"\n", "[[disk]] #2 ide: a diskette drive"},
      {"[clock]\nstart = \"1999-12-07 23:59:58\"\n", "[clock] start"},
      {"[clock]\nstart = \"1999-02-29T00:00:00\"\n", "[clock] start"},
      {"[clock]\nstart = \"1999-12-07T24:00:00\"\n", "[clock] start"},
      {"[clock]\nstart = \"1979-12-31T23:59:59\"\n", "[clock] start"},
      {"[bios]\nbas-memory-kb = 640\n", "[bios]: unknown key \"bas-memory-kb\""},
      {"[[disk]]\nsectors = 63\n", "[[disk]] #1: unknown key \"sectors\""},
      {"[[disk]]\nformat = \"qed\"\n", "[[disk]] #1 format: \"qed\" is not one of raw, vhd, qcow2, vmdk, vdi"},
      {"[[disk]]\nformat = 2\n", "[[disk]] #1 format: expected a string"},
      {"[[disk]]\nformat = \"qcow2\"\n", "[[disk]] #1 format: says qcow2, but "},
      {"[biso]\n", "unknown table [biso]"},
      {"version = \"6.22\"\n", "unknown key \"version\""},
  };
  const std::string file = (folder_ / "machine.toml").string();
  for (const Case& c : cases) {
    try {
      // If this returns, the text was accepted; the failure is noted and the loop goes on, so one
      // run shows every case that is wrong.
      Load(c.toml);
      ADD_FAILURE() << "taken:\n" << c.toml;
    } catch (const MachineError& e) {
      const std::string message = e.what();
      // rfind with position 0 can match only at the very start, which makes this a test for a
      // prefix. The rest of the message is free to change.
      EXPECT_EQ(message.rfind(file + ": " + c.expected, 0), 0u) << "toml:\n" << c.toml << "message: " << message;
    }
  }
}

// `format` pins what an image is: raw whatever its content looks like, a
// container only when its content agrees.
TEST_F(LoadMachineTest, ShouldPinTheFormatMachineTomlGives) {
  // The signature needs its explicit length because of the NULs in it; 8 + 504 bytes make one full
  // sector.
  const std::string qcow2 = std::string("QFI\xFB\0\0\0\x03", 8) + std::string(504, '\0');
  const std::string image = folder_.Write("disks/q.img", qcow2).string();
  folder_.Write("disks/x.img", "vhdxfile" + std::string(504, '\0'));
  struct Case {
    const char* disk;
    // Holds the format that was pinned, not the one detected: q.img without the key gives nullopt
    // although its content is qcow2. An empty diskette drive gives nullopt too, even with a format
    // named, as there is no image to compare it with.
    std::optional<ContainerFormat> format;
  } taken[] = {
      {"image = \"disks/q.img\"\n", std::nullopt},
      {"image = \"disks/q.img\"\nformat = \"raw\"\n", ContainerFormat::Raw},
      {"image = \"disks/q.img\"\nformat = \"qcow2\"\n", ContainerFormat::Qcow2},
      {"image = \"disks/x.img\"\nformat = \"raw\"\n", ContainerFormat::Raw},
      {"drive = 0x00\nimage = \"disks/none.img\"\nformat = \"vdi\"\n", std::nullopt},  // an empty drive
  };
  for (const Case& c : taken) {
    EXPECT_EQ(Load(std::string("[[disk]]\n") + c.disk).disks.at(0).format, c.format) << c.disk;
  }
  for (const char* pinned : {"vhd", "vmdk", "vdi"}) {
    try {
      Load("[[disk]]\nimage = \"disks/q.img\"\nformat = \"" + std::string(pinned) + "\"\n");
      ADD_FAILURE() << pinned << " taken";
    } catch (const MachineError& e) {
      // The whole message is compared here, since it has to tell the user three things: what the
      // file says, which image is meant and what that image really is.
      EXPECT_EQ(std::string(e.what()), (folder_ / "machine.toml").string() + ": [[disk]] #1 format: says " + pinned +
                                           ", but " + image + " is a qcow2 image by its content");
    }
  }
}

// The highest PSP that still leaves the program its data segment in base
// memory, for the full 640 KB and a smaller one.
TEST_F(LoadMachineTest, ShouldTakeThePspRightBelowTheEndOfBaseMemory) {
  // The PSP's segment plus 0x2000 may equal the end of base memory but not pass it. 640 KB end at
  // segment A000, so 8000 is the highest; 512 KB end at 8000, so 6000 is the highest and 6001 is
  // one paragraph too far.
  EXPECT_EQ(Load("[dos]\npsp-segment = \"8000\"\n").dos.psp_segment, 0x8000);
  EXPECT_EQ(Load("[dos]\npsp-segment = \"6000\"\n[bios]\nbase-memory-kb = 512\n").dos.psp_segment, 0x6000);
  EXPECT_THROW(Load("[dos]\npsp-segment = \"6001\"\n[bios]\nbase-memory-kb = 512\n"), MachineError);
}

// Found but not readable: not an empty drive or a missing disk, which would
// set off a false alarm, but a machine that cannot be used. Root reads
// every file, so the check runs in a child that gives its rights up.
TEST_F(LoadMachineTest, ShouldRefuseAnImageThatExistsButCannotBeRead) {
  // The first image belongs to the hard disk, the second to the diskette. Both must be refused
  // alike, although a diskette image that is merely absent is accepted.
  for (const char* image : {"disks/hdd.img", "a.img"}) {
    folder_.WriteSized("a.img", 1474560);
    // Writes the machine.toml that the child will load, and shows that the folder is accepted
    // while both images can still be read, so the later refusal comes from the permissions alone.
    Load("[[disk]]\n[[disk]]\ndrive = 0x00\nimage = \"a.img\"\n");
    // mkdtemp makes the folder for its owner only. Without this the child, once it runs as another
    // user, could not enter the folder and would fail for the wrong reason.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::all, std::filesystem::perm_options::add);
    std::filesystem::permissions(folder_ / image, std::filesystem::perms::none);
    // The statement runs in a child process, so the rights given up there are not lost to the
    // test. The group is changed before the user, because a process that is no longer root may not
    // change its group. Exit code 66 stands for a MachineError, 0 for a machine that loaded and 2
    // for rights that could not be given up; the message goes to stderr, where the pattern is
    // looked for.
    EXPECT_EXIT(
        {
          if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
          try {
            LoadMachine(folder_.path());
          } catch (const MachineError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(66);
          }
          _exit(0);
        },
        ::testing::ExitedWithCode(66), std::string(image) + " cannot be read: Permission denied")
        << image;
    // The next round loads the machine again before it takes any rights away, and that needs
    // hdd.img readable.
    std::filesystem::permissions(folder_ / image, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::others_read);
  }
}

// A link to a diskette image that is not there: a diskette the user meant,
// not an empty drive.
TEST_F(LoadMachineTest, ShouldRefuseADisketteLinkThatLeadsNowhere) {
  // A check for existence that follows links reports a dangling link as no file at all, the same
  // as an empty drive. The loader has to look at the link itself to tell the two apart.
  std::filesystem::create_symlink(folder_ / "gone.img", folder_ / "a.img");
  try {
    Load("[[disk]]\n[[disk]]\ndrive = 0x00\nimage = \"a.img\"\n");
    ADD_FAILURE() << "taken as an empty drive";
  } catch (const MachineError& e) {
    EXPECT_NE(std::string(e.what()).find("a.img is a link to " + (folder_ / "gone.img").string() +
                                         ", which does not exist"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(LoadMachineTest, ShouldRefuseAFolderThatIsNotThere) {
  // The folder itself is missing here, which must not be mistaken for a folder that merely has no
  // machine.toml.
  EXPECT_THROW(LoadMachine(folder_ / "nowhere"), MachineError);
}

// Without machine.toml a folder is judged by the defaults: the hard disk
// image must be there, the diskette may be absent.
TEST_F(LoadMachineTest, ShouldNeedTheDefaultHardDiskWithoutMachineToml) {
  // SetUp leaves neither a machine.toml nor a default diskette image, so this load succeeds on the
  // defaults and hdd.img alone.
  EXPECT_NO_THROW(LoadMachine(folder_.path()));
  std::filesystem::remove(folder_ / "disks/hdd.img");
  try {
    LoadMachine(folder_.path());
    ADD_FAILURE() << "taken without disks/hdd.img";
  } catch (const MachineError& e) {
    // The key appears without "#1": the disk comes from the defaults, so there is no entry in a
    // file to count.
    EXPECT_NE(std::string(e.what()).find("[[disk]] image: " + (folder_ / "disks/hdd.img").string()),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace zv::machine
