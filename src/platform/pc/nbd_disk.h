// A disk image in a container format (VHD, qcow2, VMDK, VDI), read and
// written in place through libnbd and a qemu-nbd that libnbd starts for
// this disk alone, over a socket only the two of them hold (systemd socket
// activation). No format code of ours: QEMU's drivers keep the container
// consistent, so that `qemu-img check` and the emulator that made it still
// open it after a restore or a cure.
#pragma once

#include <memory>
#include <stdexcept>

#include "platform/machine/container_format.h"
#include "platform/pc/disk.h"

struct nbd_handle;

namespace zv::pc {

class NbdDisk final : public Disk {
 public:
  enum class Access { ReadWrite, ReadOnly };
  // A qcow2 may lie over a backing file that its header names: a
  // machine's own overlay follows one that lies beside it (and refuses any
  // other); an image from a collection reads as if it had none.
  enum class Backing { Follow, Ignore };

  // Starts the server and connects; throws DiskOpenError, naming the image,
  // when either fails, or when a VMDK descriptor names an extent, or a
  // followed qcow2 a backing file, outside the image's folder. ReadWrite falls back to reading only when the host will
  // not let us write the file.
  NbdDisk(const machine::DiskSettings& settings, machine::ContainerFormat format, Access access = Access::ReadWrite,
          Backing backing = Backing::Follow);
  ~NbdDisk() override;

  bool Present() const override { return true; }
  bool Writable() const override { return writable_; }
  uint64_t SizeBytes() const override { return size_; }
  bool Read(uint64_t lba, std::span<uint8_t> into) override;
  // Flushed before it returns: a written sector is in the file, as with raw.
  bool Write(uint64_t lba, std::span<const uint8_t> from) override;
  std::optional<machine::ContainerFormat> Format() const override { return format_; }

 private:
  struct HandleCloser {
    void operator()(nbd_handle* handle) const;
  };
  std::unique_ptr<nbd_handle, HandleCloser> handle_;
  machine::ContainerFormat format_;
  bool writable_ = false;
  uint64_t size_ = 0;
};

class DiskOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zv::pc
