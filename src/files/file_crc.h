// The fingerprint of one file and the choice of the files that get one.
//
// Only the beginning of a file counts: a virus that attaches itself to a
// program changes its first bytes (the jump at the start of a .COM file,
// the header of an .EXE), and reading no more than that keeps a check of
// thousands of files quick. The file is opened through DOS directly and
// read-only, then turned into a read/write handle in DOS's system file
// table; its attributes are set to archive only while it is open, so that
// read-only, hidden and system files open like any other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/files_part.h"

namespace zv::files {

// Paths are cut to this before anything else.
inline constexpr size_t CrcPathMaxChars = 79;

// How a path is taken apart for the protection test: the directory (up to
// its last backslash or colon), the name before the first dot of the rest,
// the extension from that dot on, each cut to its limit.
inline constexpr size_t SplitDirMaxChars = 67;
inline constexpr size_t SplitNameMaxChars = 8;
inline constexpr size_t SplitExtMaxChars = 4;
// "C:\": a file straight in a drive's root directory.
inline constexpr size_t RootDirChars = 3;

// Compared exactly, case included, in this order. DOS's directory searches
// give names in upper case, so found files match.
inline constexpr std::array<std::string_view, 18> ProtectedExtensions{
    ".COM", ".EXE", ".SYS", ".BAT", ".BIN", ".LIB", ".OVR", ".OVL", ".DRV",
    ".PGM", ".DLL", ".VXD", ".386", ".PRG", ".CPL", ".WDM", ".OCX", ".SCR",
};

// The bytes that count: offsets 0 to 2048.
inline constexpr size_t CrcSpanBytes = 2049;
// The program-wide read buffer is the run time's transfer buffer in the
// data segment; one read request never asks for more.
inline constexpr uint16_t ReadBufferOffset = lowlevel::RuntimeBufferOffset;
inline constexpr uint16_t ReadBufferBytes = lowlevel::RuntimeBufferBytes;

// FileCrc's status.
inline constexpr uint16_t CrcDone = 0;         // crc written (0 for a file that is not protected)
inline constexpr uint16_t CrcOpenRefused = 1;  // DOS would not open the file; crc not written
inline constexpr uint16_t CrcReadFailed = 2;   // the read failed; crc not written

// A file straight in a root directory, whatever its extension, or one
// with a protected extension.
bool IsProtectedFile(std::string_view path);

// A file opened by OpenForCrc: a DOS handle whose sizes and reads count
// bytes. Failures of its size and close are run-time errors
// (lowlevel::RunTimeError); a failed read is the caller's to judge.
class CrcFile {
 public:
  explicit CrcFile(Platform& pc) : pc_(pc) {}
  CrcFile(const CrcFile&) = delete;
  CrcFile& operator=(const CrcFile&) = delete;
  // Only a run-time error leaves the handle open here; it is given back to
  // DOS then, since the run is ending anyway.
  ~CrcFile();

  bool IsOpen() const { return open_; }
  uint16_t handle() const { return handle_; }

  // The length in bytes; the next read starts at the beginning again.
  uint32_t Size();
  // One DOS read of `bytes` (at most ReadBufferBytes) into the read buffer;
  // 0 or the DOS error, with the bytes DOS delivered in `got`.
  uint16_t TryRead(uint16_t bytes, uint16_t& got);
  void Close();

 private:
  friend bool OpenForCrc(FilesPart& program, CrcFile& file, std::string_view path);
  Platform& pc_;
  bool open_ = false;
  uint16_t handle_ = 0;
};

// Opens the file read-only (int 21h 3Dh, access code 0) and then marks its
// system-file-table entry as opened for reading and writing. False when
// DOS refuses the open.
bool OpenForCrc(FilesPart& program, CrcFile& file, std::string_view path);

// The fingerprint of the file at `path` (cut to CrcPathMaxChars), with
// the file's attributes as they were afterwards, on every path out.
void FileCrc(FilesPart& program, std::string_view path, uint16_t& crc, uint16_t& status);

}  // namespace zv::files
