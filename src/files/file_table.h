// The file table "vi98f.tbl" in HomeDir: for every file that the user's
// mask list "files.dat" names, its path, its length and its fingerprint as
// they were when the table was built. No header: a run of 87-byte records
// in the order in which the searches over the mask list found the files,
// each field scrambled by itself so that the file shows no names in the
// clear. The table is hidden whenever the program is not using it.
//
// The table is built a record at a time and read a buffer of records at a
// time: a table of any size costs 32 KB of memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lowlevel/dos_runtime.h"
#include "files/files_part.h"

namespace zv::files {

inline constexpr std::string_view FileTableName = "vi98f.tbl";
inline constexpr std::string_view MaskListName = "files.dat";
// Where a new table is built, until it is whole and takes the table's name.
inline constexpr std::string_view NewFileTableName = "vi98f.new";

// FileTableRecord, little-endian.
inline constexpr size_t FileTableRecordSize = 87;
inline constexpr size_t TablePathOffset = 0;  // length byte, then the characters
inline constexpr size_t TablePathBytes = 81;
inline constexpr size_t TablePathMaxChars = 80;  // the field's room; the program stores at most 79
inline constexpr size_t TableSizeOffset = 81;    // length in bytes, 32-bit signed
inline constexpr size_t TableSizeBytes = 4;
inline constexpr size_t TableCrcOffset = 85;     // fingerprint, 16-bit; 0 for a file not protected
inline constexpr size_t TableCrcBytes = 2;

// A table file shorter than this counts as no table at all; one at least
// this long is read for as many whole records as it holds.
inline constexpr uint32_t FileTableMinBytes = 55;

// The mask list: one DOS path with wildcards a line. A line keeps its first
// 255 characters (the rest is skipped) and searches with its first 79.
inline constexpr size_t MaskLineMaxChars = 255;
inline constexpr size_t MaskMaxChars = 79;

struct FileTableEntry {
  std::string Path;  // at most 79 characters
  int32_t Size = 0;
  uint16_t Crc = 0;
};

using FileTableRecord = std::array<uint8_t, FileTableRecordSize>;

// The record as the file holds it: laid out, then Path, Crc and Size each
// scrambled on its own. A path longer than 79 characters is cut.
FileTableRecord EncodeFileTableRecord(const FileTableEntry& entry);
// The fields unscrambled, the path cut to 79 characters whatever its
// length byte says.
FileTableEntry DecodeFileTableRecord(const FileTableRecord& record);
// The same into an entry whose path keeps its room: a check decodes a
// record a file.
void DecodeFileTableRecord(const FileTableRecord& record, FileTableEntry& entry);

// HomeDir plus the file's name.
std::string FileTablePath(const FilesPart& program);
std::string NewFileTablePath(const FilesPart& program);
std::string MaskListPath(const FilesPart& program);

// The records of a table opened with FileTableRecordSize, as many as fill
// the transfer buffer to a DOS call: the check takes them one by one, and a
// DOS call for each cost as much as the look at the file itself.
class FileTableReader {
 public:
  explicit FileTableReader(lowlevel::DosFile& table) : table_(table) {}
  // The next whole record; false at the end, where a last part-record is
  // not read. A DOS failure is a run-time error, met at the record where
  // reading one at a time would have met it.
  bool Next(FileTableEntry& entry);

 private:
  static constexpr uint16_t BufferRecords = lowlevel::RuntimeBufferBytes / FileTableRecordSize;

  lowlevel::DosFile& table_;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;  // records of buffer_
  size_t held_ = 0;
  bool ended_ = false;
  bool one_by_one_ = false;  // after a failed read
};

// The text lines of an open file (record size 1), read a piece at a time:
// lines end at CR LF, CR or LF, and Ctrl-Z ends the file. Characters past
// MaskLineMaxChars of a line are skipped.
class MaskLines {
 public:
  explicit MaskLines(lowlevel::DosFile& file) : file_(file) {}
  bool Next(std::string& line);

 private:
  bool Peek(uint8_t& byte);
  lowlevel::DosFile& file_;
  std::array<uint8_t, 512> piece_{};
  size_t at_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
};

// The folder a mask searches, as a full path ending in a backslash: a
// mask without a drive, or with a path relative to a drive's current
// directory, is completed from DOS's current drive and directories, so a
// recorded path names the file found whatever directory is current later.
std::string SearchedDirectory(Platform& pc, std::string_view mask);

// What a build shows for each file once its fingerprint is taken.
using FileTableProgress = std::function<void(FilesPart& program, const std::string& path, uint16_t crc)>;

// Writes the table anew from the mask list: one record for every normal
// file (neither hidden nor system, no directory) that each mask finds, in
// the order found. Without a mask list it ends the run with critical error
// 156 before the table is touched. The table is built as vi98f.new and
// takes the table's place only when whole; a run-time error on the way
// removes it and leaves the old table. The table is hidden afterwards.
void BuildFileTable(FilesPart& program, const FileTableProgress& progress = {});

}  // namespace zv::files
