#include "files/file_table.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "files/file_crc.h"
#include "run/data_file.h"
#include "run/exit_routines.h"
#include "run/scrambler.h"

namespace zv::files {
namespace {

constexpr uint8_t DosInterrupt = 0x21;
constexpr uint8_t GetCurrentDrive = 0x19;
constexpr uint8_t GetCurrentDirectory = 0x47;
constexpr size_t CurrentDirectoryBytes = 64;  // what 47h may write, its NUL included

constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t EndOfText = 0x1A;  // Ctrl-Z

// Normal files only: the searches never see hidden or system files, nor
// directories.
constexpr uint8_t NormalFiles = 0x00;

void PutLong(std::span<uint8_t> at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetLong(std::span<const uint8_t> at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// DOS's current directory of `drive` (1 = A:), without drive or leading
// backslash ("" for the root); false for a drive DOS does not know.
bool CurrentDirectoryOf(Platform& pc, uint8_t drive, std::string& directory) {
  const uint16_t data = pc.ProgramDataSegment();
  Registers regs;
  regs.set_ah(GetCurrentDirectory);
  regs.set_dl(drive);
  regs.ds = data;
  regs.si = lowlevel::RuntimeNameOffset;
  pc.Interrupt(DosInterrupt, regs);
  if (regs.Carry()) return false;
  directory.clear();
  for (size_t i = 0; i + 1 < CurrentDirectoryBytes; ++i) {
    const uint8_t c = pc.ReadByte({data, static_cast<uint16_t>(lowlevel::RuntimeNameOffset + i)});
    if (c == 0) break;
    directory.push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace

FileTableRecord EncodeFileTableRecord(const FileTableEntry& entry) {
  FileTableRecord record{};
  const size_t chars = std::min(entry.Path.size(), CrcPathMaxChars);
  record[TablePathOffset] = static_cast<uint8_t>(chars);
  std::copy_n(entry.Path.begin(), chars, record.begin() + TablePathOffset + 1);
  PutLong(std::span(record).subspan(TableSizeOffset, TableSizeBytes), static_cast<uint32_t>(entry.Size));
  record[TableCrcOffset] = static_cast<uint8_t>(entry.Crc & 0xFF);
  record[TableCrcOffset + 1] = static_cast<uint8_t>(entry.Crc >> 8);
  run::Scramble(std::span(record).subspan(TablePathOffset, TablePathBytes));
  run::Scramble(std::span(record).subspan(TableCrcOffset, TableCrcBytes));
  run::Scramble(std::span(record).subspan(TableSizeOffset, TableSizeBytes));
  return record;
}

FileTableEntry DecodeFileTableRecord(const FileTableRecord& scrambled) {
  FileTableEntry entry;
  DecodeFileTableRecord(scrambled, entry);
  return entry;
}

void DecodeFileTableRecord(const FileTableRecord& scrambled, FileTableEntry& entry) {
  FileTableRecord record = scrambled;
  run::Unscramble(std::span(record).subspan(TablePathOffset, TablePathBytes));
  run::Unscramble(std::span(record).subspan(TableCrcOffset, TableCrcBytes));
  run::Unscramble(std::span(record).subspan(TableSizeOffset, TableSizeBytes));
  // A length byte beyond the field (a damaged table) stops at the field's end.
  const size_t chars = std::min<size_t>({record[TablePathOffset], TablePathMaxChars, CrcPathMaxChars});
  const auto* text = reinterpret_cast<const char*>(record.data() + TablePathOffset + 1);
  entry.Path.assign(text, chars);
  entry.Size = static_cast<int32_t>(GetLong(std::span(record).subspan(TableSizeOffset, TableSizeBytes)));
  entry.Crc = static_cast<uint16_t>(record[TableCrcOffset] | record[TableCrcOffset + 1] << 8);
}

std::string FileTablePath(const FilesPart& program) { return program.HomeDir + std::string(FileTableName); }
std::string NewFileTablePath(const FilesPart& program) { return program.HomeDir + std::string(NewFileTableName); }
std::string MaskListPath(const FilesPart& program) { return program.HomeDir + std::string(MaskListName); }

bool FileTableReader::Next(FileTableEntry& entry) {
  while (next_ == held_) {
    if (ended_) return false;
    if (buffer_.empty()) buffer_.resize(size_t{BufferRecords} * FileTableRecordSize);
    const uint16_t wanted = one_by_one_ ? 1 : BufferRecords;
    uint16_t whole = 0;
    const uint16_t error = table_.TryBlockRead(buffer_, wanted, &whole);
    if (error != 0) {
      // DOS moved nothing: the records before the bad one are read singly,
      // and the failure comes where it would have come that way.
      if (one_by_one_) lowlevel::DosFile::Check(error);
      one_by_one_ = true;
      continue;
    }
    next_ = 0;
    held_ = whole;
    ended_ = whole < wanted;
  }
  FileTableRecord record;
  std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(next_ * FileTableRecordSize), FileTableRecordSize,
              record.begin());
  ++next_;
  DecodeFileTableRecord(record, entry);
  return true;
}

bool MaskLines::Peek(uint8_t& byte) {
  if (at_ == end_) {
    if (ended_) return false;
    uint16_t got = 0;
    file_.BlockRead(piece_, static_cast<uint16_t>(piece_.size()), &got);
    at_ = 0;
    end_ = got;
    if (got < piece_.size()) ended_ = true;
    if (at_ == end_) return false;
  }
  byte = piece_[at_];
  if (byte == EndOfText) {
    // Nothing after Ctrl-Z is text.
    ended_ = true;
    at_ = end_;
    return false;
  }
  return true;
}

bool MaskLines::Next(std::string& line) {
  line.clear();
  uint8_t byte = 0;
  if (!Peek(byte)) return false;
  while (Peek(byte)) {
    ++at_;
    if (byte == LineFeed) return true;
    if (byte == CarriageReturn) {
      if (Peek(byte) && byte == LineFeed) ++at_;
      return true;
    }
    if (line.size() < MaskLineMaxChars) line.push_back(static_cast<char>(byte));
  }
  return true;  // the last line, without a line end
}

std::string SearchedDirectory(Platform& pc, std::string_view mask) {
  const size_t cut = mask.find_last_of("\\/:");
  std::string directory = cut == std::string_view::npos ? std::string() : std::string(mask.substr(0, cut + 1));
  std::replace(directory.begin(), directory.end(), '/', '\\');

  std::string rest = directory;
  char letter = 0;
  if (directory.size() >= 2 && directory[1] == ':') {
    letter = directory[0];
    rest = directory.substr(2);
  } else {
    Registers regs;
    regs.set_ah(GetCurrentDrive);
    pc.Interrupt(DosInterrupt, regs);
    letter = static_cast<char>('A' + regs.al());
  }
  if (std::isalpha(static_cast<unsigned char>(letter)) == 0) return directory;
  const std::string drive = std::string(1, letter) + ":";
  if (!rest.empty() && rest.front() == '\\') return drive + rest;

  std::string current;
  const auto number = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1);
  // A drive DOS does not know: the search finds nothing there either.
  if (!CurrentDirectoryOf(pc, number, current)) return directory;
  if (!current.empty()) current += '\\';
  return drive + "\\" + current + rest;
}

void BuildFileTable(FilesPart& program, const FileTableProgress& progress) {
  Platform& pc = program.platform;
  // The mask list first: without one there is nothing to build, and the
  // table that exists must not be emptied for nothing.
  lowlevel::DosFile masks(pc);
  masks.Assign(MaskListPath(program));
  if (masks.TryReset(1, true) != 0) run::CriticalError(program, run::NoMaskListError);

  // Built in a file of its own beside the table and put in its place only
  // when whole: a run cut off half-way (a kill, Ctrl-C, a full disk) leaves
  // the old table, never a shorter one that later passes would take for
  // the whole and so leave the files after the cut unprotected.
  const std::string table_path = FileTablePath(program);
  run::DataFile table(pc, NewFileTablePath(program));  // replacing one a cut-off run left
  table.Rewrite(FileTableRecordSize);
  try {
    MaskLines lines(masks);
    std::string line;
    while (lines.Next(line)) {
      std::string mask = line.substr(0, MaskMaxChars);
      // DOS would read the name only up to a NUL; the directory must come
      // from the same text.
      mask.resize(std::min(mask.size(), mask.find('\0')));
      if (mask.empty()) continue;
      const std::string directory = SearchedDirectory(pc, mask);
      lowlevel::DirectorySearch search(pc);
      lowlevel::SearchRecord found;
      for (uint16_t result = search.FindFirst(mask, NormalFiles, found); result == 0;
           result = search.FindNext(found)) {
        const std::string path = (directory + found.name).substr(0, CrcPathMaxChars);
        uint16_t crc = 0;
        uint16_t status = CrcDone;
        FileCrc(program, path, crc, status);  // a file that fails counts with crc 0
        if (progress) progress(program, path, crc);
        const FileTableRecord record = EncodeFileTableRecord({path, static_cast<int32_t>(found.size), crc});
        table.file().BlockWrite(record, 1);
      }
    }
    table.Close();
  } catch (const lowlevel::RunTimeError&) {
    // A full disk: the part-built table goes, the old one stays.
    table.Discard();
    throw;
  }
  masks.Close();

  // DOS renames only onto a free name. Between the two steps there is no
  // table at all, which the next pass reports as such.
  run::DataFile old(pc, table_path);
  if (const uint16_t error = old.TryErase(); error != 0 && error != lowlevel::DosFileNotFound) {
    lowlevel::DosFile::Check(error);
  }
  table.Rename(table_path);
}

}  // namespace zv::files
