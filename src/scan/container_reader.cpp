#include "scan/container_reader.h"

namespace zv::scan {

ContainerOpening ReadContainer(machine::ContainerFormat format, const ImageBytes& file) {
  using machine::ContainerFormat;
  switch (format) {
    case ContainerFormat::VhdFixed:
    case ContainerFormat::VhdDynamic: return ReadVhd(file);
    case ContainerFormat::Vdi: return ReadVdi(file);
    case ContainerFormat::Qcow2: return ReadQcow2(file);
    case ContainerFormat::Vmdk: return ReadVmdk(file);
    case ContainerFormat::Raw:
    case ContainerFormat::Unsupported: break;
  }
  return ContainerOpening::Elsewhere();
}

}  // namespace zv::scan
