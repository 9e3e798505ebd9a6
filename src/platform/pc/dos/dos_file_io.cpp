// Work on open handles: read, write, seek, date and time, device info.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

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
bool MakeWritable(OpenFile& file) {
  if (file.host.writable) return true;
  auto again = OpenHostFile(file.host_path, HostOpen::Existing);
  if (!again.Ok()) return false;
  if (!again->writable) {
    ::close(again->fd);
    return false;
  }
  ::close(file.host.fd);
  file.host = *again;
  return true;
}

size_t ReadAt(int fd, std::vector<uint8_t>& into, uint32_t position) {
  size_t done = 0;
  while (done < into.size()) {
    ssize_t got = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(position) + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

DosResult<size_t> WriteAt(int fd, const std::vector<uint8_t>& from, uint32_t position) {
  size_t done = 0;
  while (done < from.size()) {
    ssize_t put = ::pwrite(fd, from.data() + done, from.size() - done, static_cast<off_t>(position) + done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == ENOSPC) break;
    if (put < 0) {
      if (done > 0) break;
      return DosErrorOfHost(errno, DosError::AccessDenied);
    }
    done += static_cast<size_t>(put);
  }
  return done;
}

void UpdateSize(KernelState& k, const Opened& opened) {
  if (auto facts = FactsOfHostFile(opened.file->host.fd)) k.handles.SetSize(opened.index, facts->size);
}

void Truncate(KernelState& k, Registers& regs, const Opened& opened, uint32_t position) {
  if (::ftruncate(opened.file->host.fd, std::min(position, LargestFile)) != 0) {
    return Fail(regs, DosErrorOfHost(errno, DosError::AccessDenied));
  }
  k.handles.MarkWritten(opened.index);
  UpdateSize(k, opened);
  regs.ax = 0;
  Succeed(regs);
}

}  // namespace

void ReadFile(KernelState& k, Registers& regs) {
  auto opened = Lookup(k, regs.bx);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  // Devices have nothing to read: the keyboard belongs to the BIOS.
  if (opened->file == nullptr) {
    regs.ax = 0;
    return Succeed(regs);
  }
  if (!Permits(k.handles.Access(opened->index), AccessRead)) return Fail(regs, DosError::AccessDenied);
  uint32_t position = k.handles.Position(opened->index);
  std::vector<uint8_t> buffer(regs.cx);
  buffer.resize(ReadAt(opened->file->host.fd, buffer, position));
  k.memory.Write({regs.ds, regs.dx}, buffer);
  k.handles.SetPosition(opened->index, position + static_cast<uint32_t>(buffer.size()));
  regs.ax = static_cast<uint16_t>(buffer.size());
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
  if (!MakeWritable(*opened->file)) return Fail(regs, DosError::AccessDenied);
  uint32_t position = k.handles.Position(opened->index);
  if (regs.cx == 0) return Truncate(k, regs, *opened, position);

  uint32_t room = position < LargestFile ? LargestFile - position : 0;
  std::vector<uint8_t> data(std::min<uint32_t>(regs.cx, room));
  k.memory.Read({regs.ds, regs.dx}, data);
  auto written = WriteAt(opened->file->host.fd, data, position);
  if (!written.Ok()) return Fail(regs, written.Error());
  k.handles.SetPosition(opened->index, position + static_cast<uint32_t>(*written));
  k.handles.MarkWritten(opened->index);
  UpdateSize(k, *opened);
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
      auto facts = FactsOfHostFile(opened->file->host.fd);
      base = facts ? facts->size : 0;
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
  if (regs.al() == 0) {
    auto facts = FactsOfHostFile(file.host.fd);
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
