/*
 * Reaches DOS by filling a register record, raising interrupt 21h through the platform and reading
 * the registers back. Names, file bytes and search state pass through fixed places in the
 * program's data segment, so a result has to be copied out before a later call fills the same
 * place. TryReset, TryRewrite and TryAppend go through Open, and the transfers and seeks then use
 * the handle and record size it stored until TryClose. DOS failures come back as error numbers,
 * with 0 for success; a zero record size or a buffer that is too small throws instead.
 */
#include "lowlevel/dos_runtime.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace zv::lowlevel {
namespace {

constexpr uint8_t DosInterrupt = 0x21;

// int 21h functions.
constexpr uint8_t SetDta = 0x1A;
constexpr uint8_t GetDateFunction = 0x2A;
constexpr uint8_t GetTimeFunction = 0x2C;
constexpr uint8_t GetVersion = 0x30;
constexpr uint8_t CreateFile = 0x3C;
constexpr uint8_t OpenFile = 0x3D;
constexpr uint8_t CloseFile = 0x3E;
constexpr uint8_t ReadFile = 0x3F;
constexpr uint8_t WriteFile = 0x40;
constexpr uint8_t DeleteFile = 0x41;
constexpr uint8_t SeekFile = 0x42;
constexpr uint8_t FileAttributes = 0x43;
constexpr uint8_t FindFirstFunction = 0x4E;
constexpr uint8_t RenameFile = 0x56;
constexpr uint8_t FindNextFunction = 0x4F;
constexpr uint8_t GetPsp = 0x62;

// Open modes (AL of 3Dh) and seek origins (AL of 42h).
constexpr uint8_t ModeRead = 0x00;
constexpr uint8_t ModeReadWrite = 0x02;
constexpr uint8_t FromStart = 0x00;
constexpr uint8_t FromHere = 0x01;
constexpr uint8_t FromEnd = 0x02;

// The DTA after a search, past DOS's own 21 bytes.
constexpr size_t DtaAttribute = 0x15;
constexpr size_t DtaTime = 0x16;
constexpr size_t DtaDate = 0x18;
constexpr size_t DtaSize = 0x1A;
constexpr size_t DtaName = 0x1E;
// An 8.3 name with its dot and closing zero: 8 + 1 + 3 + 1.
constexpr size_t DtaNameBytes = 13;

// The PSP and the environment block.
constexpr uint16_t PspEnvironment = 0x2C;
constexpr uint16_t PspTailLength = 0x80;
constexpr uint16_t PspTailText = 0x81;
constexpr uint16_t TailMaxChars = 127;      // 81h to FFh
constexpr uint16_t EnvironmentLimit = 0x8000;  // DOS never makes a bigger one
constexpr size_t PathMaxChars = 255;

FarAddress Data(Platform& pc, uint16_t offset) { return {pc.ProgramDataSegment(), offset}; }

Registers Dos(Platform& pc, Registers regs) {
  pc.Interrupt(DosInterrupt, regs);
  return regs;
}

Registers Function(uint8_t function, uint8_t al = 0) {
  Registers regs;
  regs.set_ah(function);
  regs.set_al(al);
  return regs;
}

// A failing call whose AX somehow says 0 must not read as success.
uint16_t ErrorOf(const Registers& regs) {
  // Carry tells failure from success. With carry clear, AX holds a result such as a handle or a
  // byte count and must not be taken for an error.
  if (!regs.Carry()) return 0;
  return regs.ax != 0 ? regs.ax : DosAccessDenied;
}

// The ASCIIZ name for the next call at `at`, in the program's data
// segment; false when DOS could not take it anyway.
bool PutNameAt(Platform& pc, std::string_view path, FarAddress at) {
  if (path.size() > RuntimeNameChars) return false;
  pc.WriteAsciiz(at, path);
  return true;
}

}  // namespace

// Leaves DS:DX on the name, where the int 21h calls for open, create, delete, rename, attributes
// and search expect it. The place is shared, so the next name overwrites this one; call it just
// before the DOS call it serves. A name that is too long leaves regs as they were.
bool PutName(Platform& pc, std::string_view path, Registers& regs) {
  const FarAddress at = Data(pc, RuntimeNameOffset);
  if (!PutNameAt(pc, path, at)) return false;
  regs.ds = at.segment;
  regs.dx = at.offset;
  return true;
}

namespace {

void PointAtBuffer(Platform& pc, Registers& regs) {
  regs.ds = pc.ProgramDataSegment();
  regs.dx = RuntimeBufferOffset;
}

// DOS returns a file position as DX:AX: DX = 1 and AX = 0010h give 00010010h, or 65552.
uint32_t Position(const Registers& regs) { return uint32_t{regs.dx} << 16 | regs.ax; }

// The offset travels as CX:DX, so 70000 (11170h) goes as CX = 1, DX = 1170h. DOS answers with the
// new position counted from the start of the file, which is how a seek of 0 from the end yields
// the size. The caller's `at` is set on success alone.
uint16_t SeekTo(Platform& pc, uint16_t handle, uint8_t origin, uint32_t offset, uint32_t* at = nullptr) {
  Registers regs = Function(SeekFile, origin);
  regs.bx = handle;
  regs.cx = static_cast<uint16_t>(offset >> 16);
  regs.dx = static_cast<uint16_t>(offset & 0xFFFF);
  regs = Dos(pc, regs);
  if (uint16_t error = ErrorOf(regs)) return error;
  if (at != nullptr) *at = Position(regs);
  return 0;
}

// Stops at the zero byte or after `limit` characters, so a block without a terminator cannot keep
// it reading.
std::string ReadAsciiz(Platform& pc, FarAddress at, size_t limit) {
  std::string text;
  while (text.size() < limit) {
    uint8_t c = pc.ReadByte({at.segment, static_cast<uint16_t>(at.offset + text.size())});
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

uint16_t ProgramPsp(Platform& pc) { return Dos(pc, Function(GetPsp)).bx; }

}  // namespace

uint16_t DosFile::Open(uint8_t function, uint8_t mode, uint16_t record_size) {
  // The transfer calls and TryFileSize divide by the record size.
  if (record_size == 0) throw std::invalid_argument("a file's record size must not be 0");
  // The old handle would be lost once handle_ is overwritten. This close comes before the new open
  // is tried, so a failed open leaves the object closed, and an error from the close is dropped.
  if (open_) TryClose();
  Registers regs = Function(function, mode);
  if (!PutName(pc_, path_, regs)) return DosPathNotFound;
  regs.cx = 0;  // 3Ch: a plain file, no attributes
  regs = Dos(pc_, regs);
  if (uint16_t error = ErrorOf(regs)) return error;
  handle_ = regs.ax;
  open_ = true;
  // Stored after DOS has accepted the open, together with the handle it belongs to.
  record_size_ = record_size;
  return 0;
}

uint16_t DosFile::TryReset(uint16_t record_size, bool read_only) {
  return Open(OpenFile, read_only ? ModeRead : ModeReadWrite, record_size);
}

uint16_t DosFile::TryRewrite(uint16_t record_size) { return Open(CreateFile, 0, record_size); }

uint16_t DosFile::TryAppend() {
  // A record size of 1 makes later block counts and seeks count in bytes.
  if (uint16_t error = Open(OpenFile, ModeReadWrite, 1)) return error;
  if (uint16_t error = SeekTo(pc_, handle_, FromEnd, 0)) {
    // Without the end position the next write would land on the start of the file, so the file
    // does not stay open.
    TryClose();
    return error;
  }
  return 0;
}

uint16_t DosFile::TryClose() {
  if (!open_) return IoFileNotOpen;
  // Cleared before DOS is asked, so a failed close is not tried again: a second TryClose returns
  // IoFileNotOpen without touching a handle DOS may have given to another file.
  open_ = false;
  Registers regs = Function(CloseFile);
  regs.bx = handle_;
  return ErrorOf(Dos(pc_, regs));
}

uint16_t DosFile::TryErase() {
  Registers regs = Function(DeleteFile);
  if (!PutName(pc_, path_, regs)) return DosPathNotFound;
  return ErrorOf(Dos(pc_, regs));
}

uint16_t DosFile::TryRename(std::string_view new_path) {
  Registers regs = Function(RenameFile);
  if (!PutName(pc_, path_, regs)) return DosPathNotFound;
  // The new name at ES:DI, in the transfer buffer beside the old one.
  if (!PutNameAt(pc_, new_path, Data(pc_, RuntimeBufferOffset))) return DosPathNotFound;
  regs.es = pc_.ProgramDataSegment();
  regs.di = RuntimeBufferOffset;
  const uint16_t error = ErrorOf(Dos(pc_, regs));
  // Later opens and erases go by path_, so it follows the file once DOS has really renamed it.
  if (error == 0) path_ = new_path;
  return error;
}

// The file must be open with a record size equal to the record's length, since it is written as
// one record. The close counts as part of the write, because DOS may report trouble there. On
// failure the partial file is closed and deleted; errors from that cleanup are ignored so that the
// first one is thrown.
void WriteWholeOrErase(DosFile& file, std::span<const uint8_t> record) {
  uint16_t error = file.TryBlockWrite(record, 1);
  if (error == 0) error = file.TryClose();
  if (error == 0) return;
  file.TryClose();
  file.TryErase();
  throw RunTimeError(error);
}

// Reads through the transfer buffer in pieces and counts whole records. With 512-byte records,
// asking for 3 from a file of 1300 bytes copies 1300 bytes but counts 1300 / 512 = 2. A caller
// passing `transferred` gets the 2 and a return of 0; without it the shortfall becomes
// IoReadError. If DOS reports an error midway, `transferred` is not set, though earlier pieces are
// already in `into`.
uint16_t DosFile::TryBlockRead(std::span<uint8_t> into, uint16_t records, uint16_t* transferred) {
  if (!open_) return IoFileNotOpen;
  const size_t wanted = size_t{records} * record_size_;
  if (wanted > into.size()) throw std::invalid_argument("BlockRead into a buffer smaller than the records");
  size_t done = 0;
  while (done < wanted) {
    const auto chunk = static_cast<uint16_t>(std::min<size_t>(wanted - done, RuntimeBufferBytes));
    Registers regs = Function(ReadFile);
    regs.bx = handle_;
    regs.cx = chunk;
    PointAtBuffer(pc_, regs);
    regs = Dos(pc_, regs);
    if (uint16_t error = ErrorOf(regs)) return error;
    // Capped so that the copy below cannot run past the piece asked for.
    const uint16_t got = std::min(regs.ax, chunk);
    pc_.ReadBlock(Data(pc_, RuntimeBufferOffset), into.subspan(done, got));
    done += got;
    if (got < chunk) break;  // the end of the file
  }
  const auto whole = static_cast<uint16_t>(done / record_size_);
  if (transferred != nullptr) {
    *transferred = whole;
    return 0;
  }
  return whole < records ? IoReadError : 0;
}

// Writes the bytes in buffer-sized pieces; `written` says how many DOS took
// when it took fewer (a full disk).
uint16_t DosFile::WriteBytes(std::span<const uint8_t> from, size_t& written) {
  written = 0;
  // A write of no bytes must not reach DOS: CX = 0 cuts the file off here.
  while (written < from.size()) {
    const auto chunk = static_cast<uint16_t>(std::min<size_t>(from.size() - written, RuntimeBufferBytes));
    pc_.WriteBlock(Data(pc_, RuntimeBufferOffset), from.subspan(written, chunk));
    Registers regs = Function(WriteFile);
    regs.bx = handle_;
    regs.cx = chunk;
    PointAtBuffer(pc_, regs);
    regs = Dos(pc_, regs);
    if (uint16_t error = ErrorOf(regs)) return error;
    const uint16_t put = std::min(regs.ax, chunk);
    written += put;
    // Fewer bytes than asked is not a DOS error, so 0 is returned and the callers compare
    // `written` with what they wanted.
    if (put < chunk) break;
  }
  return 0;
}

// Counts as TryBlockRead does: a last record that fits on the disk in part is not counted, though
// its bytes have been written. Zero records makes no DOS call and returns 0.
uint16_t DosFile::TryBlockWrite(std::span<const uint8_t> from, uint16_t records, uint16_t* transferred) {
  if (!open_) return IoFileNotOpen;
  const size_t wanted = size_t{records} * record_size_;
  if (wanted > from.size()) throw std::invalid_argument("BlockWrite from a buffer smaller than the records");
  size_t done = 0;
  if (uint16_t error = WriteBytes(from.first(wanted), done)) return error;
  const auto whole = static_cast<uint16_t>(done / record_size_);
  if (transferred != nullptr) {
    *transferred = whole;
    return 0;
  }
  return whole < records ? IoWriteError : 0;
}

uint16_t DosFile::TrySeek(uint32_t record) {
  if (!open_) return IoFileNotOpen;
  // Multiplied in 64 bits so that an offset beyond DOS's 32 is noticed instead of wrapping: record
  // 8388608 of 512 bytes gives 4294967296, one more than UINT32_MAX, and is refused.
  const uint64_t offset = uint64_t{record} * record_size_;
  if (offset > UINT32_MAX) return DosSeekError;
  return SeekTo(pc_, handle_, FromStart, static_cast<uint32_t>(offset));
}

// Notes the position, seeks to the end to learn the size, then goes back, so a following read or
// write continues where it was. A partial last record is not counted: 1300 bytes in 512-byte
// records make 2.
uint16_t DosFile::TryFileSize(uint32_t& records) {
  if (!open_) return IoFileNotOpen;
  uint32_t here = 0, size = 0;
  if (uint16_t error = SeekTo(pc_, handle_, FromHere, 0, &here)) return error;
  if (uint16_t error = SeekTo(pc_, handle_, FromEnd, 0, &size)) return error;
  if (uint16_t error = SeekTo(pc_, handle_, FromStart, here)) return error;
  records = size / record_size_;
  return 0;
}

// Works in bytes whatever the record size is, and a short write is an error here because there is
// no count to hand back.
uint16_t DosFile::TryWrite(std::string_view text) {
  if (!open_) return IoFileNotOpen;
  size_t done = 0;
  if (uint16_t error = WriteBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), done)) {
    return error;
  }
  return done < text.size() ? IoWriteError : 0;
}

uint16_t DosFile::TryWriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return TryWrite(line);
}

uint16_t GetFileAttributes(Platform& pc, std::string_view path, uint16_t& attributes) {
  Registers regs = Function(FileAttributes, 0x00);
  if (!PutName(pc, path, regs)) return DosPathNotFound;
  regs = Dos(pc, regs);
  if (uint16_t error = ErrorOf(regs)) return error;
  attributes = regs.cx;
  return 0;
}

uint16_t SetFileAttributes(Platform& pc, std::string_view path, uint16_t attributes) {
  Registers regs = Function(FileAttributes, 0x01);
  if (!PutName(pc, path, regs)) return DosPathNotFound;
  regs.cx = attributes;
  return ErrorOf(Dos(pc, regs));
}

// DOS keeps a search's state in the DTA, and there is one DTA at a time:
// each step brings this search's copy in, points DOS at it and takes the
// copy back out, so that other searches may run in between.
uint16_t DirectorySearch::Call(Registers regs, SearchRecord& found) {
  const FarAddress dta = Data(pc_, RuntimeDtaOffset);
  // For a first search this copy is all zeros; for a next one it holds what DOS left after the
  // previous step.
  pc_.WriteBlock(dta, dta_);
  Registers set = Function(SetDta);
  set.ds = dta.segment;
  set.dx = dta.offset;
  Dos(pc_, set);
  regs = Dos(pc_, regs);
  // Taken before the error check, so dta_ matches what DOS left even when the search has ended.
  pc_.ReadBlock(dta, dta_);
  if (uint16_t error = ErrorOf(regs)) return error;

  found.attributes = dta_[DtaAttribute];
  const uint16_t time = static_cast<uint16_t>(dta_[DtaTime] | dta_[DtaTime + 1] << 8);
  const uint16_t date = static_cast<uint16_t>(dta_[DtaDate] | dta_[DtaDate + 1] << 8);
  // Date in the high half, time in the low, so a later stamp is a larger number: 2001-01-01
  // (2A21h) at 12:00 (6000h) gives 2A216000h.
  found.time = uint32_t{date} << 16 | time;
  found.size = uint32_t{dta_[DtaSize]} | uint32_t{dta_[DtaSize + 1]} << 8 | uint32_t{dta_[DtaSize + 2]} << 16 |
               uint32_t{dta_[DtaSize + 3]} << 24;
  const auto name = std::span(dta_).subspan(DtaName, DtaNameBytes);
  const auto end = std::find(name.begin(), name.end(), uint8_t{0});
  found.name.assign(reinterpret_cast<const char*>(name.data()), static_cast<size_t>(end - name.begin()));
  return 0;
}

uint16_t DirectorySearch::FindFirst(std::string_view pattern, uint8_t attributes, SearchRecord& found) {
  dta_.fill(0);
  Registers regs = Function(FindFirstFunction);
  if (!PutName(pc_, pattern, regs)) return DosPathNotFound;
  regs.cx = attributes;
  return Call(regs, found);
}

// Passes no pattern, because DOS continues from the state in dta_; a FindFirst on this object has
// to come first.
uint16_t DirectorySearch::FindNext(SearchRecord& found) { return Call(Function(FindNextFunction), found); }

DosVersionNumber DosVersion(Platform& pc) {
  // DOS returns the major number in AL and the minor in AH, so 6.22 arrives as 6 and 22.
  const Registers regs = Dos(pc, Function(GetVersion));
  return {regs.al(), regs.ah()};
}

DosDate GetDate(Platform& pc) {
  // DOS returns the year in CX, month in DH, day in DL and the weekday in AL, with 0 for Sunday.
  const Registers regs = Dos(pc, Function(GetDateFunction));
  return {regs.cx, regs.dh(), regs.dl(), regs.al()};
}

DosTime GetTime(Platform& pc) {
  // Hours and minutes come in CH and CL, seconds and hundredths in DH and DL.
  const Registers regs = Dos(pc, Function(GetTimeFunction));
  return {regs.ch(), regs.cl(), regs.dh(), regs.dl()};
}

// The environment's variables end with an empty one; then DOS 3 and later
// put a count of strings (1) and the program's full path.
std::string ProgramPath(Platform& pc) {
  const uint16_t environment = pc.ReadWord({ProgramPsp(pc), PspEnvironment});
  auto at = [&](uint32_t offset) { return FarAddress{environment, static_cast<uint16_t>(offset)}; };
  uint32_t offset = 0;
  // The outer loop stands at the start of a variable and the inner one runs to its closing zero.
  // For "A=1", 0, 0 the inner loop stops at 3, the step past the zero gives 4, and the zero there
  // ends the list; the count is then at 5 and the path at 7.
  while (offset < EnvironmentLimit && pc.ReadByte(at(offset)) != 0) {
    while (offset < EnvironmentLimit && pc.ReadByte(at(offset)) != 0) ++offset;
    ++offset;
  }
  offset += 1;  // the empty variable
  // An environment that runs to the limit or has a string count of 0 gives an empty path.
  if (offset + 2 >= EnvironmentLimit || pc.ReadWord(at(offset)) == 0) return {};
  return ReadAsciiz(pc, at(offset + 2), PathMaxChars);
}

std::string CommandTail(Platform& pc) {
  const uint16_t psp = ProgramPsp(pc);
  // The length byte could say up to 255, but the text area ends with the PSP at FFh, so the count
  // is capped at 127.
  const uint16_t length = std::min<uint16_t>(pc.ReadByte({psp, PspTailLength}), TailMaxChars);
  std::string tail(length, '\0');
  pc.ReadBlock({psp, PspTailText}, std::span(reinterpret_cast<uint8_t*>(tail.data()), tail.size()));
  return tail;
}

}  // namespace zv::lowlevel
