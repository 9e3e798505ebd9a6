/*
 * Wraps DosFile so that attribute changes surround each open, close, erase and rename. The path
 * given to the constructor serves both the attribute calls and the file calls.
 */
#include "run/data_file.h"

namespace zv::run {

DataFile::DataFile(Platform& pc, std::string_view path) : pc_(pc), file_(pc) { file_.Assign(path); }

void DataFile::MarkArchive() { lowlevel::SetFileAttributes(pc_, file_.path(), lowlevel::AttrArchive); }

void DataFile::Hide() { lowlevel::SetFileAttributes(pc_, file_.path(), lowlevel::AttrHidden); }

uint16_t DataFile::TryReset(uint16_t record_size, bool read_only) {
  MarkArchive();
  return file_.TryReset(record_size, read_only);
}

uint16_t DataFile::TryRewrite(uint16_t record_size) {
  MarkArchive();
  return file_.TryRewrite(record_size);
}

void DataFile::Append() {
  MarkArchive();
  file_.Append();
}

void DataFile::Close() {
  file_.Close();
  // Comes after the close, and is not reached if the close fails.
  Hide();
}

void DataFile::WriteWholeOrErase(std::span<const uint8_t> record) {
  lowlevel::WriteWholeOrErase(file_, record);
  // Only a successful write gets here; after a failure there is no file left to hide.
  Hide();
}

uint16_t DataFile::TryErase() {
  MarkArchive();
  return file_.TryErase();
}

void DataFile::Discard() {
  // The result is dropped on purpose: the file is deleted next whatever the close reported.
  if (file_.IsOpen()) file_.TryClose();
  file_.TryErase();
}

void DataFile::Rename(std::string_view new_path) {
  MarkArchive();
  file_.Rename(new_path);
  Hide();
}

}  // namespace zv::run
