// A raw image file on the host, read and written in place a sector at a
// time. A missing image is not an error: it is an empty diskette drive.
// One found raw by its content (machine.toml pins no format) keeps being
// raw: a write that would make its first or last sector a container's
// header is refused, or the next run would open a different disk, one
// whose layout and backing file the guest chose.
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
  std::optional<std::string> WriteRefusal(uint64_t lba, std::span<const uint8_t> from) const override;
  bool WriteAsked(uint64_t lba, std::span<const uint8_t> from) override;
  std::optional<machine::ContainerFormat> Format() const override { return machine::ContainerFormat::Raw; }

 private:
  bool ReadAt(uint64_t at, std::span<uint8_t> into) const;

  int fd_ = -1;
  bool writable_ = false;
  uint64_t size_ = 0;
};

}  // namespace zv::pc
