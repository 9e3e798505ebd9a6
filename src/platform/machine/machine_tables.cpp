// The single tables of machine.toml: [dos], [drives], [bios], [clock].
#include "platform/machine/machine_tables.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/machine/machine_error.h"
#include "platform/machine/machine_keys.h"

namespace zv::machine {
namespace {

constexpr uintmax_t RomBytes = 65536;
constexpr uintmax_t SectorFileBytes = 512;
constexpr uint16_t LowestPspSegment = 0x0060;  // above the vectors, BIOS data and DOS's own
// Where the 640 KiB of conventional memory end; ReadDos uses it as an exclusive upper limit.
constexpr uint16_t VideoSegment = 0xA000;

}  // namespace

TomlReader TableReader(const MachineToml& toml, std::string_view name) {
  const toml::node* node = toml.root.get(name);
  // An absent table still gets a reader, so the callers need no special case: their lookups find
  // nothing and the defaults stand.
  if (node == nullptr) return TomlReader(toml.file, "[" + std::string(name) + "]", nullptr);
  if (!node->is_table()) {
    throw MachineError(toml.file.string() + ": " + std::string(name) + ": expected a table [" +
                       std::string(name) + "], got " + std::string(TomlTypeName(node->type())));
  }
  // The pointer leads into toml.root, so that root must stay alive as long as the reader is in
  // use.
  return TomlReader(toml.file, "[" + std::string(name) + "]", node->as_table());
}

std::vector<TomlReader> ArrayTableReaders(const MachineToml& toml, std::string_view name) {
  const toml::node* node = toml.root.get(name);
  if (node == nullptr) return {};
  if (!node->is_array_of_tables()) {
    throw MachineError(toml.file.string() + ": " + std::string(name) + ": expected tables [[" +
                       std::string(name) + "]], got " + std::string(TomlTypeName(node->type())));
  }
  std::vector<TomlReader> readers;
  for (const toml::node& element : *node->as_array()) {
    // The number is taken before the new reader is added, so the first table is #1, matching how a
    // user counts them in the file.
    readers.emplace_back(toml.file, "[[" + std::string(name) + "]] #" + std::to_string(readers.size() + 1),
                         element.as_table());
  }
  return readers;
}

std::string DriveNumberText(unsigned drive) {
  char text[8];
  // The mask keeps the result to two digits, so the text is four characters and always fits: 0x180
  // would give "0x80".
  std::snprintf(text, sizeof text, "0x%02X", drive & 0xFF);
  return text;
}

DosSettings ReadDos(const MachineToml& toml) {
  const TomlReader r = TableReader(toml, "dos");
  r.RefuseUnknownKeys({"version", "environment", "windows-version", "recorded-int13", "program",
                       "current-directory", "psp-segment"});
  DosSettings dos;
  // The version DosSettings starts with is passed in as the fallback, so that default is kept in
  // the struct alone.
  const VersionNumber version = ReadVersion(r, "version", {dos.version_major, dos.version_minor});
  dos.version_major = version.major;
  dos.version_minor = version.minor;
  // Indexed by the position Choice returns below: the order here and in the list of names must
  // stay the same, and entry 0 is the default.
  constexpr Environment environments[] = {Environment::Dos, Environment::Windows, Environment::Os2,
                                          Environment::Desqview, Environment::DesqviewCheck};
  dos.environment =
      environments[r.Choice("environment", {"dos", "windows", "os2", "desqview", "desqview-check"}, 0)];
  const VersionNumber windows = ReadVersion(r, "windows-version", {dos.windows_major, dos.windows_minor});
  dos.windows_major = windows.major;
  dos.windows_minor = windows.minor;
  // The field is set only when the key is present, so "not recorded" stays distinct from any
  // address; the {} fallback is never used.
  if (r.Has("recorded-int13")) dos.recorded_int13 = ReadAddress(r, "recorded-int13", {});
  for (std::string_view key : {"program", "current-directory"}) {
    const auto path = r.Text(key);
    if (!path) continue;
    // Only the presence of a drive letter matters here. Whether that drive is mapped needs
    // [drives] too, so it is left to CheckAcrossTables.
    if (!DosPathDrive(*path)) r.Fail(key, Quoted(*path) + " is not a DOS path (X:\\...)");
    (key == "program" ? dos.program : dos.current_directory) = *path;
  }
  if (const auto psp = r.Text("psp-segment")) {
    const auto segment = ParseHexWord(*psp);
    if (!segment) r.Fail("psp-segment", Quoted(*psp) + " is not a segment (hexadecimal, e.g. \"0A00\")");
    // Both ends of the accepted range are 0060 and 9FFF: 0A00 passes, while 005F and A000 are
    // refused.
    if (*segment < LowestPspSegment || *segment >= VideoSegment) {
      r.Fail("psp-segment", Quoted(*psp) + " is out of range (0060-9FFF)");
    }
    dos.psp_segment = *segment;
  }
  return dos;
}

std::vector<DriveMapping> ReadDrives(const MachineToml& toml) {
  const TomlReader r = TableReader(toml, "drives");
  const toml::table* table = toml.root["drives"].as_table();
  // TableReader has already thrown if "drives" is something other than a table, so null means it
  // is absent. Only then does C: default to the folder "c"; a [drives] table that is present but
  // empty maps no drives at all.
  if (table == nullptr) return {DriveMapping{'C', toml.folder / "c"}};
  std::vector<DriveMapping> drives;
  for (const auto& [key, node] : *table) {
    const std::string_view name = key.str();
    const bool letter = name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (!letter) r.Fail(name, "a drive is one letter, A to Z");
    DriveMapping drive;
    // Clearing bit 0x20 makes an ASCII letter upper case: 'c' (0x63) becomes 'C' (0x43). The
    // letter check above must come first, as the mask would also alter other characters.
    drive.letter = static_cast<char>(name[0] & ~0x20);
    for (const DriveMapping& other : drives) {
      // TOML keys are case-sensitive, so "c" and "C" can both be in the table; they collide only
      // after the change to upper case.
      if (other.letter == drive.letter) r.Fail(name, "drive " + std::string(1, drive.letter) + ": is mapped twice");
    }
    // An inline table or subtable maps the letter to a partition of a disk image; anything else is
    // read as text naming a host folder. The partition is 1 when not given, and disk must be
    // given.
    if (const toml::table* partition = node.as_table()) {
      const TomlReader d(toml.file, std::string("[drives] ") + drive.letter, partition);
      d.RefuseUnknownKeys({"disk", "partition"});
      if (!d.Has("disk")) d.Fail("disk", "needs the BIOS drive of a [[disk]], e.g. 0x80");
      drive.disk = static_cast<uint8_t>(d.IntegerInRange("disk", 0, 0xFF, 0x80));
      drive.partition = static_cast<int>(d.IntegerInRange("partition", 0, 68, 1));
      drives.push_back(drive);
      continue;
    }
    const auto folder = r.Text(name);
    if (folder->empty()) r.Fail(name, "needs a host folder");
    // Relative folders start from the machine folder, not from the directory the process runs in.
    drive.host_folder = ResolvePath(toml.folder, *folder);
    std::error_code error;
    const auto status = std::filesystem::status(drive.host_folder, error);
    if (!std::filesystem::exists(status)) r.Fail(name, drive.host_folder.string() + " does not exist");
    if (!std::filesystem::is_directory(status)) r.Fail(name, drive.host_folder.string() + " is not a folder");
    drives.push_back(drive);
  }
  // The table's own order is by key text, where "D" comes before "c". Sorting by the final letter
  // gives C, D whichever case the user wrote.
  std::sort(drives.begin(), drives.end(),
            [](const DriveMapping& a, const DriveMapping& b) { return a.letter < b.letter; });
  return drives;
}

BiosSettings ReadBios(const MachineToml& toml) {
  const TomlReader r = TableReader(toml, "bios");
  r.RefuseUnknownKeys({"entry", "rom", "base-memory-kb", "stealth-mbr"});
  BiosSettings bios;
  bios.entry = ReadAddress(r, "entry", bios.entry);
  // The ROM image is optional; a named one must be exactly 65536 bytes, as RequireFile refuses
  // shorter and longer files alike.
  bios.rom = ReadSizedFile(r, "rom", toml.folder, RomBytes);
  bios.base_memory_kb = static_cast<uint16_t>(r.IntegerInRange("base-memory-kb", 1, 640, bios.base_memory_kb));
  bios.stealth_mbr = ReadSizedFile(r, "stealth-mbr", toml.folder, SectorFileBytes);
  return bios;
}

BootSettings ReadBoot(const MachineToml& toml) {
  const TomlReader r = TableReader(toml, "boot");
  r.RefuseUnknownKeys({"enabled", "order", "budget"});
  BootSettings boot;
  if (const auto enabled = r.Flag("enabled")) boot.enabled = *enabled;
  constexpr uint8_t HardDiskFirst[] = {0x80, 0x00};
  constexpr uint8_t DisketteFirst[] = {0x00, 0x80};
  // The position picks the case below, so the list and the switch must change together. BIOS
  // numbers the first hard disk 0x80 and the first diskette drive 0x00, so "A, C" becomes 0x00,
  // 0x80. Without the key, position 0 puts the hard disk first.
  const size_t order = r.Choice("order", {"C, A", "A, C", "C", "A"}, 0);
  switch (order) {
    case 0: boot.order.assign(std::begin(HardDiskFirst), std::end(HardDiskFirst)); break;
    case 1: boot.order.assign(std::begin(DisketteFirst), std::end(DisketteFirst)); break;
    case 2: boot.order = {0x80}; break;
    default: boot.order = {0x00}; break;
  }
  boot.budget = static_cast<uint64_t>(r.IntegerInRange("budget", 1, 1'000'000'000, static_cast<int64_t>(boot.budget)));
  return boot;
}

ClockSettings ReadClock(const MachineToml& toml) {
  const TomlReader r = TableReader(toml, "clock");
  r.RefuseUnknownKeys({"start"});
  ClockSettings clock;
  if (const auto start = r.Text("start")) {
    // Empty text is accepted and stored as it is; other text must pass IsClockStart.
    if (!start->empty() && !IsClockStart(*start)) {
      r.Fail("start", Quoted(*start) + " is not a date and time YYYY-MM-DDTHH:MM:SS from 1980 to 2099");
    }
    clock.start = *start;
  }
  return clock;
}

}  // namespace zv::machine
