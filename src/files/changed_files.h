// The list of changed files "vi98f.tmp" that a check of files leaves in
// DOS's current directory for the results review: one 298-byte record for
// every file of the table whose length or fingerprint changed or which has
// gone, in table order, not scrambled. The review shows it and deletes it.
//
// Written and read one record at a time, never held whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lowlevel/dos_runtime.h"

namespace zv::files {

// No directory: DOS's current directory, wherever the program lives.
inline constexpr std::string_view ChangedFileListName = "vi98f.tmp";

// ChangedFileRecord, little-endian; every byte not named here is 0.
inline constexpr size_t ChangedFileRecordSize = 298;
inline constexpr size_t ChangedPathOffset = 0;  // length byte, then the characters, then zeros
inline constexpr size_t ChangedPathBytes = 256;
inline constexpr size_t ChangedPathMaxChars = 255;
inline constexpr size_t ChangedOldSizeOffset = 259;  // the table's length, 32-bit signed
inline constexpr size_t ChangedNewSizeOffset = 263;  // the length now, 32-bit signed
inline constexpr size_t ChangedOldCrcOffset = 271;   // the table's fingerprint
inline constexpr size_t ChangedNewCrcOffset = 273;   // the fingerprint now
inline constexpr size_t ChangedDeletedOffset = 297;  // 1: the file no longer exists

struct ChangedFileEntry {
  std::string Path;
  int32_t OldSize = 0;
  // The length a directory search finds now. A file that no longer exists
  // has 0; one that exists but has become hidden or a system file (the
  // check's search skips those) has its real length.
  int32_t NewSize = 0;
  uint16_t OldCrc = 0;
  uint16_t NewCrc = 0;
  bool Deleted = false;
};

using ChangedFileRecord = std::array<uint8_t, ChangedFileRecordSize>;

ChangedFileRecord EncodeChangedFileRecord(const ChangedFileEntry& entry);
ChangedFileEntry DecodeChangedFileRecord(const ChangedFileRecord& record);

// The list file. Failures of DOS other than a failed Open are run-time
// errors (lowlevel::RunTimeError).
class ChangedFileList {
 public:
  explicit ChangedFileList(Platform& pc) : file_(pc) { file_.Assign(ChangedFileListName); }

  // The check: made anew (empty), then records appended in order.
  void Create() { file_.Rewrite(ChangedFileRecordSize); }
  void Append(const ChangedFileEntry& entry);

  // The review: false when there is no list or it cannot be opened, which
  // means no changed files. Opened read-only.
  bool Open() { return file_.TryReset(ChangedFileRecordSize, true) == 0; }
  // Whole records; a last part-record does not count.
  uint32_t Count() { return file_.FileSize(); }
  // Record `index` from 0, for a browser that shows any record at any
  // time; the next ReadNext goes on after it.
  ChangedFileEntry Read(uint32_t index);
  // The next record in order; false at the end.
  bool ReadNext(ChangedFileEntry& entry);

  bool IsOpen() const { return file_.IsOpen(); }
  void Close() { file_.Close(); }
  // Deletes the list; it must be closed.
  void Erase() { file_.Erase(); }

 private:
  lowlevel::DosFile file_;
};

}  // namespace zv::files
