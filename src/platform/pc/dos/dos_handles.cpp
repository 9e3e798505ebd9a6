#include "platform/pc/dos/dos_handles.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <span>

namespace zv::pc::dos {
namespace {

struct Device {
  const char* name;
  uint16_t info;
  uint16_t handles;
};

// SFT 0-2 in the order DOS opens them at boot; the JFT then reads 01 01 01 00
// 02: standard input, output and error on CON, AUX, PRN.
constexpr std::array<Device, 3> Devices{{{"AUX", device::Aux, 1}, {"CON", device::Console, 3}, {"PRN", device::Printer, 1}}};
constexpr std::array<uint8_t, 5> StandardJft{1, 1, 1, 0, 2};

void SetName(GuestMemory& memory, FarAddress entry, const FcbName& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    memory.SetByte(At(entry, static_cast<uint16_t>(sft::Name + i)), static_cast<uint8_t>(name[i]));
  }
}

// A flush the host answers with one of these did not fail to store
// anything: this kind of file cannot be flushed, or the folder is no longer
// there to flush (the program removed it, or the host moved it away), or
// may not be opened to be flushed. The bytes are with the host all the same.
bool StoreFailed(int host_errno) {
  switch (host_errno) {
    case 0:
    case EINVAL:
    case EROFS:
    case ENOTSUP:
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
      return false;
    default:
      return true;
  }
}

}  // namespace

HandleTable::HandleTable(GuestMemory& memory, const Clock& clock, uint16_t psp_segment, HostFlushCalls flush)
    : memory_(memory), clock_(clock), psp_segment_(psp_segment), flush_(std::move(flush)) {}

HandleTable::~HandleTable() { CloseAll(); }

void HandleTable::CloseAll() {
  for (uint8_t index = 0; index < files_.size(); ++index) Release(index);
}

void HandleTable::Boot() {
  CloseAll();
  FarAddress table{SftSegment, 0};
  memory_.SetFar(At(table, sft::NextTable), {0xFFFF, 0xFFFF});
  memory_.SetWord(At(table, sft::Count), SftEntryCount);
  memory_.Fill(At(table, sft::FirstEntry), size_t{SftEntryCount} * sft::EntryBytes, 0);
  for (uint8_t index = 0; index < Devices.size(); ++index) {
    FarAddress entry = *SftEntry(index);
    memory_.SetWord(At(entry, sft::HandleCount), Devices[index].handles);
    memory_.SetWord(At(entry, sft::OpenMode), AccessReadWrite);
    memory_.SetWord(At(entry, sft::DeviceInfo), Devices[index].info);
    memory_.SetWord(At(entry, sft::OwnerPsp), psp_segment_);
    SetName(memory_, entry, ToFcb(Devices[index].name));
  }

  FarAddress psp{psp_segment_, 0};
  memory_.Fill(At(psp, psp::Jft), psp::JftEntries, psp::UnusedHandle);
  for (uint16_t handle = 0; handle < StandardJft.size(); ++handle) {
    memory_.SetByte(At(psp, static_cast<uint16_t>(psp::Jft + handle)), StandardJft[handle]);
  }
  memory_.SetWord(At(psp, psp::JftSize), psp::JftEntries);
  memory_.SetFar(At(psp, psp::JftPointer), At(psp, psp::Jft));
}

// The PSP's pointer and size are read each time: a program may move its
// table elsewhere to have more handles.
std::optional<FarAddress> HandleTable::JftEntry(uint16_t handle) const {
  FarAddress psp{psp_segment_, 0};
  if (handle >= memory_.Word(At(psp, psp::JftSize))) return std::nullopt;
  return At(memory_.Far(At(psp, psp::JftPointer)), handle);
}

std::optional<FarAddress> HandleTable::SftEntry(uint16_t index) const {
  if (index >= SftEntryCount) return std::nullopt;
  return FarAddress{SftSegment, static_cast<uint16_t>(sft::FirstEntry + index * sft::EntryBytes)};
}

std::optional<uint8_t> HandleTable::IndexOf(uint16_t handle) const {
  auto jft = JftEntry(handle);
  if (!jft) return std::nullopt;
  uint8_t index = memory_.Byte(*jft);
  auto entry = SftEntry(index);
  if (!entry || memory_.Word(At(*entry, sft::HandleCount)) == 0) return std::nullopt;
  return index;
}

std::optional<FreeSlot> HandleTable::FindFree() const {
  FarAddress psp{psp_segment_, 0};
  const uint16_t size = memory_.Word(At(psp, psp::JftSize));
  const FarAddress jft = memory_.Far(At(psp, psp::JftPointer));
  // The usual table in one read; a bigger one a program put elsewhere,
  // a block of it at a time.
  std::array<uint8_t, psp::JftEntries> bytes;
  std::optional<uint16_t> handle;
  for (uint16_t first = 0; first < size && !handle; first = static_cast<uint16_t>(first + bytes.size())) {
    const auto count = std::min<size_t>(bytes.size(), size - first);
    const std::span<uint8_t> block(bytes.data(), count);
    if (size_t{jft.offset} + first + count <= 0x10000) {
      memory_.Read(At(jft, first), block);
    } else {
      // Offsets wrap inside the segment.
      for (size_t i = 0; i < count; ++i) block[i] = memory_.Byte(At(jft, static_cast<uint16_t>(first + i)));
    }
    const auto free = std::find(block.begin(), block.end(), psp::UnusedHandle);
    if (free != block.end()) handle = static_cast<uint16_t>(first + (free - block.begin()));
  }
  if (!handle) return std::nullopt;
  for (uint8_t index = 0; index < SftEntryCount; ++index) {
    if (files_[index]) continue;
    const FarAddress entry = *SftEntry(index);
    if (memory_.Word(At(entry, sft::HandleCount)) == 0) return FreeSlot{*handle, index};
  }
  return std::nullopt;
}

void HandleTable::Install(FreeSlot slot, const SftFields& fields, OpenFile file) {
  FieldBlock<sft::EntryBytes> entry;
  entry.SetWord(sft::HandleCount, 1);
  entry.SetWord(sft::OpenMode, fields.open_mode);
  entry.SetByte(sft::Attribute, fields.attribute);
  entry.SetWord(sft::DeviceInfo, static_cast<uint16_t>((fields.drive & device::DriveMask) | device::NotWritten));
  entry.SetWord(sft::Time, fields.stamp.time);
  entry.SetWord(sft::Date, fields.stamp.date);
  entry.SetDword(sft::Size, fields.size);
  entry.SetDword(sft::Position, 0);
  entry.SetWord(sft::OwnerPsp, psp_segment_);
  for (size_t i = 0; i < fields.name.size(); ++i) {
    entry.SetByte(static_cast<uint16_t>(sft::Name + i), static_cast<uint8_t>(fields.name[i]));
  }
  memory_.WriteFields(*SftEntry(slot.index), entry);
  files_[slot.index] = std::move(file);
  memory_.SetByte(*JftEntry(slot.handle), slot.index);
}

void HandleTable::Close(uint16_t handle) {
  auto index = IndexOf(handle);
  if (!index) return;
  memory_.SetByte(*JftEntry(handle), psp::UnusedHandle);
  FarAddress entry = *SftEntry(*index);
  uint16_t count = static_cast<uint16_t>(memory_.Word(At(entry, sft::HandleCount)) - 1);
  memory_.SetWord(At(entry, sft::HandleCount), count);
  if (count == 0) Release(*index);
}

void HandleTable::Release(uint8_t index) {
  std::optional<OpenFile>& file = files_[index];
  if (!file) return;
  WritePending(*file);
  // Nobody is left to tell through DOS: the user hears of it instead.
  if (file->lost != 0) lost_writes_.push_back({file->host_path, file->lost, file->lost_errno});
  // A file of an image drive has no host file of its own.
  if (file->host.fd >= 0) LetGoOfHostFile(*file);
  file.reset();
}

// Every write may have been taken and the host still fail to store the
// file: a full disk on a file system that allocates at the flush, a
// network file system at the close, a failing disk. DOS has told the
// program its close went well, so the user hears of it.
void HandleTable::LetGoOfHostFile(const OpenFile& file) {
  const int fd = file.host.fd;
  const bool changed = file.written || file.stamp;
  if (file.stamp) {
    StampHostFile(fd, *file.stamp);
  } else if (file.written) {
    StampHostFile(fd, StampOfClock(clock_.Now()));
  }
  int error = changed ? flush_.sync_file(fd) : 0;
  const bool flushed = changed && error == 0;
  if (!StoreFailed(error)) error = 0;
  int closed = flush_.close_file(fd);
  // Linux lets go of the descriptor whatever the close says: interrupted
  // after a flush that went well, it leaves nothing unstored.
  if (closed == EINTR && flushed) closed = 0;
  if (error == 0 && (changed || file.created)) error = closed;
  if (error != 0) lost_writes_.push_back({file.host_path, 0, error, LostWrite::Kind::NotStored});
  if (!file.created) return;
  const int folder = flush_.sync_folder(std::filesystem::path(file.host_path).parent_path());
  if (StoreFailed(folder)) lost_writes_.push_back({file.host_path, 0, folder, LostWrite::Kind::EntryNotStored});
}

bool HandleTable::WritePending(OpenFile& file) {
  if (file.pending.empty()) return true;
  const host::Written written = host::WriteAll(file.host.fd, file.pending, file.pending_at);
  const bool whole = written.error == 0;
  if (!whole) {
    file.lost += file.pending.size() - written.bytes;
    file.lost_errno = written.error;
  }
  file.pending.clear();
  if (!whole) SizeFromHost(file);
  return whole;
}

// The handle had counted the refused bytes into the size it tells (its SFT
// entry, a seek from the end); the host's file is what the program will
// find, so that is the size from now on.
void HandleTable::SizeFromHost(OpenFile& file) {
  ContentChanged(file.host_path);
  file.size = SizeOfHostFile(file.host.fd).value_or(0);
  for (uint8_t index = 0; index < files_.size(); ++index) {
    if (files_[index] && &*files_[index] == &file) SetSize(index, file.size);
  }
}

void HandleTable::WritePendingOf(std::string_view host_path, const OpenFile* except) {
  // Nothing held since all was written: every read and seek asks this, and
  // most of the time no handle holds anything.
  if (due_ == NotDue) return;
  for (auto& file : files_) {
    if (file && &*file != except && !file->pending.empty() && file->host_path == host_path) WritePending(*file);
  }
}

void HandleTable::WriteAllPending() {
  for (auto& file : files_) {
    if (file) WritePending(*file);
  }
  due_ = NotDue;
}

void HandleTable::ContentChanged(const std::string& host_path) {
  for (auto& file : files_) {
    if (!file || file->host_path != host_path) continue;
    file->ahead.clear();
    file->size_generation = 0;
  }
}

bool HandleTable::BeingWritten(std::string_view folder, std::string_view name) const {
  return std::any_of(files_.begin(), files_.end(), [&](const auto& file) {
    if (!file || !file->written) return false;
    const std::string_view path = file->host_path;
    return path.size() == folder.size() + name.size() && path.starts_with(folder) && path.ends_with(name);
  });
}

bool HandleTable::AnyWritten() const {
  return std::any_of(files_.begin(), files_.end(), [](const auto& file) { return file && file->written; });
}

void HandleTable::Renamed(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (auto& file : files_) {
    if (!file) continue;
    const std::filesystem::path current(file->host_path);
    auto [end, rest] = std::mismatch(from.begin(), from.end(), current.begin(), current.end());
    if (end != from.end()) continue;
    std::filesystem::path moved = to;
    for (; rest != current.end(); ++rest) moved /= *rest;
    file->host_path = moved.native();
    file->renamed = true;
  }
}

bool HandleTable::IsDevice(uint8_t index) const {
  return (memory_.Word(At(*SftEntry(index), sft::DeviceInfo)) & device::IsDevice) != 0 && !files_[index];
}

bool HandleTable::IsConsole(uint8_t index) const {
  return IsDevice(index) && (memory_.Word(At(*SftEntry(index), sft::DeviceInfo)) & 0x03) != 0;
}

OpenFile* HandleTable::File(uint8_t index) { return files_[index] ? &*files_[index] : nullptr; }

uint8_t HandleTable::Access(uint8_t index) const {
  return memory_.Byte(At(*SftEntry(index), sft::OpenMode)) & AccessMask;
}

uint32_t HandleTable::Position(uint8_t index) const { return memory_.Dword(At(*SftEntry(index), sft::Position)); }

void HandleTable::SetPosition(uint8_t index, uint32_t position) {
  memory_.SetDword(At(*SftEntry(index), sft::Position), position);
}

void HandleTable::SetSize(uint8_t index, uint32_t size) { memory_.SetDword(At(*SftEntry(index), sft::Size), size); }

void HandleTable::MarkWritten(uint8_t index) {
  FarAddress info = At(*SftEntry(index), sft::DeviceInfo);
  memory_.SetWord(info, static_cast<uint16_t>(memory_.Word(info) & ~device::NotWritten));
  if (OpenFile* file = File(index)) file->written = true;
}

}  // namespace zv::pc::dos
