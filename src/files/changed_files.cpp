/*
 * Turns changed-file entries into fixed-size records and back, and moves them one at a time
 * through the list's file. Append encodes an entry and writes it at the file's current position,
 * while Read and ReadNext fetch a record and decode it. All three share that one position, so a
 * Read also moves the place where ReadNext goes on. The list has to be opened first, by Create for
 * appending or by Open for reading.
 */
#include "files/changed_files.h"

#include <algorithm>
#include <span>

namespace zv::files {
namespace {

// The cast to unsigned keeps the bit pattern, so a negative value survives the round trip: -2 is
// stored as FE FF FF FF.
void PutLong(ChangedFileRecord& record, size_t at, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) record[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}
int32_t GetLong(const ChangedFileRecord& record, size_t at) {
  // Each byte is widened before its shift, since a top byte of 80h or more shifted by 24 would not
  // fit a signed int.
  return static_cast<int32_t>(uint32_t{record[at]} | uint32_t{record[at + 1]} << 8 |
                              uint32_t{record[at + 2]} << 16 | uint32_t{record[at + 3]} << 24);
}
void PutWord(ChangedFileRecord& record, size_t at, uint16_t value) {
  record[at] = static_cast<uint8_t>(value & 0xFF);
  record[at + 1] = static_cast<uint8_t>(value >> 8);
}
uint16_t GetWord(const ChangedFileRecord& record, size_t at) {
  return static_cast<uint16_t>(record[at] | record[at + 1] << 8);
}

}  // namespace

ChangedFileRecord EncodeChangedFileRecord(const ChangedFileEntry& entry) {
  ChangedFileRecord record{};
  // The length must fit its single byte, so a path of 300 characters is silently stored as its
  // first 255.
  const size_t chars = std::min(entry.Path.size(), ChangedPathMaxChars);
  record[ChangedPathOffset] = static_cast<uint8_t>(chars);
  std::copy_n(entry.Path.begin(), chars, record.begin() + ChangedPathOffset + 1);
  PutLong(record, ChangedOldSizeOffset, entry.OldSize);
  PutLong(record, ChangedNewSizeOffset, entry.NewSize);
  PutWord(record, ChangedOldCrcOffset, entry.OldCrc);
  PutWord(record, ChangedNewCrcOffset, entry.NewCrc);
  record[ChangedDeletedOffset] = entry.Deleted ? 1 : 0;
  return record;
}

ChangedFileEntry DecodeChangedFileRecord(const ChangedFileRecord& record) {
  ChangedFileEntry entry;
  const auto* text = reinterpret_cast<const char*>(record.data() + ChangedPathOffset + 1);
  entry.Path.assign(text, record[ChangedPathOffset]);  // 255 at most: the field holds it
  entry.OldSize = GetLong(record, ChangedOldSizeOffset);
  entry.NewSize = GetLong(record, ChangedNewSizeOffset);
  entry.OldCrc = GetWord(record, ChangedOldCrcOffset);
  entry.NewCrc = GetWord(record, ChangedNewCrcOffset);
  entry.Deleted = record[ChangedDeletedOffset] != 0;
  return entry;
}

void ChangedFileList::Append(const ChangedFileEntry& entry) {
  const ChangedFileRecord record = EncodeChangedFileRecord(entry);
  file_.BlockWrite(record, 1);
}

ChangedFileEntry ChangedFileList::Read(uint32_t index) {
  file_.Seek(index);
  ChangedFileRecord record{};
  file_.BlockRead(record, 1);
  return DecodeChangedFileRecord(record);
}

bool ChangedFileList::ReadNext(ChangedFileEntry& entry) {
  ChangedFileRecord record{};
  uint16_t whole = 0;
  file_.BlockRead(record, 1, &whole);
  // No whole record was read, so the caller's entry keeps its former contents.
  if (whole == 0) return false;
  entry = DecodeChangedFileRecord(record);
  return true;
}

}  // namespace zv::files
