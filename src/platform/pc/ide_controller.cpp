/*
 * Plays the ATA drives behind the task-file ports. Out latches the parameter registers, and a
 * write to the command port makes Command act on them for the selected device, so they must be set
 * first. Reading sectors and identifying both fill the device's buffer and raise DRQ; InData then
 * hands it out word by word and fetches the next sector when one is used up. The parameter
 * registers are common to both devices, while status, error, buffer and transfer progress belong
 * to each.
 */
#include "platform/pc/ide_controller.h"

#include <algorithm>
#include <string_view>

namespace zv::pc {
namespace {

constexpr uint8_t ReadyStatus = ide::Ready | ide::SeekComplete;
constexpr uint8_t SoftReset = 0x04;  // device control bit 2

// Low byte first, the order in which InData joins the bytes again.
void PutWord(std::array<uint8_t, SectorBytes>& buffer, size_t word, uint16_t value) {
  buffer[word * 2] = static_cast<uint8_t>(value & 0xFF);
  buffer[word * 2 + 1] = static_cast<uint8_t>(value >> 8);
}

// ATA text: two characters a word, the first in the high byte, padded
// with blanks to the field's length.
void PutText(std::array<uint8_t, SectorBytes>& buffer, size_t first_word, size_t words, std::string_view text) {
  // "ABC" in two words becomes 4142h and 4320h. Text longer than the field is cut off.
  for (size_t i = 0; i < words; ++i) {
    const auto high = static_cast<uint8_t>(2 * i < text.size() ? text[2 * i] : ' ');
    const auto low = static_cast<uint8_t>(2 * i + 1 < text.size() ? text[2 * i + 1] : ' ');
    PutWord(buffer, first_word + i, static_cast<uint16_t>((high << 8) | low));
  }
}

}  // namespace

// The disks are not owned and must outlive the controller. Those at other positions are ignored,
// and of two at the same position the later one stays.
IdeController::IdeController(const std::vector<Disk*>& disks) {
  for (Disk* disk : disks) {
    if (disk->settings().ide == machine::IdePosition::PrimaryMaster) devices_[0].disk = disk;
    if (disk->settings().ide == machine::IdePosition::PrimarySlave) devices_[1].disk = disk;
  }
}

bool IdeController::HandlesPort(uint16_t port) const {
  return (port >= ide::Data && port <= ide::Status) || port == ide::AltStatus;
}

uint8_t IdeController::In(uint16_t port) {
  // Nobody drives the bus: the pull-ups make every register read FFh.
  if (Floating()) return 0xFF;
  Device& device = Selected();
  // A disk set to busy shows BSY on every register. The test needs a disk, so it comes after the
  // one for an empty position.
  if (device.disk->settings().ide_busy) return ide::Busy;
  switch (port) {
    case ide::Data: return static_cast<uint8_t>(InData() & 0xFF);
    case ide::Error: return device.error;
    case ide::SectorCount: return sector_count_;
    case ide::SectorNumber: return sector_number_;
    case ide::CylinderLow: return cylinder_low_;
    case ide::CylinderHigh: return cylinder_high_;
    // Bits 7 and 5 read as 1 whatever was written: 10h comes back as B0h.
    case ide::DriveHead: return static_cast<uint8_t>(drive_head_ | 0xA0);
    case ide::Status:
    case ide::AltStatus: return device.status;
    default: return 0xFF;
  }
}

uint16_t IdeController::InData() {
  if (Floating()) return 0xFFFF;
  Device& device = Selected();
  // Without DRQ there is nothing to hand out, and the position in the buffer stays put.
  if (device.disk->settings().ide_busy || !(device.status & ide::DataRequest)) return 0x0000;
  // Taken before anything below, because LoadSector overwrites the buffer.
  const uint16_t value =
      static_cast<uint16_t>(device.buffer[device.word * 2] | (device.buffer[device.word * 2 + 1] << 8));
  if (++device.word < SectorBytes / 2) return value;
  device.word = 0;
  // The count includes the sector just emptied. With a count of 2, word 256 leaves 1 and loads the
  // next sector; word 512 leaves 0 and ends the transfer. If that load fails, this word is still
  // returned and the error shows in the status.
  if (--device.sectors_left == 0) {
    device.status = ReadyStatus;  // the last word is out: DRQ drops
    device.reading = false;
  } else if (device.reading) {
    LoadSector(device);
  }
  return value;
}

void IdeController::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case ide::Error: features_ = value; return;
    case ide::SectorCount: sector_count_ = value; return;
    case ide::SectorNumber: sector_number_ = value; return;
    case ide::CylinderLow: cylinder_low_ = value; return;
    case ide::CylinderHigh: cylinder_high_ = value; return;
    case ide::DriveHead: drive_head_ = value; return;
    case ide::Status:
      // Commands to an empty position or a busy disk are dropped, though the other registers take
      // their values regardless.
      if (!Floating() && !Selected().disk->settings().ide_busy) Command(Selected(), value);
      return;
    case ide::AltStatus:
      // Only the change of the bit from 0 to 1 resets, so writing 04h twice resets once. control_
      // must therefore be updated after the comparison.
      if ((value & SoftReset) && !(control_ & SoftReset)) Reset();
      control_ = value;
      return;
    default: return;
  }
}

// Resets both devices, whichever is selected. Sector count 1, sector number 1 and cylinder 0 are
// the signature by which software recognises an ATA disk; A0h selects the master again.
void IdeController::Reset() {
  for (Device& device : devices_) {
    device.status = ReadyStatus;
    device.error = 0x01;
    device.sectors_left = 0;
    device.reading = false;
  }
  sector_count_ = 1;
  sector_number_ = 1;
  cylinder_low_ = cylinder_high_ = 0;
  drive_head_ = 0xA0;
}

void IdeController::Command(Device& device, uint8_t command) {
  // A new command abandons any transfer in progress. The status is not touched here, so each
  // branch has to set it.
  device.error = 0;
  device.word = 0;
  device.reading = false;
  switch (command) {
    case ide::ReadSectors:
    case ide::ReadSectors + 1:  // the same without retries
      StartRead(device);
      return;
    case ide::IdentifyDevice:
      Identify(device);
      return;
    case 0x91:  // INITIALIZE DEVICE PARAMETERS: the geometry is fixed, accept it
    case 0xEF:  // SET FEATURES
      device.status = ReadyStatus;
      return;
    default:
      if ((command & 0xF0) == 0x10) {  // RECALIBRATE
        device.status = ReadyStatus;
        return;
      }
      Fail(device, ide::Aborted);
      return;
  }
}

void IdeController::Fail(Device& device, uint8_t error) {
  device.error = error;
  // DRQ is left out, so InData yields 0 until another command succeeds.
  device.status = ReadyStatus | ide::ErrorBit;
  device.sectors_left = 0;
  device.reading = false;
}

void IdeController::StartRead(Device& device) {
  const Disk& disk = *device.disk;
  // Bit 6 set means LBA: drive/head E0h, cylinder 01h and 02h, sector 03h give block 010203h.
  // Otherwise the registers hold cylinder, head and sector, which the disk's geometry may refuse.
  if (drive_head_ & 0x40) {
    device.next_lba = (uint64_t{drive_head_ & 0x0Fu} << 24) | (uint64_t{cylinder_high_} << 16) |
                      (uint64_t{cylinder_low_} << 8) | sector_number_;
  } else {
    const uint32_t cylinder = (uint32_t{cylinder_high_} << 8) | cylinder_low_;
    const auto lba = disk.Lba(cylinder, drive_head_ & 0x0Fu, sector_number_);
    if (!lba) {
      Fail(device, ide::IdNotFound);
      return;
    }
    device.next_lba = *lba;
  }
  // The register has 8 bits, and 0 stands for 256 sectors.
  device.sectors_left = sector_count_ == 0 ? 256 : sector_count_;
  device.reading = true;
  LoadSector(device);
}

// Serves the first sector from StartRead and the following ones from InData. The block number
// advances only after a successful read; on failure Fail has already set the status, so both
// callers can ignore the result.
bool IdeController::LoadSector(Device& device) {
  if (!device.disk->Read(device.next_lba, device.buffer)) {
    Fail(device, ide::IdNotFound);
    return false;
  }
  ++device.next_lba;
  device.word = 0;
  device.status = ReadyStatus | ide::DataRequest;
  return true;
}

void IdeController::Identify(Device& device) {
  const Disk& disk = *device.disk;
  const auto& settings = disk.settings();
  auto& buffer = device.buffer;
  // Words not set below must read as 0, not as remains of an earlier sector.
  buffer.fill(0);
  const uint32_t cylinders = std::min<uint32_t>(disk.Cylinders(), 16383);
  // The largest count that 28-bit LBA can express.
  const uint64_t sectors = std::min<uint64_t>(disk.WholeSectors(), 0x0FFFFFFF);
  // 16383 cylinders, 16 heads and 63 sectors make 16514064, or FBFC10h: word 57 gets FC10h and
  // word 58 gets 00FBh.
  const uint64_t chs_sectors = uint64_t{cylinders} * settings.heads * settings.sectors_per_track;
  PutWord(buffer, 0, 0x0040);  // fixed disk
  PutWord(buffer, 1, static_cast<uint16_t>(cylinders));
  PutWord(buffer, 3, settings.heads);
  PutWord(buffer, 6, settings.sectors_per_track);
  PutText(buffer, 10, 10, settings.serial);
  PutWord(buffer, 20, 0x0003);  // dual-ported buffer with read cache
  PutWord(buffer, 21, 0x0200);  // of 256 KiB
  PutWord(buffer, 22, 4);       // ECC bytes on READ/WRITE LONG
  PutText(buffer, 23, 4, settings.firmware);
  PutText(buffer, 27, 20, settings.model);
  PutWord(buffer, 49, 0x0200);  // LBA supported
  PutWord(buffer, 53, 0x0001);  // words 54-58 valid
  PutWord(buffer, 54, static_cast<uint16_t>(cylinders));
  PutWord(buffer, 55, settings.heads);
  PutWord(buffer, 56, settings.sectors_per_track);
  PutWord(buffer, 57, static_cast<uint16_t>(chs_sectors & 0xFFFF));
  PutWord(buffer, 58, static_cast<uint16_t>(chs_sectors >> 16));
  PutWord(buffer, 60, static_cast<uint16_t>(sectors & 0xFFFF));
  PutWord(buffer, 61, static_cast<uint16_t>(sectors >> 16));
  // One buffer and no more: `reading` was cleared by Command, so InData ends after 256 words
  // without going to the disk.
  device.sectors_left = 1;
  device.word = 0;
  device.status = ReadyStatus | ide::DataRequest;
}

}  // namespace zv::pc
