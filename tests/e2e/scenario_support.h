// Whole runs of the built launcher on machine folders that a scenario makes
// and then changes: the machine, a run with its key script, and what a run
// leaves behind (exit code, screen dumps, the log's new lines, the files of
// C:\ZV\ with their DOS attributes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher_fixture.h"

namespace zv::scenario {

using Bytes = std::vector<uint8_t>;

// A folder of its own under the temporary directory, removed with the
// object: the launcher tests' own, so that both run the binary one way.
using ScratchFolder = launcher_test::ScratchFolder;

// A machine made by `zelvanic --new-machine` in a scratch folder.
class ScenarioMachine {
 public:
  ScenarioMachine();

  const std::filesystem::path& folder() const { return folder_; }
  // A host path under drive C:'s folder ("DOS/BEEP.COM").
  std::filesystem::path OnC(const std::string& relative) const { return folder_ / "c" / relative; }
  // A host path in the program's folder, C:\ZV\.
  std::filesystem::path Home(const std::string& name) const { return OnC("ZV/" + name); }

  void AppendToml(std::string_view text) const;
  // Replaces the first line that starts with `key` ("environment =").
  void SetTomlLine(std::string_view key, std::string_view line) const;

  // The first hard disk, addressed by byte offset or by sector (LBA).
  Bytes HddSector(uint32_t lba) const;
  void WriteHdd(uint64_t offset, const Bytes& bytes) const;

 private:
  ScratchFolder scratch_;
  std::filesystem::path folder_;
};

// One screen dump: 25 rows of text and of attributes.
struct ScreenDump {
  std::vector<std::string> rows;        // UTF-8, 80 characters each
  std::vector<std::string> attributes;  // 160 hexadecimal digits each

  // Rows and columns count from 1, as on the screen.
  std::string Row(int row) const;
  std::string At(int row, int column, size_t length) const;
  uint8_t Attr(int row, int column) const;
  bool Shows(std::string_view text) const;
};

// One line of the log: its date and time, and its text in UTF-8. The empty
// line that opens a new log and the one after each closing line have all
// three empty.
struct LogLine {
  std::string date;
  std::string time;
  std::string text;
};

struct ScenarioRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  std::vector<ScreenDump> dumps;  // 0001, 0002, ...: one each time the program waited
  ScreenDump final;
  std::vector<LogLine> log;  // the lines this run added to C:\ZV\VI98.LOG

  bool AnyDumpShows(std::string_view text) const;
  std::vector<std::string> LogTexts() const;
};

// Runs the launcher headless on `machine` with `keys` as its key script and
// `words` as the program's command line; `options` go to the launcher too.
ScenarioRun RunScenario(const ScenarioMachine& machine, std::string_view keys, const std::vector<std::string>& words,
                        const std::vector<std::string>& options = {});

// The automatic first run of a new machine: the file table is absent and its
// creation is answered Yes. Gives the exit code.
int FirstRun(const ScenarioMachine& machine);

// Every line of a log file; nothing when it is missing or not a file.
std::vector<LogLine> ReadLog(const std::filesystem::path& file);

// The DOS attributes of a host file, as the virtual DOS keeps them in the
// ".zvattr" beside it (a file without a line there has the archive bit
// alone, a folder none).
uint8_t DosAttributes(const std::filesystem::path& host_file);

Bytes ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const Bytes& bytes);
Bytes TextBytes(std::string_view text);
Bytes Slice(const Bytes& bytes, size_t offset, size_t count);
uint16_t Word(const Bytes& bytes, size_t offset);

// The stored images are scrambled byte by byte: exclusive-or with a constant
// of the program's, rotate right by one, complement. The constant is the
// program's own choice; this finds the one that turns `clear` into
// `scrambled`, if any constant does.
std::optional<uint8_t> ScrambleMaskOf(const Bytes& clear, const Bytes& scrambled);
Bytes Unscramble(const Bytes& scrambled, uint8_t mask);

// The fingerprint of a protected file: CRC-16/ARC over its first 2049 bytes.
uint16_t FileFingerprint(const Bytes& contents);

std::string Hex4(uint16_t value);

// "C:\DOS\BEEP.COM" as a path under the machine's c/ ("DOS/BEEP.COM").
std::string HostPath(const std::string& dos_path);
// The DOS paths of the files that FILES.DAT's "C:\FOLDER\*.EXT" masks name.
std::vector<std::string> FilesTheMasksName(const ScenarioMachine& machine);

// Log texts: lines beginning with each of `starts` in this order, others
// between; any line beginning with `start`; the last `count` lines.
bool LogsInOrder(const std::vector<std::string>& log, const std::vector<std::string>& starts);
bool LogsAny(const std::vector<std::string>& log, const std::string& start);
std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t count);

// What scenarios do to a machine.

// Two signatures of the program's virus base: a resident MBR protector and
// a boot virus.
inline const Bytes VirusHaltSignature = {0x26, 0x81, 0x3E, 0xEC, 0x03, 0x56, 0x48, 0x74, 0x07, 0xFF, 0x4F};
inline constexpr size_t VirusHaltOffset = 22;
inline const Bytes StonedSignature = {0x33, 0xC0, 0x8E, 0xD8, 0xFA, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB};
inline constexpr size_t StonedOffset = 161;

Bytes With(Bytes sector, size_t offset, const Bytes& bytes);
// One byte of the MBR's loader code, well before the partition table.
void ChangeMbr(const ScenarioMachine& machine);
// A 512-byte file in the machine folder, for the keys that name a sector;
// gives the name to write in machine.toml.
std::string SectorFile(const ScenarioMachine& machine, const std::string& name, const Bytes& sector);
// A resident program on the int 13h vector, with more of its keys.
void AddHook(const ScenarioMachine& machine, const std::string& keys);
void AddSecondHardDisk(const ScenarioMachine& machine);
// One of the protected sample programs gets a byte longer.
void GrowSampleProgram(const ScenarioMachine& machine);
void Truncate(const std::filesystem::path& file, uintmax_t size);

}  // namespace zv::scenario
