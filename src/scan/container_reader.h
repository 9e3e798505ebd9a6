// The disk inside a container file, read by the scan itself from the
// container's own bytes: no process, no socket, no copy of an archive's
// member. Read-only, and every offset and length the file gives is checked
// against the file's size and the disk's before it is used: a collection's
// images are anyone's bytes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/machine/container_format.h"
#include "scan/image_bytes.h"

namespace zv::scan {

struct ContainerOpening {
  // The guest's disk; it reads through the container's bytes, which must
  // outlive it.
  std::unique_ptr<ImageBytes> disk;
  // Why the container cannot be read, when it cannot (a sentence for the
  // record).
  std::string error;
  // A kind of the format this reader leaves to qemu's drivers (a VMDK
  // descriptor file, an encrypted qcow2, ...): neither a disk nor an error.
  bool elsewhere = false;

  static ContainerOpening Unreadable(std::string why) { return {nullptr, std::move(why), false}; }
  static ContainerOpening Elsewhere() { return {nullptr, {}, true}; }
};

ContainerOpening ReadContainer(machine::ContainerFormat format, const ImageBytes& file);

// Why the disk inside a container is not all in its file, when it is not:
// a differencing image whose sectors lie partly in a parent (a qcow2
// overlay, a VMDK snapshot, ...). The scan never opens that other file, and
// what it would read in its place is not the disk: whoever reads the
// container, the scan itself or qemu-nbd, asks this first.
std::optional<std::string> ParentImage(machine::ContainerFormat format, const ImageBytes& file);

// One reader a format, each over the whole file's bytes.
ContainerOpening ReadVhd(const ImageBytes& file);
ContainerOpening ReadVdi(const ImageBytes& file);
ContainerOpening ReadQcow2(const ImageBytes& file);
ContainerOpening ReadVmdk(const ImageBytes& file);
std::optional<std::string> VhdParent(const ImageBytes& file);
std::optional<std::string> VdiParent(const ImageBytes& file);
std::optional<std::string> Qcow2Parent(const ImageBytes& file);
std::optional<std::string> VmdkParent(const ImageBytes& file);

}  // namespace zv::scan
