#include "platform/pc/nbd_disk.h"

#include <libnbd.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zv::pc {
namespace {

std::string LastError() {
  const char* text = nbd_get_error();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

void NbdDisk::HandleCloser::operator()(nbd_handle* handle) const {
  // Closing the handle ends qemu-nbd too; it flushes what it holds first.
  nbd_shutdown(handle, 0);
  nbd_close(handle);
}

NbdDisk::NbdDisk(const machine::DiskSettings& settings, machine::ContainerFormat format, Access access)
    : Disk(settings), handle_(nbd_create()) {
  const std::string image = settings.image.string();
  if (!handle_) throw DiskOpenError(image + ": cannot start the disk library: " + LastError());
  writable_ = access == Access::ReadWrite && ::access(image.c_str(), W_OK) == 0;
  // The format is given, never probed: a guest could otherwise write a
  // header into a raw image and have it read as a container next time.
  std::vector<std::string> words{"qemu-nbd", "--format=" + std::string(machine::QemuDriverName(format)),
                                 "--cache=writeback", "--aio=threads"};
  if (!writable_) words.push_back("--read-only");
  words.push_back("--");
  words.push_back(image);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (nbd_connect_systemd_socket_activation(handle_.get(), argv.data()) == -1) {
    throw DiskOpenError(image + ": cannot open it as a " + std::string(machine::ContainerName(format)) +
                        " image through qemu-nbd: " + LastError());
  }
  const int64_t size = nbd_get_size(handle_.get());
  if (size < 0) throw DiskOpenError(image + ": qemu-nbd gives no size: " + LastError());
  size_ = static_cast<uint64_t>(size);
}

NbdDisk::~NbdDisk() = default;

bool NbdDisk::Read(uint64_t lba, std::span<uint8_t> into) {
  if (!Holds(lba, into.size())) return false;
  return nbd_pread(handle_.get(), into.data(), into.size(), lba * SectorBytes, 0) == 0;
}

bool NbdDisk::Write(uint64_t lba, std::span<const uint8_t> from) {
  if (!writable_ || !Holds(lba, from.size())) return false;
  if (nbd_pwrite(handle_.get(), from.data(), from.size(), lba * SectorBytes, 0) != 0) return false;
  return nbd_flush(handle_.get(), 0) == 0;
}

}  // namespace zv::pc
