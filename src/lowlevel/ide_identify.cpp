#include "lowlevel/ide_identify.h"

#include "lowlevel/ide_ports.h"

namespace zv::lowlevel {
namespace {

using namespace ide;

// Polls the status register until BSY drops. A bus nobody drives reads FFh,
// BSY included, and would never drop it: that ends the wait at once. A
// device that keeps BSY past the bound is given up.
IdeBusState WaitWhileBusy(Platform& pc) {
  for (uint32_t reads = 0; reads < IdeBusyWaitReads; ++reads) {
    const uint8_t status = pc.InByte(StatusCommandPort);
    if (status == StatusFloatingBus) return IdeBusState::Floating;
    if ((status & StatusBusy) == 0) return IdeBusState::Ready;
  }
  return IdeBusState::Busy;
}

}  // namespace

IdeBusState IdentifyDisk(Platform& pc, int index, bool selected_stuck, IdentifyBuffer& buffer) {
  buffer.fill(0);
  // The registers may only be written while the device selected now is not
  // busy. Whether that one gets ready or not, the disk asked next decides
  // alone what is shown: a slave is worth asking even when the master before
  // it never answered, and waiting for that master once more would only
  // double the time the list takes.
  if (!selected_stuck) WaitWhileBusy(pc);
  pc.OutByte(ControlPort, ControlNoInterrupt);
  pc.OutByte(DriveHeadPort, static_cast<uint8_t>(index * 16 + DriveHeadMaster));
  pc.OutByte(StatusCommandPort, CommandIdentifyDevice);
  const IdeBusState state = WaitWhileBusy(pc);
  if (state != IdeBusState::Ready) return state;
  for (size_t word = 0; word < IdentifyBytes / 2; ++word) {
    const uint16_t value = pc.InWord(DataPort);
    buffer[word * 2] = static_cast<uint8_t>(value >> 8);
    buffer[word * 2 + 1] = static_cast<uint8_t>(value & 0xFF);
  }
  return IdeBusState::Ready;
}

std::string_view IdentifyText(const IdentifyBuffer& buffer, size_t offset, size_t length) {
  return {reinterpret_cast<const char*>(buffer.data() + offset), length};
}

}  // namespace zv::lowlevel
