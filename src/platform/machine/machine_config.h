// A machine folder's description, as machine.toml gives it (every key
// optional, defaults as a new machine gets them). Paths are already resolved
// against the machine folder; everything else is kept as the user wrote it,
// parsed into the types the devices use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/machine/container_format.h"

namespace zv::machine {

enum class Environment { Dos, Windows, Os2, Desqview, DesqviewCheck };
enum class IdePosition { PrimaryMaster, PrimarySlave, None };
enum class HookTrap { Follow, Clear, Int };

// Where the program lies in memory: its PSP at psp-segment, its code right
// after it, and its own 64 KiB data segment this many paragraphs above the
// PSP. All of it must lie in base memory.
inline constexpr uint16_t ProgramDataParagraphsAfterPsp = 0x1000;
inline constexpr uint32_t ProgramDataBytes = 0x10000;

// DOS's disk buffer, through which its drives on disk partitions read and
// write by int 13h: 16 sectors at 0140:0000 and an LBA request's packet
// after them. The program's PSP must lie above it when such a drive exists.
inline constexpr uint16_t DosDiskBufferSegment = 0x0140;
inline constexpr uint16_t DosDiskBufferSectors = 16;
inline constexpr uint32_t DosDiskBufferEnd = DosDiskBufferSegment * 16 + DosDiskBufferSectors * 512 + 16;

struct DosSettings {
  uint8_t version_major = 6;
  uint8_t version_minor = 22;
  Environment environment = Environment::Dos;
  uint8_t windows_major = 4;  // int 2Fh AX=160Ah answer when environment = windows
  uint8_t windows_minor = 10;
  // The int 2Fh AX=1300h answer; unset, the handler DOS finds on the
  // vector when it starts, after the boot.
  std::optional<FarAddress> recorded_int13;
  std::string program = "C:\\ZV\\ZV.EXE";      // DOS path of the program file
  std::string current_directory = "C:\\";
  uint16_t psp_segment = 0x0A00;

  friend bool operator==(const DosSettings&, const DosSettings&) = default;
};

struct DriveMapping {
  DriveMapping() = default;
  DriveMapping(char drive_letter, std::filesystem::path folder)
      : letter(drive_letter), host_folder(std::move(folder)) {}

  char letter = 'C';                 // upper case; drives are sorted by letter
  std::filesystem::path host_folder;  // absolute, an existing folder; empty for a partition
  // Set: the drive is a FAT file system on this [[disk]] instead, read
  // through int 13h. Partition 1-4 are the MBR's slots, 5 on the logical
  // drives; 0 is the whole disk (a diskette).
  std::optional<uint8_t> disk;
  int partition = 1;

  friend bool operator==(const DriveMapping&, const DriveMapping&) = default;
};

struct BiosSettings {
  FarAddress entry{0xF000, 0xEC59};
  std::optional<std::filesystem::path> rom;  // 65536 bytes; empty = built-in pattern
  uint16_t base_memory_kb = 640;
  std::optional<std::filesystem::path> stealth_mbr;  // 512-byte sector the ROM itself returns for the MBR

  friend bool operator==(const BiosSettings&, const BiosSettings&) = default;
};

struct DiskSettings {
  uint8_t drive = 0x80;
  std::filesystem::path image;  // may be missing for a diskette drive (below 0x80): empty
  // A diskette's follow from its image size unless machine.toml gives them.
  uint16_t heads = 16;
  uint16_t sectors_per_track = 63;
  IdePosition ide = IdePosition::PrimaryMaster;  // 0x81 primary slave; diskettes none
  bool ide_busy = false;
  std::string model = "VIRTUAL HARD DISK";
  std::string serial = "ZV0000000001";
  std::string firmware = "1.0";
  bool write_protected = false;
  // The image's format as machine.toml pins it (Raw, or the container its
  // content was found to be); unset, it is told by the content at each open.
  std::optional<ContainerFormat> format;

  friend bool operator==(const DiskSettings&, const DiskSettings&) = default;
};

struct Int13Hook {
  FarAddress address{0x9F00, 0x0100};
  uint16_t steps = 3;
  HookTrap trap = HookTrap::Follow;
  std::optional<std::filesystem::path> stealth_mbr;
  std::optional<std::filesystem::path> stealth_boot;

  friend bool operator==(const Int13Hook&, const Int13Hook&) = default;
};

struct MemoryBlock {
  FarAddress address;
  std::filesystem::path file;

  friend bool operator==(const MemoryBlock&, const MemoryBlock&) = default;
};

struct ClockSettings {
  // Empty: host time at start. Otherwise the virtual clock starts here.
  std::string start;

  friend bool operator==(const ClockSettings&, const ClockSettings&) = default;
};

// What the machine does before DOS starts: a BIOS's boot from the first
// drive of `order` that holds a boot sector.
struct BootSettings {
  bool enabled = true;
  std::vector<uint8_t> order = {0x80, 0x00};  // BIOS drive numbers, tried in turn
  uint64_t budget = 2'000'000;                 // instructions before the stage gives up

  friend bool operator==(const BootSettings&, const BootSettings&) = default;
};

struct MachineConfig {
  std::filesystem::path folder;  // the machine folder itself, absolute
  DosSettings dos;
  std::vector<DriveMapping> drives;  // default: C -> <folder>/c
  BiosSettings bios;
  std::vector<DiskSettings> disks;   // default: 0x80 disks/hdd.img, 0x00 disks/floppy.img
  std::vector<Int13Hook> int13_hooks;  // outermost first
  std::vector<MemoryBlock> memory;
  ClockSettings clock;
  BootSettings boot;

  friend bool operator==(const MachineConfig&, const MachineConfig&) = default;
};

}  // namespace zv::machine
