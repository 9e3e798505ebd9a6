// Work on open handles: read, write, seek, date and time, device info.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <vector>

#include "platform/host/host_io.h"
#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {
namespace {

// FAT16 volumes end at 2 GiB; a write past that is a full disk, not a
// sparse host file of gigabytes.
constexpr uint32_t LargestFile = 0x7FFFFFFF;

struct Opened {
  uint8_t index;
  OpenFile* file;  // nullptr for a device
};

DosResult<Opened> Lookup(KernelState& k, uint16_t handle) {
  auto index = k.handles.IndexOf(handle);
  if (!index) return DosError::InvalidHandle;
  if (k.handles.IsDevice(*index)) return Opened{*index, nullptr};
  OpenFile* file = k.handles.File(*index);
  if (file == nullptr) return DosError::InvalidHandle;
  return Opened{*index, file};
}

// The access code as the SFT holds it now; codes above 2 permit nothing.
bool Permits(uint8_t access, uint8_t wanted) { return access == wanted || access == AccessReadWrite; }

// A handle opened read-only whose SFT entry was switched to read/write
// gets a host descriptor it can write through, if the host allows.
bool MakeWritable(KernelState& k, OpenFile& file) {
  if (file.host.writable) return true;
  auto again = OpenHostFile(AT_FDCWD, file.host_path.c_str(), HostOpen::ReadWrite, k.local_stamps);
  if (!again.Ok()) return false;
  ::close(file.host.fd);
  file.host = *again;
  return true;
}

// Only plain files get here, and a plain file reads short only at its end:
// asking again would cost a call for nothing.
size_t ReadAt(int fd, std::span<uint8_t> into, uint32_t position) {
  for (;;) {
    ssize_t got = ::pread(fd, into.data(), into.size(), static_cast<off_t>(position));
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

// As DOS on a full disk: the bytes that fitted, none at all being no error;
// a refusal for another reason before any byte is one.
DosResult<size_t> WriteAt(int fd, const std::vector<uint8_t>& from, uint32_t position) {
  const host::Written written = host::WriteAll(fd, from, position);
  if (written.bytes == 0 && written.error != 0 && written.error != ENOSPC) {
    return DosErrorOfHost(written.error, DosError::AccessDenied);
  }
  return written.bytes;
}

// Reads this small, one after the other, are served from a block read
// ahead of them.
constexpr uint16_t SmallReadBytes = 2048;
constexpr size_t ReadAheadBytes = 16 * 1024;

// The bytes [position, position + count) from what was read ahead, or as
// many of them as the file had; nullopt when they must come from the host.
std::optional<std::span<const uint8_t>> FromAhead(const KernelState& k, const OpenFile& file, uint32_t position,
                                                  uint16_t count) {
  if (file.ahead_generation != k.content_generation || file.ahead.empty()) return std::nullopt;
  if (position < file.ahead_at || position - file.ahead_at > file.ahead.size()) return std::nullopt;
  const size_t offset = position - file.ahead_at;
  const size_t there = file.ahead.size() - offset;
  if (there < count && !file.ahead_to_end) return std::nullopt;
  return std::span<const uint8_t>(file.ahead).subspan(offset, std::min<size_t>(there, count));
}

// The size for a seek from the end: as the open found it while no call has
// changed a file since, else as the host has it now.
uint32_t KnownSize(KernelState& k, OpenFile& file) {
  if (file.size_generation == k.content_generation) return file.known_size;
  const uint32_t size = SizeOfHostFile(file.host.fd).value_or(0);
  file.size_generation = k.content_generation;
  file.known_size = size;
  return size;
}

// The size the handle's writes left, known now without asking the host.
void SizeWritten(KernelState& k, const Opened& opened, uint32_t size) {
  OpenFile& file = *opened.file;
  k.handles.ContentChanged(file.host_path);
  file.size = size;
  file.known_size = size;
  file.size_generation = k.content_generation;
  k.handles.MarkWritten(opened.index);
  k.handles.SetSize(opened.index, size);
}

void Truncate(KernelState& k, Registers& regs, const Opened& opened, uint32_t position) {
  position = std::min(position, LargestFile);
  if (::ftruncate(opened.file->host.fd, position) != 0) {
    return Fail(regs, DosErrorOfHost(errno, DosError::AccessDenied));
  }
  SizeWritten(k, opened, position);
  regs.ax = 0;
  Succeed(regs);
}

// The bytes go into the handle's held run when they continue it; a run
// that would grow too big, or a write elsewhere in the file, sends it to
// the host first. Writes as big as the run itself go straight through.
DosResult<size_t> Put(KernelState& k, OpenFile& file, FarAddress from, size_t count, uint32_t position) {
  const bool continues = !file.pending.empty() && position == file.pending_at + file.pending.size();
  if (!file.pending.empty() && (!continues || file.pending.size() + count > HandleTable::WriteBufferBytes)) {
    if (!k.handles.WritePending(file)) return size_t{0};
  }
  // Another handle's held bytes on the same file go first, in order.
  k.handles.WritePendingOf(file.host_path, &file);
  if (file.holds_writes && count < HandleTable::WriteBufferBytes) {
    if (file.pending.empty()) {
      file.pending.reserve(HandleTable::WriteBufferBytes);
      file.pending_at = position;
      k.handles.Held();
    }
    const size_t at = file.pending.size();
    file.pending.resize(at + count);
    k.memory.Read(from, std::span(file.pending).subspan(at));
    return count;
  }
  std::vector<uint8_t> data(count);
  k.memory.Read(from, data);
  return WriteAt(file.host.fd, data, position);
}

}  // namespace

void CommitFile(KernelState& k, Registers& regs) {
  auto opened = Lookup(k, regs.bx);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  if (opened->file == nullptr) return Succeed(regs);
  OpenFile& file = *opened->file;
  k.handles.WritePending(file);
  if (file.TakeLost()) return Fail(regs, DosError::WriteFault);
  if (file.written && ::fdatasync(file.host.fd) != 0) return Fail(regs, DosError::WriteFault);
  Succeed(regs);
}

void ReadFile(KernelState& k, Registers& regs) {
  auto opened = Lookup(k, regs.bx);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  // Devices have nothing to read: the keyboard belongs to the BIOS.
  if (opened->file == nullptr) {
    regs.ax = 0;
    return Succeed(regs);
  }
  if (!Permits(k.handles.Access(opened->index), AccessRead)) return Fail(regs, DosError::AccessDenied);
  OpenFile& file = *opened->file;
  k.handles.WritePendingOf(file.host_path);
  const uint32_t position = k.handles.Position(opened->index);
  std::span<const uint8_t> bytes;
  bool in_place = false;
  if (auto ahead = FromAhead(k, file, position, regs.cx)) {
    bytes = *ahead;
  } else if (regs.cx <= SmallReadBytes && position != 0 && position == file.next_read) {
    // The second small read in a row where the first ended: a file read
    // record by record. One host read serves the records that follow.
    file.ahead.resize(ReadAheadBytes);
    file.ahead.resize(ReadAt(file.host.fd, file.ahead, position));
    file.ahead_at = position;
    file.ahead_generation = k.content_generation;
    file.ahead_to_end = file.ahead.size() < ReadAheadBytes;
    bytes = FromAhead(k, file, position, regs.cx).value_or(std::span<const uint8_t>{});
  } else if (const std::span<uint8_t> direct = k.memory.Direct({regs.ds, regs.dx}, regs.cx); !direct.empty()) {
    // Straight into the program's buffer: the one copy the host makes.
    bytes = direct.first(ReadAt(file.host.fd, direct, position));
    in_place = true;
  } else {
    const std::span<uint8_t> buffer = k.TransferBuffer(regs.cx);
    bytes = buffer.first(ReadAt(file.host.fd, buffer, position));
  }
  if (!in_place) k.memory.Write({regs.ds, regs.dx}, bytes);
  const auto got = static_cast<uint32_t>(bytes.size());
  file.next_read = position + got;
  k.handles.SetPosition(opened->index, position + got);
  regs.ax = static_cast<uint16_t>(got);
  Succeed(regs);
}

void WriteFile(KernelState& k, Registers& regs) {
  auto opened = Lookup(k, regs.bx);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  if (opened->file == nullptr) {
    if (k.handles.IsConsole(opened->index)) {
      std::vector<uint8_t> text(regs.cx);
      k.memory.Read({regs.ds, regs.dx}, text);
      k.AppendConsole(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
    regs.ax = regs.cx;
    return Succeed(regs);
  }
  if (!Permits(k.handles.Access(opened->index), AccessWrite)) return Fail(regs, DosError::AccessDenied);
  OpenFile& file = *opened->file;
  if (!MakeWritable(k, file)) return Fail(regs, DosError::AccessDenied);
  uint32_t position = k.handles.Position(opened->index);
  if (file.TakeLost()) {
    regs.ax = 0;
    return Succeed(regs);
  }
  if (regs.cx == 0) {
    k.handles.WritePendingOf(file.host_path);
    if (file.TakeLost()) return Fail(regs, DosError::WriteFault);
    return Truncate(k, regs, *opened, position);
  }

  uint32_t room = position < LargestFile ? LargestFile - position : 0;
  auto written = Put(k, file, {regs.ds, regs.dx}, std::min<uint32_t>(regs.cx, room), position);
  if (!written.Ok()) return Fail(regs, written.Error());
  file.TakeLost();  // told now: nothing of this write was taken
  const uint32_t end = position + static_cast<uint32_t>(*written);
  k.handles.SetPosition(opened->index, end);
  if (*written > 0) SizeWritten(k, *opened, std::max(file.size, end));
  regs.ax = static_cast<uint16_t>(*written);
  Succeed(regs);
}

// The position is a 32-bit count that wraps, as in DOS: a seek before the
// start succeeds, and reads from there find nothing.
void SeekFile(KernelState& k, Registers& regs) {
  auto opened = Lookup(k, regs.bx);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  if (regs.al() > 2) return Fail(regs, DosError::InvalidFunction);
  uint32_t position = 0;
  if (opened->file != nullptr) {
    uint32_t base = 0;
    if (regs.al() == 1) base = k.handles.Position(opened->index);
    if (regs.al() == 2) {
      // From the end: the size counts what any handle holds. Other seeks
      // only move the position; a write away from the held run's end sends
      // the run out first, and a read does too.
      k.handles.WritePendingOf(opened->file->host_path);
      base = KnownSize(k, *opened->file);
    }
    position = base + (uint32_t{regs.cx} << 16 | regs.dx);
    k.handles.SetPosition(opened->index, position);
  }
  regs.dx = static_cast<uint16_t>(position >> 16);
  regs.ax = static_cast<uint16_t>(position & 0xFFFF);
  Succeed(regs);
}

// A stamp set here also holds after later writes: it is put on the file
// again when the last handle closes.
void FileDateTime(KernelState& k, Registers& regs) {
  auto opened = Lookup(k, regs.bx);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  if (opened->file == nullptr || regs.al() > 1) return Fail(regs, DosError::InvalidFunction);
  OpenFile& file = *opened->file;
  // The host's stamp is the one of every byte written.
  k.handles.WritePending(file);
  if (regs.al() == 0) {
    auto facts = FactsOfHostFile(file.host.fd, k.local_stamps);
    DosStamp stamp = file.stamp.value_or(facts ? facts->stamp : DosStamp{});
    regs.cx = stamp.time;
    regs.dx = stamp.date;
    return Succeed(regs);
  }
  file.stamp = DosStamp{regs.cx, regs.dx};
  StampHostFile(file.host.fd, *file.stamp);
  Succeed(regs);
}

void DeviceControl(KernelState& k, Registers& regs) {
  if (regs.al() != 0x00) return Fail(regs, DosError::InvalidFunction);
  auto index = k.handles.IndexOf(regs.bx);
  if (!index) return Fail(regs, DosError::InvalidHandle);
  regs.dx = k.memory.Word(At(*k.handles.SftEntry(*index), sft::DeviceInfo));
  Succeed(regs);
}

}  // namespace zv::pc::dos
