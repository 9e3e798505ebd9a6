// A Disk in front of another: it answers everything by asking the one it
// holds, so a wrapper overrides only what it changes (a backup before
// Write, writes kept elsewhere).
#pragma once

#include <memory>
#include <utility>

#include "platform/pc/disk.h"

namespace zv::pc {

class DiskWrapper : public Disk {
 public:
  explicit DiskWrapper(std::unique_ptr<Disk> inner) : Disk(inner->settings()), inner_(std::move(inner)) {}

  bool Present() const override { return inner_->Present(); }
  bool Writable() const override { return inner_->Writable(); }
  uint64_t SizeBytes() const override { return inner_->SizeBytes(); }
  bool Read(uint64_t lba, std::span<uint8_t> into) override { return inner_->Read(lba, into); }
  bool Write(uint64_t lba, std::span<const uint8_t> from) override { return inner_->Write(lba, from); }
  std::optional<machine::ContainerFormat> Format() const override { return inner_->Format(); }
  // Not forwarded: a wrapper that keeps writes elsewhere takes them all;
  // one that passes them on says so by forwarding this too.

 protected:
  Disk& inner() { return *inner_; }
  const Disk& inner() const { return *inner_; }

 private:
  std::unique_ptr<Disk> inner_;
};

}  // namespace zv::pc
