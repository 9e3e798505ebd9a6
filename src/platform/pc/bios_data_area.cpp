/*
 * Fills in the equipment word, memory size, keyboard, disk and CRTC port fields of the BIOS data
 * area from the settings, for later readers of low memory.
 */
#include "platform/pc/bios_data_area.h"

namespace zv::pc {

void InitBiosDataArea(Memory& memory, const BiosDataSettings& settings) {
  // Bit 0 diskette drives present, bits 6-7 their number less one, bits 4-5
  // initial video mode 80 x 25 colour.
  uint16_t equipment = 0x0020;
  if (settings.diskette_drives > 0) {
    equipment |= 0x0001;
    // Two drives give (2 - 1) & 3 = 1, shifted to 40h, so the word becomes 0061h.
    equipment |= static_cast<uint16_t>(((settings.diskette_drives - 1) & 3) << 6);
  }
  memory.WriteWord(bda::At(bda::Equipment), equipment);
  memory.WriteWord(bda::At(bda::MemorySizeKb), settings.base_memory_kb);
  memory.Write(bda::At(bda::KeyboardFlags), 0);
  // Head equal to tail marks the key buffer as empty.
  memory.WriteWord(bda::At(bda::KeyboardHead), bda::KeyboardBuffer);
  memory.WriteWord(bda::At(bda::KeyboardTail), bda::KeyboardBuffer);
  memory.Write(bda::At(bda::DisketteStatus), 0);
  memory.WriteWord(bda::At(bda::CrtcPort), 0x3D4);
  memory.Write(bda::At(bda::HardDiskStatus), 0);
  memory.Write(bda::At(bda::HardDiskCount), settings.hard_disks);
}

}  // namespace zv::pc
