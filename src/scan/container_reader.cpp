/*
 * Picks the format's own reader for a container and passes its answer back unchanged.
 * ReadContainer asks ParentImage first, so an image that leans on another file comes back
 * unreadable, with that reason as its error, before its reader runs.
 */
#include "scan/container_reader.h"

namespace zv::scan {

// Raw and Unsupported name no parent here, so for them an empty answer means the question was not
// asked of the bytes.
std::optional<std::string> ParentImage(machine::ContainerFormat format, const ImageBytes& file) {
  using machine::ContainerFormat;
  switch (format) {
    case ContainerFormat::VhdFixed:
    case ContainerFormat::VhdDynamic: return VhdParent(file);
    case ContainerFormat::Vdi: return VdiParent(file);
    case ContainerFormat::Qcow2: return Qcow2Parent(file);
    case ContainerFormat::Vmdk: return VmdkParent(file);
    case ContainerFormat::Raw:
    case ContainerFormat::Unsupported: break;
  }
  return std::nullopt;
}

ContainerOpening ReadContainer(machine::ContainerFormat format, const ImageBytes& file) {
  using machine::ContainerFormat;
  if (auto parent = ParentImage(format, file)) return ContainerOpening::Unreadable(std::move(*parent));
  switch (format) {
    case ContainerFormat::VhdFixed:
    case ContainerFormat::VhdDynamic: return ReadVhd(file);
    case ContainerFormat::Vdi: return ReadVdi(file);
    case ContainerFormat::Qcow2: return ReadQcow2(file);
    case ContainerFormat::Vmdk: return ReadVmdk(file);
    case ContainerFormat::Raw:
    case ContainerFormat::Unsupported: break;
  }
  // Raw and Unsupported end here, as neither a disk nor an error.
  return ContainerOpening::Elsewhere();
}

}  // namespace zv::scan
