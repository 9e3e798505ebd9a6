/*
 * Makes disposable machine folders, runs the launcher on them with a key script, and turns what a
 * run leaves behind into values that tests can compare. RunScenario is the centre: it writes the
 * script to a scratch folder, starts the launcher, then reads back the numbered and final screen
 * dumps and the log lines added since the start. State passes between runs only through the files
 * in the machine folder, so a scenario changes the disk image, machine.toml or the tables between
 * two runs. The other helpers decode the program's own formats (CP866 log, scrambled images, file
 * fingerprints) or make those changes.
 */
#include "e2e/scenario_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/charset/cp866.h"
#include "platform/charset/utf8.h"

namespace zv::scenario {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t AttrArchive = 0x20;
constexpr size_t FingerprintBytes = 2049;

// A file that cannot be opened reads as empty text, not as an error. Binary mode keeps carriage
// returns and, through ReadBytes, disk image bytes as they are.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// The newline that ends the last line adds no empty line after it, but blank lines between others
// are kept. A carriage return stays on its line, so readers of DOS text drop it themselves.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Stops at the first sequence that does not decode and keeps the characters before it.
std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> characters;
  size_t pos = 0;
  while (pos < text.size()) {
    const auto c = charset::NextUtf8(text, pos);
    if (!c) break;
    characters.push_back(*c);
  }
  return characters;
}

std::string Cp866ToUtf8(std::string_view bytes) {
  std::string text;
  // The cast matters where char is signed: a Cyrillic byte such as 0x80 would otherwise index the
  // table with a negative number.
  for (const char byte : bytes) charset::AppendUtf8(text, charset::Cp866Glyphs[static_cast<uint8_t>(byte)]);
  return text;
}

// The launcher tests' way of running the binary: headless, and with
// XDG_DATA_HOME in the scratch folder, so that no run can reach the user's
// own default machine.
launcher_test::RunOutcome RunLauncher(const std::vector<std::string>& args, const fs::path& scratch) {
  return launcher_test::RunZelvanic(args, scratch / "data");
}

ScreenDump ReadDump(const fs::path& folder, const std::string& stem) {
  ScreenDump dump;
  dump.rows = SplitLines(ReadText(folder / (stem + ".txt")));
  dump.attributes = SplitLines(ReadText(folder / (stem + ".attr")));
  return dump;
}

// Counts up from 0001 and stops at the first missing number, so dumps after a gap are not read.
std::vector<ScreenDump> ReadNumberedDumps(const fs::path& folder) {
  std::vector<ScreenDump> dumps;
  for (int n = 1;; ++n) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "%04d", n);
    if (!fs::exists(folder / (std::string(stem) + ".txt"))) break;
    dumps.push_back(ReadDump(folder, stem));
  }
  return dumps;
}

// The operands widen to int, so the bit shifted out survives until the cast: 0x81 gives 0x03 to
// the left and 0xC0 to the right.
uint8_t RotateLeft(uint8_t b) { return static_cast<uint8_t>(b << 1 | b >> 7); }
uint8_t RotateRight(uint8_t b) { return static_cast<uint8_t>(b >> 1 | b << 7); }

}  // namespace

// folder_ is built from scratch_, which therefore has to stay declared before it in the class.
ScenarioMachine::ScenarioMachine() : folder_(scratch_.path() / "machine") {
  const launcher_test::RunOutcome made = RunLauncher({"--new-machine", folder_.string()}, scratch_.path());
  if (made.exit_code != 0) throw std::runtime_error("--new-machine failed: " + made.err);
}

// The text lands at the end of the file, where TOML counts a bare key as part of the last table.
// Start it with a table header, and set existing keys through SetTomlLine.
void ScenarioMachine::AppendToml(std::string_view text) const {
  const fs::path toml = folder_ / "machine.toml";
  WriteText(toml, ReadText(toml) + "\n" + std::string(text) + "\n");
}

void ScenarioMachine::SetTomlLine(std::string_view key, std::string_view line) const {
  const fs::path toml = folder_ / "machine.toml";
  std::string result;
  bool replaced = false;
  for (const std::string& current : SplitLines(ReadText(toml))) {
    // A key that a new machine leaves commented out is set by uncommenting it.
    const bool hit = !replaced && (current.rfind(key, 0) == 0 || current.rfind("# " + std::string(key), 0) == 0);
    result += (hit ? std::string(line) : current) + "\n";
    replaced = replaced || hit;
  }
  // Thrown before anything is written, so a misspelt key fails the test and leaves machine.toml as
  // it was.
  if (!replaced) throw std::runtime_error("machine.toml has no line starting with " + std::string(key));
  WriteText(toml, result);
}

// Past the end of a shortened image the result is short or empty: with 100 bytes left, sector 0
// gives 100 bytes and sector 1 none.
Bytes ScenarioMachine::HddSector(uint32_t lba) const {
  return Slice(ReadBytes(folder_ / "disks" / "hdd.img"), size_t{lba} * 512, 512);
}

void ScenarioMachine::WriteHdd(uint64_t offset, const Bytes& bytes) const {
  // Opening for both reading and writing keeps the rest of the image; output mode alone would
  // empty it first. It also creates no file, so a missing image ends in the exception below.
  std::fstream image(folder_ / "disks" / "hdd.img", std::ios::binary | std::ios::in | std::ios::out);
  image.seekp(static_cast<std::streamoff>(offset));
  image.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!image) throw std::runtime_error("cannot write the hard disk image");
}

std::string ScreenDump::Row(int row) const {
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row - 1)] : std::string();
}

std::string ScreenDump::At(int row, int column, size_t length) const {
  // Columns count characters while the row is UTF-8, where a Cyrillic letter or a frame character
  // takes several bytes, so the row is decoded before it is indexed.
  const std::vector<char32_t> characters = Decode(Row(row));
  std::string text;
  for (size_t i = static_cast<size_t>(column - 1); i < characters.size() && length > 0; ++i, --length) {
    charset::AppendUtf8(text, characters[i]);
  }
  return text;
}

// Each cell takes two hexadecimal digits, so column 3 is read from digits 4 and 5. A cell outside
// the dump gives 0, which looks the same as a real attribute of 0.
uint8_t ScreenDump::Attr(int row, int column) const {
  if (row < 1 || row > static_cast<int>(attributes.size())) return 0;
  const std::string& digits = attributes[static_cast<size_t>(row - 1)];
  const size_t at = static_cast<size_t>(column - 1) * 2;
  if (at + 2 > digits.size()) return 0;
  return static_cast<uint8_t>(std::stoul(digits.substr(at, 2), nullptr, 16));
}

// Searches row by row, so text that wraps onto the next row is not found.
bool ScreenDump::Shows(std::string_view text) const {
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// Looks at the numbered dumps only; the final screen has to be asked separately through `final`.
bool ScenarioRun::AnyDumpShows(std::string_view text) const {
  return std::any_of(dumps.begin(), dumps.end(), [&](const ScreenDump& dump) { return dump.Shows(text); });
}

std::vector<std::string> ScenarioRun::LogTexts() const {
  std::vector<std::string> texts;
  for (const LogLine& line : log) texts.push_back(line.text);
  return texts;
}

ScenarioRun RunScenario(const ScenarioMachine& machine, std::string_view keys, const std::vector<std::string>& words,
                        const std::vector<std::string>& options) {
  // Lives until the function returns, so the dumps must be read into `run` before then.
  const ScratchFolder scratch;
  const fs::path script = scratch.path() / "keys.txt";
  const fs::path screens = scratch.path() / "screens";
  WriteText(script, keys);
  std::vector<std::string> args = {"--machine", machine.folder().string(), "--keys", script.string(),
                                   "--screens", screens.string()};
  args.insert(args.end(), options.begin(), options.end());
  // Separates the launcher's options from the program's words, and is left out when there are
  // none.
  if (!words.empty()) args.push_back("--");
  args.insert(args.end(), words.begin(), words.end());

  // The log outlives a run, so its length is taken before the start and only the lines beyond it
  // count as this run's. With no log yet the length is 0 and every line is new.
  const size_t logged_before = ReadLog(machine.Home("VI98.LOG")).size();
  const launcher_test::RunOutcome exited = RunLauncher(args, scratch.path());
  ScenarioRun run;
  run.exit_code = exited.exit_code;
  run.out = exited.out;
  run.err = exited.err;
  run.dumps = ReadNumberedDumps(screens);
  run.final = ReadDump(screens, "final");
  std::vector<LogLine> log = ReadLog(machine.Home("VI98.LOG"));
  if (log.size() > logged_before) run.log.assign(log.begin() + static_cast<std::ptrdiff_t>(logged_before), log.end());
  return run;
}

int FirstRun(const ScenarioMachine& machine) { return RunScenario(machine, "Enter", {"A"}).exit_code; }

std::vector<LogLine> ReadLog(const fs::path& file) {
  std::vector<LogLine> lines;
  std::error_code error;
  // The error code overload keeps a missing log from throwing.
  if (!fs::is_regular_file(file, error)) return lines;
  for (std::string line : SplitLines(ReadText(file))) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    LogLine parsed;
    // "dd/mm/yyyy hh:mm:ss text"
    if (line.size() >= 20 && line[10] == ' ' && line[19] == ' ') {
      // The date fills positions 0 to 9, the time 11 to 18, and the text starts at 20. Only the
      // two blanks are tested, not the digits.
      parsed.date = line.substr(0, 10);
      parsed.time = line.substr(11, 8);
      parsed.text = Cp866ToUtf8(std::string_view(line).substr(20));
    } else {
      parsed.text = Cp866ToUtf8(line);
    }
    lines.push_back(parsed);
  }
  return lines;
}

uint8_t DosAttributes(const fs::path& host_file) {
  const std::string name = host_file.filename().string();
  for (const std::string& line : SplitLines(ReadText(host_file.parent_path() / ".zvattr"))) {
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    // The name ends at the first blank and must match exactly, case included; the first matching
    // line decides.
    if (blank == std::string::npos || line.substr(0, blank) != name) continue;
    return static_cast<uint8_t>(std::stoul(line.substr(blank + 1), nullptr, 16));
  }
  return fs::is_directory(host_file) ? 0 : AttrArchive;
}

Bytes ReadBytes(const fs::path& file) {
  const std::string text = ReadText(file);
  return Bytes(text.begin(), text.end());
}

void WriteBytes(const fs::path& file, const Bytes& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Clips at the end of the data: 10 bytes, offset 8, count 512 gives 2 bytes.
Bytes Slice(const Bytes& bytes, size_t offset, size_t count) {
  if (offset >= bytes.size()) return {};
  const size_t end = std::min(bytes.size(), offset + count);
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// Low byte first, as on the PC: 0x55 0xAA reads as 0xAA55. A word that does not fit whole reads as
// 0.
uint16_t Word(const Bytes& bytes, size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::optional<uint8_t> ScrambleMaskOf(const Bytes& clear, const Bytes& scrambled) {
  if (clear.empty() || clear.size() != scrambled.size()) return std::nullopt;
  // The first byte alone settles the mask, by undoing complement and rotation. For clear 0x33 and
  // scrambled 0x4B: the complement is 0xB4, rotated left 0x69, and 0x69 xor 0x33 gives 0x5A. The
  // loop then checks that the same mask explains every byte.
  const uint8_t mask = static_cast<uint8_t>(clear[0] ^ RotateLeft(static_cast<uint8_t>(~scrambled[0])));
  for (size_t i = 0; i < clear.size(); ++i) {
    if (scrambled[i] != static_cast<uint8_t>(~RotateRight(static_cast<uint8_t>(clear[i] ^ mask)))) return std::nullopt;
  }
  return mask;
}

// Undoes the steps in reverse order: complement, rotate left, then exclusive-or.
Bytes Unscramble(const Bytes& scrambled, uint8_t mask) {
  Bytes clear;
  for (const uint8_t b : scrambled) clear.push_back(static_cast<uint8_t>(RotateLeft(static_cast<uint8_t>(~b)) ^ mask));
  return clear;
}

uint16_t FileFingerprint(const Bytes& contents) {
  uint16_t crc = 0;
  for (size_t i = 0; i < contents.size() && i < FingerprintBytes; ++i) {
    crc ^= contents[i];
    // The shift binds tighter than the exclusive-or, so the register moves first and 0xA001 is
    // applied to the result. A single byte 0x01 ends as 0xC0C1; empty contents give 0.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>(crc >> 1 ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string HostPath(const std::string& dos_path) {
  // Drops the drive, colon and first backslash without looking at them, so the path must be
  // absolute.
  std::string relative = dos_path.substr(3);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return relative;
}

std::vector<std::string> FilesTheMasksName(const ScenarioMachine& machine) {
  std::vector<std::string> paths;
  const Bytes masks = ReadBytes(machine.Home("FILES.DAT"));
  for (std::string mask : SplitLines(std::string(masks.begin(), masks.end()))) {
    if (!mask.empty() && mask.back() == '\r') mask.pop_back();
    const size_t star = mask.rfind("\\*.");
    if (star == std::string::npos) continue;
    // For "C:\DOS\*.COM" the match is at 6: the folder becomes "C:\DOS\" with its backslash, and
    // the extension ".COM" with its dot.
    const std::string folder = mask.substr(0, star + 1);
    const std::string extension = mask.substr(star + 2);
    for (const auto& entry : fs::directory_iterator(machine.OnC(HostPath(folder)))) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.size() > extension.size() &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        paths.push_back(folder + name);
      }
    }
  }
  // Directory order is unspecified, so sorting makes the list comparable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool LogsInOrder(const std::vector<std::string>& log, const std::vector<std::string>& starts) {
  auto line = log.begin();
  for (const std::string& start : starts) {
    line = std::find_if(line, log.end(), [&](const std::string& text) { return text.rfind(start, 0) == 0; });
    if (line == log.end()) return false;
    // Each expected start uses up its line, so the same start listed twice needs two log lines.
    ++line;
  }
  return true;
}

bool LogsAny(const std::vector<std::string>& log, const std::string& start) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& text) { return text.rfind(start, 0) == 0; });
}

std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t count) {
  if (lines.size() < count) return lines;
  return std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(count), lines.end());
}

// The sector arrives by value, so the caller's copy stays unchanged. Nothing grows here: offset
// plus length must fit inside the sector.
Bytes With(Bytes sector, size_t offset, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), sector.begin() + static_cast<std::ptrdiff_t>(offset));
  return sector;
}

void ChangeMbr(const ScenarioMachine& machine) {
  Bytes mbr = machine.HddSector(0);
  // Flipping all bits changes the byte whatever it held; a second call puts it back.
  mbr[300] ^= 0xFF;
  machine.WriteHdd(0, mbr);
}

std::string SectorFile(const ScenarioMachine& machine, const std::string& name, const Bytes& sector) {
  WriteBytes(machine.folder() / name, sector);
  return name;
}

void AddHook(const ScenarioMachine& machine, const std::string& keys) {
  // The given keys follow the header directly and so belong to this hook's table.
  machine.AppendToml("[[int13-hook]]\naddress = \"9F00:0100\"\nsteps = 3\n" + keys);
}

// Listing any disk replaces both default ones, and a new machine lists
// both already: the second hard disk just goes after them.
void AddSecondHardDisk(const ScenarioMachine& machine) {
  // Copies the first disk as it stands now, so later changes to it do not reach the second. The
  // copy throws if hdd2.img already exists, which allows one call per machine.
  fs::copy_file(machine.folder() / "disks" / "hdd.img", machine.folder() / "disks" / "hdd2.img");
  machine.AppendToml("[[disk]]\ndrive = 0x81\nimage = \"disks/hdd2.img\"\nide = \"primary-slave\"");
}

void GrowSampleProgram(const ScenarioMachine& machine) {
  Bytes program = ReadBytes(machine.OnC("DOS/BEEP.COM"));
  // The length changes in any case, but FileFingerprint sees the new byte only if the program was
  // shorter than 2049 bytes.
  program.push_back(0x90);
  WriteBytes(machine.OnC("DOS/BEEP.COM"), program);
}

void Truncate(const fs::path& file, uintmax_t size) { fs::resize_file(file, size); }

}  // namespace zv::scenario
