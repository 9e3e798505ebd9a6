#include "files/file_crc.h"

#include <algorithm>
#include <span>
#include <string>

#include "files/crc16.h"
#include "lowlevel/dos_runtime.h"

namespace zv::files {
namespace {

constexpr uint8_t DosInterrupt = 0x21;
constexpr uint8_t MultiplexInterrupt = 0x2F;

// int 21h functions and modes.
constexpr uint8_t OpenFile = 0x3D;
constexpr uint8_t CloseFile = 0x3E;
constexpr uint8_t ReadFile = 0x3F;
constexpr uint8_t SeekFile = 0x42;
constexpr uint8_t AccessReadOnly = 0x00;  // compatibility sharing
constexpr uint8_t SeekFromStart = 0x00;
constexpr uint8_t SeekFromEnd = 0x02;

// int 2Fh: a handle's byte in the job file table (its system-file-table
// index), then that index's entry.
constexpr uint16_t JobFileTableEntry = 0x1220;
constexpr uint16_t SystemFileTableEntry = 0x1216;
constexpr uint16_t SftOpenModeOffset = 2;  // low byte of the open-mode word
constexpr uint8_t OpenModeReadWrite = 0x02;

// A failing call whose AX somehow says 0 must not read as success.
uint16_t ErrorOf(const Registers& regs) {
  if (!regs.Carry()) return 0;
  return regs.ax != 0 ? regs.ax : lowlevel::DosAccessDenied;
}

Registers Function(uint8_t function, uint8_t al = 0) {
  Registers regs;
  regs.set_ah(function);
  regs.set_al(al);
  return regs;
}

uint16_t Seek(Platform& pc, uint16_t handle, uint8_t origin, uint32_t& position) {
  Registers regs = Function(SeekFile, origin);
  regs.bx = handle;
  pc.Interrupt(DosInterrupt, regs);
  if (uint16_t error = ErrorOf(regs)) return error;
  position = uint32_t{regs.dx} << 16 | regs.ax;
  return 0;
}

// The multiplex call with the carry preset: a DOS that does not know the
// function leaves it set, and ES:DI then points nowhere we may write.
bool Multiplex(Platform& pc, uint16_t function, uint16_t bx, FarAddress& at) {
  Registers regs;
  regs.ax = function;
  regs.bx = bx;
  regs.SetCarry(true);
  pc.Interrupt(MultiplexInterrupt, regs);
  if (regs.Carry()) return false;
  at = {regs.es, regs.di};
  return true;
}

// The file's attributes set to archive only for as long as the fingerprint
// takes, and put back on every way out. A file whose attributes DOS cannot
// even read is left alone: it cannot be opened either.
class ArchiveOnlyWhileOpen {
 public:
  ArchiveOnlyWhileOpen(FilesPart& program, std::string_view path) : program_(program), path_(path) {
    uint16_t attributes = 0;
    if (lowlevel::GetFileAttributes(program.platform, path_, attributes) != 0) return;
    program.SavedAttribute = attributes;
    // A refusal (a write-protected disk) is no reason not to try the open.
    if (attributes != lowlevel::AttrArchive) {
      changed_ = lowlevel::SetFileAttributes(program.platform, path_, lowlevel::AttrArchive) == 0;
    }
  }
  // The attributes go back whatever the user pressed meanwhile: a reset or
  // an interrupt acts at the next call after. Anything else thrown here
  // would end the process out of a destructor.
  ~ArchiveOnlyWhileOpen() {
    try {
      PutBack();
    } catch (...) {
    }
  }
  ArchiveOnlyWhileOpen(const ArchiveOnlyWhileOpen&) = delete;
  ArchiveOnlyWhileOpen& operator=(const ArchiveOnlyWhileOpen&) = delete;

  void PutBack() {
    if (!changed_) return;
    const CleanupScope cleanup(program_.platform);
    lowlevel::SetFileAttributes(program_.platform, path_, program_.SavedAttribute);
    // Only once the call went through: one that threw is made again.
    changed_ = false;
  }

 private:
  FilesPart& program_;
  std::string_view path_;  // the caller's, which outlives the fingerprint
  bool changed_ = false;
};

}  // namespace

bool IsProtectedFile(std::string_view path) {
  path = path.substr(0, CrcPathMaxChars);
  const size_t split = path.find_last_of("\\:");
  const size_t rest_at = split == std::string_view::npos ? 0 : split + 1;
  const std::string_view dir = path.substr(0, rest_at).substr(0, SplitDirMaxChars);
  if (dir.size() == RootDirChars) return true;
  const std::string_view rest = path.substr(rest_at);
  const size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return false;  // no extension: matches none
  const std::string_view ext = rest.substr(dot, SplitExtMaxChars);
  return std::find(ProtectedExtensions.begin(), ProtectedExtensions.end(), ext) != ProtectedExtensions.end();
}

CrcFile::~CrcFile() {
  if (!open_) return;
  open_ = false;
  Registers regs = Function(CloseFile);
  regs.bx = handle_;
  // The handle is let go whatever the user pressed meanwhile: a reset or an
  // interrupt acts at the next call after. Anything else thrown here would
  // end the process out of a destructor.
  const CleanupScope cleanup(pc_);
  try {
    pc_.Interrupt(DosInterrupt, regs);
  } catch (...) {
  }
}

uint32_t CrcFile::Size() {
  if (!open_) throw lowlevel::RunTimeError(lowlevel::IoFileNotOpen);
  uint32_t size = 0, start = 0;
  lowlevel::DosFile::Check(Seek(pc_, handle_, SeekFromEnd, size));
  lowlevel::DosFile::Check(Seek(pc_, handle_, SeekFromStart, start));
  return size;
}

uint16_t CrcFile::TryRead(uint16_t bytes, uint16_t& got) {
  got = 0;
  if (!open_) return lowlevel::IoFileNotOpen;
  bytes = std::min(bytes, ReadBufferBytes);
  Registers regs = Function(ReadFile);
  regs.bx = handle_;
  regs.cx = bytes;
  regs.ds = pc_.ProgramDataSegment();
  regs.dx = ReadBufferOffset;
  pc_.Interrupt(DosInterrupt, regs);
  if (uint16_t error = ErrorOf(regs)) return error;
  got = std::min(regs.ax, bytes);
  return 0;
}

void CrcFile::Close() {
  if (!open_) throw lowlevel::RunTimeError(lowlevel::IoFileNotOpen);
  open_ = false;
  Registers regs = Function(CloseFile);
  regs.bx = handle_;
  pc_.Interrupt(DosInterrupt, regs);
  lowlevel::DosFile::Check(ErrorOf(regs));
}

bool OpenForCrc(FilesPart& program, CrcFile& file, std::string_view path) {
  Platform& pc = program.platform;
  if (file.open_) file.Close();
  Registers regs = Function(OpenFile, AccessReadOnly);
  if (!lowlevel::PutName(pc, path, regs)) return false;
  pc.Interrupt(DosInterrupt, regs);
  if (regs.Carry()) return false;
  file.handle_ = regs.ax;
  file.open_ = true;

  // From here DOS treats the handle as opened for reading and writing in
  // compatibility mode; the program itself only sizes, reads and closes it.
  FarAddress jft_byte;
  FarAddress entry;
  if (Multiplex(pc, JobFileTableEntry, file.handle_, jft_byte) &&
      Multiplex(pc, SystemFileTableEntry, pc.ReadByte(jft_byte), entry)) {
    pc.WriteByte({entry.segment, static_cast<uint16_t>(entry.offset + SftOpenModeOffset)}, OpenModeReadWrite);
  }
  return true;
}

void FileCrc(FilesPart& program, std::string_view full_path, uint16_t& crc, uint16_t& status) {
  const std::string_view path = full_path.substr(0, CrcPathMaxChars);
  status = CrcDone;
  // Declared first so that it is undone last, after the file is closed.
  ArchiveOnlyWhileOpen attributes(program, path);
  CrcFile file(program.platform);
  if (!OpenForCrc(program, file, path)) {
    attributes.PutBack();
    status = CrcOpenRefused;
    return;
  }
  const uint32_t size = file.Size();
  if (!IsProtectedFile(path)) {
    file.Close();
    attributes.PutBack();
    crc = 0;
    return;
  }
  // One request; a short read is the end of the file, not an error.
  const auto wanted = static_cast<uint16_t>(std::min<uint64_t>(uint64_t{size} + 1, ReadBufferBytes));
  uint16_t got = 0;
  if (file.TryRead(wanted, got) != 0) {
    status = CrcReadFailed;
    file.Close();
    attributes.PutBack();
    return;
  }
  std::array<uint8_t, CrcSpanBytes> head{};
  const size_t counted = std::min<size_t>(got, CrcSpanBytes);
  program.platform.ReadBlock({program.platform.ProgramDataSegment(), ReadBufferOffset},
                             std::span(head.data(), counted));
  const uint16_t value = CrcOfBytes(std::span(head.data(), counted));
  file.Close();
  attributes.PutBack();
  crc = value;
}

}  // namespace zv::files
