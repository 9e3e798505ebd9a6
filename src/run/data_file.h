// The program's own data files in HomeDir (the configuration, the system
// table, the file table, the sector and memory dumps) carry the hidden
// attribute whenever the program is not using them. A DataFile keeps that
// rule at every open and close: the attributes go to archive just before
// the file is opened (so a read-only or hidden file opens all the same)
// and to hidden just after it is closed.
//
// Attribute changes report through their result and never end the run: a
// file that is not there yet simply has none to change. Opens, closes and
// transfers report or fail as the run time's do (lowlevel/dos_runtime.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lowlevel/dos_runtime.h"

namespace zv::run {

class DataFile {
 public:
  DataFile(Platform& pc, std::string_view path);
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  const std::string& path() const { return file_.path(); }

  // The run time's opens, each after the archive mark.
  uint16_t TryReset(uint16_t record_size, bool read_only = false);
  uint16_t TryRewrite(uint16_t record_size);
  void Reset(uint16_t record_size, bool read_only = false) { lowlevel::DosFile::Check(TryReset(record_size, read_only)); }
  void Rewrite(uint16_t record_size) { lowlevel::DosFile::Check(TryRewrite(record_size)); }
  void Append();

  // Reading and writing between the open and the close.
  lowlevel::DosFile& file() { return file_; }

  // Closes the file and hides it.
  void Close();
  // Closes the file but leaves it visible: for a file the user is about to
  // be told to delete, since DEL passes hidden files by.
  uint16_t TryCloseLeavingVisible() { return file_.TryClose(); }
  // The hidden mark alone, for a file the program looked at without
  // opening it.
  void Hide();

  // One record into the file just made, then closed and hidden; on a
  // failure the file is closed and deleted before the run-time error
  // (lowlevel::WriteWholeOrErase).
  void WriteWholeOrErase(std::span<const uint8_t> record);
  // Deletes the file, after the archive mark that a read-only file needs.
  uint16_t TryErase();
  void Erase() { lowlevel::DosFile::Check(TryErase()); }
  // A file cut short by a failure: closed if open, and deleted.
  void Discard();
  // The closed file gets the name `new_path`, which must not exist yet,
  // and is hidden under it.
  void Rename(std::string_view new_path);

 private:
  void MarkArchive();

  Platform& pc_;
  lowlevel::DosFile file_;
};

}  // namespace zv::run
