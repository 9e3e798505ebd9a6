// The program's run time over DOS: files, attributes, directory searches,
// date and time, all through int 21h on the one Platform. It behaves as the
// run time of a DOS compiler does: every operation reports a result code
// (0, a DOS error code, or 100 read error, 101 write error, 103 file not
// open), and the caller either tests it or calls the fatal form, which ends
// the run with that code as a run-time error.
//
// DOS reads names and moves bytes only through the program's data segment,
// so every call copies its name to offset 0000h, its bytes through a 32 KiB
// transfer buffer at 0200h and a search's state through a DTA at 0100h.
// Nothing is left there between calls that the run time needs again: other
// modules may use the same offsets for their own calls.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "lowlevel/platform.h"

namespace zv::lowlevel {

inline constexpr uint16_t IoReadError = 100;
inline constexpr uint16_t IoWriteError = 101;
inline constexpr uint16_t IoFileNotOpen = 103;

// DOS error codes the program tells apart.
inline constexpr uint16_t DosFileNotFound = 2;
inline constexpr uint16_t DosPathNotFound = 3;
inline constexpr uint16_t DosAccessDenied = 5;
inline constexpr uint16_t DosNoMoreFiles = 18;
inline constexpr uint16_t DosSeekError = 25;

// Where the run time puts what DOS reads and writes, in the program's data
// segment (see above).
inline constexpr uint16_t RuntimeNameOffset = 0x0000;
inline constexpr uint16_t RuntimeNameChars = 255;  // longer paths fail as "path not found"
inline constexpr uint16_t RuntimeDtaOffset = 0x0100;
inline constexpr uint16_t RuntimeBufferOffset = 0x0200;
inline constexpr uint16_t RuntimeBufferBytes = 0x8000;

// DOS attribute bits.
inline constexpr uint8_t AttrReadOnly = 0x01;
inline constexpr uint8_t AttrHidden = 0x02;
inline constexpr uint8_t AttrSystem = 0x04;
inline constexpr uint8_t AttrVolumeId = 0x08;
inline constexpr uint8_t AttrDirectory = 0x10;
inline constexpr uint8_t AttrArchive = 0x20;
inline constexpr uint8_t AttrAnyFile = 0x3F;

// Thrown by a fatal file operation; the main line reports "Runtime error N"
// and ends the run with N.
class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(uint16_t code) : code_(code) {}
  uint16_t code() const { return code_; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  uint16_t code_;
};

// A file variable: bound to a DOS path, opened with a record size, read and
// written in whole records (or bytes for record size 1), or as text lines.
// Opening a file variable that is open closes it first. A record size of 0,
// or a transfer larger than the span given, is a fault of the caller and
// throws std::invalid_argument.
class DosFile {
 public:
  explicit DosFile(Platform& pc) : pc_(pc) {}
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile() = default;  // like the run time, never closes behind the program's back

  void Assign(std::string_view path) { path_ = path; }
  const std::string& path() const { return path_; }
  bool IsOpen() const { return open_; }
  uint16_t handle() const { return handle_; }

  // Open an existing file for reading and writing (mode 2), or read only
  // (mode 0) with `read_only`.
  uint16_t TryReset(uint16_t record_size, bool read_only = false);
  // Create or truncate.
  uint16_t TryRewrite(uint16_t record_size);
  // Open a text file at its end for appending; a missing file is DOS's
  // "file not found", never created here.
  uint16_t TryAppend();
  uint16_t TryClose();
  uint16_t TryErase();
  // The file (closed) gets the name `new_path`, which must not exist yet.
  uint16_t TryRename(std::string_view new_path);

  // Whole records; a short read of a record is IoReadError, a short write
  // IoWriteError. `transferred` (when given) receives the whole records
  // moved, and then a short transfer is not an error.
  uint16_t TryBlockRead(std::span<uint8_t> into, uint16_t records, uint16_t* transferred = nullptr);
  uint16_t TryBlockWrite(std::span<const uint8_t> from, uint16_t records, uint16_t* transferred = nullptr);
  uint16_t TrySeek(uint32_t record);
  uint16_t TryFileSize(uint32_t& records);
  // Text: the characters as they are, lines ended by CR LF; written at
  // once, so nothing waits in a buffer when the run ends. A short write is
  // IoWriteError.
  uint16_t TryWrite(std::string_view text);
  uint16_t TryWriteLine(std::string_view text);

  // The fatal forms: a failure throws RunTimeError with the code.
  void Reset(uint16_t record_size, bool read_only = false) { Check(TryReset(record_size, read_only)); }
  void Rewrite(uint16_t record_size) { Check(TryRewrite(record_size)); }
  void Append() { Check(TryAppend()); }
  void Close() { Check(TryClose()); }
  void Erase() { Check(TryErase()); }
  void Rename(std::string_view new_path) { Check(TryRename(new_path)); }
  void BlockRead(std::span<uint8_t> into, uint16_t records, uint16_t* transferred = nullptr) {
    Check(TryBlockRead(into, records, transferred));
  }
  void BlockWrite(std::span<const uint8_t> from, uint16_t records, uint16_t* transferred = nullptr) {
    Check(TryBlockWrite(from, records, transferred));
  }
  void Seek(uint32_t record) { Check(TrySeek(record)); }
  uint32_t FileSize() {
    uint32_t records = 0;
    Check(TryFileSize(records));
    return records;
  }
  void Write(std::string_view text) { Check(TryWrite(text)); }
  void WriteLine(std::string_view text) { Check(TryWriteLine(text)); }

  static void Check(uint16_t code) {
    if (code != 0) throw RunTimeError(code);
  }

 private:
  uint16_t Open(uint8_t function, uint8_t mode, uint16_t record_size);
  uint16_t WriteBytes(std::span<const uint8_t> from, size_t& written);
  Platform& pc_;
  std::string path_;
  bool open_ = false;
  uint16_t handle_ = 0;
  uint16_t record_size_ = 1;
};

// One record into a file just made, then closed. On a failure the file is
// closed and deleted before the run-time error, so no empty or cut file
// stays behind to be taken for the real one.
void WriteWholeOrErase(DosFile& file, std::span<const uint8_t> record);

// Puts `path` as the ASCIIZ name of the next call at RuntimeNameOffset and
// points DS:DX at it; false, with nothing written, for a path longer than
// RuntimeNameChars, which DOS could not take anyway.
bool PutName(Platform& pc, std::string_view path, Registers& regs);

// Attributes of a named file (int 21h 4300h / 4301h). Results as above.
uint16_t GetFileAttributes(Platform& pc, std::string_view path, uint16_t& attributes);
uint16_t SetFileAttributes(Platform& pc, std::string_view path, uint16_t attributes);

// A directory search (int 21h 4Eh / 4Fh through the program's own DTA).
struct SearchRecord {
  uint8_t attributes = 0;
  uint32_t time = 0;  // DOS packed date (high word) and time (low word)
  uint32_t size = 0;
  std::string name;   // 8.3, upper case, as DOS gives it
};
class DirectorySearch {
 public:
  explicit DirectorySearch(Platform& pc) : pc_(pc) {}
  // 0 when a match was found; 18 (no more files), 2 or 3 otherwise. Each
  // search keeps its own state, so searches may interleave.
  uint16_t FindFirst(std::string_view pattern, uint8_t attributes, SearchRecord& found);
  uint16_t FindNext(SearchRecord& found);

 private:
  uint16_t Call(Registers regs, SearchRecord& found);
  Platform& pc_;
  std::array<uint8_t, 43> dta_{};  // the search state DOS keeps between calls
};

struct DosVersionNumber {
  uint8_t major = 0;
  uint8_t minor = 0;
};
DosVersionNumber DosVersion(Platform& pc);  // int 21h AH=30h

struct DosDate {
  uint16_t year = 0;
  uint8_t month = 0, day = 0, weekday = 0;
};
struct DosTime {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
DosDate GetDate(Platform& pc);  // int 21h AH=2Ah
DosTime GetTime(Platform& pc);  // int 21h AH=2Ch

// The program's own full path (from its environment block) and its command
// tail (from its PSP), as DOS hands them over.
std::string ProgramPath(Platform& pc);
std::string CommandTail(Platform& pc);

}  // namespace zv::lowlevel
