// A raw image file on the host, read and written in place a sector at a
// time. A missing image is not an error: it is an empty diskette drive.
#pragma once

#include "platform/pc/disk.h"

namespace zv::pc {

class RawDiskImage final : public Disk {
 public:
  enum class Access { ReadWrite, ReadOnly };

  // ReadWrite falls back to reading only when the host refuses writing.
  explicit RawDiskImage(const machine::DiskSettings& settings, Access access = Access::ReadWrite);
  ~RawDiskImage() override;

  bool Present() const override { return fd_ >= 0; }
  bool Writable() const override { return writable_; }
  uint64_t SizeBytes() const override { return size_; }
  bool Read(uint64_t lba, std::span<uint8_t> into) override;
  bool Write(uint64_t lba, std::span<const uint8_t> from) override;

 private:
  int fd_ = -1;
  bool writable_ = false;
  uint64_t size_ = 0;
};

}  // namespace zv::pc
