// Disk images of any size and geometry under the BIOS disk service, the
// IDE controller and, for some inputs, a whole automatic pass of the
// program. The input:
//
//   byte 0      hard disk heads - 1          byte 1  sectors per track - 1
//   byte 2      where the diskette's bytes start, in 256ths of the rest
//   byte 3      bits 0-1 whole run (none, "A", "A NF", "A NP"),
//               bit 2 hard disk write-protected, bit 3 on the IDE slave,
//               bits 4-6 the diskette's size: as given, or its bytes
//               followed by zeros up to 360K, 720K, 1.2M, 1.44M, 2.88M,
//               one byte more than 1.44M, one sector less than 1.44M
//   bytes 4-5   zero sectors added after the hard disk's bytes (sparse)
//   byte 6      number of requests, each 8 bytes, that follow
//   the rest    the hard disk's bytes, then the diskette's
//
// Every request ends with a BIOS status or an IDE status; the images are
// temporary copies, so writes are welcome.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_machine.h"
#include "platform/frontend/headless_console.h"
#include "platform/machine/load_machine.h"
#include "platform/pc/ide_controller.h"
#include "platform/pc/virtual_pc.h"

namespace {

using zv::Registers;
namespace fs = std::filesystem;

constexpr size_t HeaderBytes = 7;
constexpr size_t RequestBytes = 8;
constexpr uint64_t CallBudget = 200'000;

// The machine does not boot: random boot code would leave the int 13h
// vector anywhere, and the boot is boot_sector's to try.
std::string MachineToml(unsigned heads, unsigned sectors_per_track, bool write_protected, bool slave) {
  return "[boot]\nenabled = false\n\n[[disk]]\ndrive = 0x80\nimage = \"disks/hdd.img\"\nheads = " + std::to_string(heads) +
         "\nsectors-per-track = " + std::to_string(sectors_per_track) + "\nide = \"" +
         (slave ? "primary-slave" : "primary-master") + "\"\nwrite-protected = " + (write_protected ? "true" : "false") +
         "\n\n[[disk]]\ndrive = 0x00\nimage = \"disks/floppy.img\"\nide = \"none\"\n";
}

// Drives the BIOS knows and some it does not.
uint8_t Drive(uint8_t byte) {
  constexpr uint8_t drives[] = {0x80, 0x00, 0x81, 0x01, 0xFF, 0x7F};
  return drives[byte % std::size(drives)];
}

void BiosRequest(zv::pc::VirtualPc& pc, std::span<const uint8_t> r, bool direct) {
  Registers regs;
  regs.set_ah(r[1] % 10);  // 00h-09h: the functions served and their neighbours
  regs.set_al(r[2]);
  regs.set_ch(r[3]);
  regs.set_cl(r[4]);
  regs.set_dh(r[5]);
  regs.set_dl(Drive(r[6]));
  // The buffer anywhere in the first MiB, the ROM and the adapter's window
  // included, and across the wrap at 1 MiB.
  regs.es = static_cast<uint16_t>(r[7] << 8);
  regs.bx = static_cast<uint16_t>((r[7] & 0x0F) << 12);
  if (direct) {
    pc.CallFarWithFlags(zv::FarAddress{0xF000, 0xEC59}, regs);
  } else {
    pc.Interrupt(0x13, regs);
  }
}

void IdeRequest(zv::pc::VirtualPc& pc, std::span<const uint8_t> r) {
  namespace ide = zv::pc::ide;
  pc.OutByte(ide::DriveHead, r[1]);
  pc.OutByte(ide::SectorCount, r[2]);
  pc.OutByte(ide::SectorNumber, r[3]);
  pc.OutByte(ide::CylinderLow, r[4]);
  pc.OutByte(ide::CylinderHigh, r[5]);
  const uint8_t commands[] = {ide::ReadSectors, ide::IdentifyDevice, ide::ReadSectors + 1, 0x91, 0x10, r[6]};
  pc.OutByte(ide::Status, commands[r[6] % std::size(commands)]);
  // Up to two sectors and a bit more: past the end of a transfer the data
  // port must give nothing more.
  const unsigned words = (r[7] % 4) * 128 + (r[7] >> 2);
  for (unsigned i = 0; i < words; ++i) {
    if ((pc.InByte(ide::Status) & ide::DataRequest) == 0) break;
    pc.InWord(ide::Data);
  }
  pc.InByte(ide::Error);
  pc.InByte(ide::AltStatus);
}

void PortRequest(zv::pc::VirtualPc& pc, std::span<const uint8_t> r) {
  const uint16_t ports[] = {0x1F0, 0x1F1, 0x1F2, 0x1F3, 0x1F4, 0x1F5, 0x1F6, 0x1F7, 0x3F6};
  for (size_t i = 1; i + 1 < RequestBytes; i += 2) {
    const uint16_t port = ports[r[i] % std::size(ports)];
    if (r[i] & 0x80) {
      pc.OutByte(port, r[i + 1]);
    } else if (port == 0x1F0) {
      pc.InWord(port);
    } else {
      pc.InByte(port);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zv::fuzz::FuzzMachine machine;
  if (size < HeaderBytes) return 0;
  const std::span<const uint8_t> input(data, size);
  const unsigned heads = 1 + input[0] % 255;
  const unsigned sectors_per_track = 1 + input[1] % 63;
  const unsigned run = input[3] & 3;
  const bool write_protected = (input[3] & 4) != 0;
  const bool slave = (input[3] & 8) != 0;
  const uint64_t extra_sectors = input[4] | (input[5] << 8);
  const size_t requests_at = HeaderBytes;
  const size_t request_count = std::min<size_t>(input[6], (size - requests_at) / RequestBytes);
  const auto requests = input.subspan(requests_at, request_count * RequestBytes);
  const auto images = input.subspan(requests_at + requests.size());
  const size_t split = images.size() * input[2] / 256;

  machine.Reset();
  const fs::path hdd = machine.folder() / "disks/hdd.img";
  machine.Put(hdd, images.first(split));
  if (extra_sectors != 0) fs::resize_file(hdd, split + extra_sectors * 512);
  const fs::path floppy = machine.folder() / "disks/floppy.img";
  machine.Put(floppy, images.subspan(split));
  constexpr uint64_t DisketteSizes[] = {0, 368640, 737280, 1228800, 1474560, 2949120, 1474561, 1474048};
  const uint64_t diskette_size = DisketteSizes[(input[3] >> 4) & 7];
  if (diskette_size > images.size() - split) fs::resize_file(floppy, diskette_size);
  const std::string toml = MachineToml(heads, sectors_per_track, write_protected, slave);
  machine.Put(machine.folder() / "machine.toml", std::span(reinterpret_cast<const uint8_t*>(toml.data()), toml.size()));

  const zv::machine::MachineConfig config = zv::machine::LoadMachine(machine.folder());
  {
    zv::frontend::HeadlessConsole console;
    zv::pc::VirtualPc pc(config, console, "");
    pc.cpu().SetCallBudget(CallBudget);
    bool vector_lost = false;
    for (size_t at = 0; at < requests.size(); at += RequestBytes) {
      const auto r = requests.subspan(at, RequestBytes);
      switch (r[0] % 4) {
        case 0:
          // A read into the vector table leaves int 13h wherever the
          // sector says: the call through it may not come back, as it
          // would not on a real PC, and the requests after it go direct.
          if (vector_lost) break;
          try {
            BiosRequest(pc, r, false);
          } catch (const zv::pc::GuestCodeFault&) {
            vector_lost = true;
          }
          break;
        case 1: BiosRequest(pc, r, true); break;
        case 2: IdeRequest(pc, r); break;
        default: PortRequest(pc, r); break;
      }
    }
  }
  if (run != 0) {
    const char* tails[] = {"", "A", "A NF", "A NP"};
    machine.Run(config, tails[run], "");
  }
  machine.CheckNothingOutside();
  return 0;
}
