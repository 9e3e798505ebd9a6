/*
 * Boots the virtual PC from the first drive in the configured order whose first sector passes the
 * signature check, and words the outcome for reports. BootStage::Run builds the starting registers
 * and a return frame, lets the guest run, and turns either the processor's stop event or a thrown
 * BootStageEnd into a BootReport. AskBiosAsDosLoads takes that report afterwards and calls the
 * BIOS through whatever vectors the boot left, so it belongs after Run.
 */
#include "platform/pc/boot_stage.h"

#include <array>
#include <cstdio>

namespace zv::pc {
namespace {

constexpr uint32_t SignatureOffset = 510;
// Where DOS kernels are loaded and entered: IBMBIO.COM and IO.SYS at
// 0070:0000, others at 0060:0000.
constexpr uint16_t SystemSegments[] = {0x0070, 0x0060};

std::string DriveText(uint8_t drive) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", drive);
  return text;
}

}  // namespace

// Off and NoBootSector name neither drive nor address, since Run leaves before it sets them.
std::string BootReport::Describe() const {
  const std::string where = " at " + AddressText(at);
  const std::string from = "boot from " + DriveText(drive) + ": ";
  switch (end) {
    case BootEnd::Off: return "boot: switched off";
    case BootEnd::NoBootSector: return "boot: no drive holds a boot sector";
    case BootEnd::HandedOver: return from + "handed over to the system" + where;
    case BootEnd::KeyWait: return from + "waits for a key" + where;
    case BootEnd::Bootstrap: return from + "called int 19h" + where;
    case BootEnd::NoSystem: return from + "called int 18h (no system)" + where;
    case BootEnd::Returned: return from + "returned from the boot sector";
    case BootEnd::Halted: return from + "halted" + where;
    case BootEnd::InvalidOpcode: return from + "invalid instruction" + where;
    case BootEnd::MemoryFault: return from + "ran into memory that holds no code" + where;
    case BootEnd::Reboot: return from + "jumped to the reset address";
    case BootEnd::BudgetSpent: return from + "still running when its instruction budget ran out" + where;
  }
  return "boot";
}

std::string BootEndName(BootEnd end) {
  switch (end) {
    case BootEnd::Off: return "off";
    case BootEnd::NoBootSector: return "no-boot-sector";
    case BootEnd::HandedOver: return "handed-over";
    case BootEnd::KeyWait: return "key-wait";
    case BootEnd::Bootstrap: return "int-19h";
    case BootEnd::NoSystem: return "int-18h";
    case BootEnd::Returned: return "returned";
    case BootEnd::Halted: return "halted";
    case BootEnd::InvalidOpcode: return "invalid-instruction";
    case BootEnd::MemoryFault: return "memory-fault";
    case BootEnd::Reboot: return "reset";
    case BootEnd::BudgetSpent: return "budget";
  }
  return "unknown";
}

void AskBiosAsDosLoads(Cpu& cpu, const BootReport& boot, uint64_t budget) {
  if (boot.end == BootEnd::Off || boot.end == BootEnd::NoBootSector) return;
  Registers equipment, memory, reset, read;
  reset.set_dl(boot.drive);
  read.ax = 0x0201;  // one sector: cylinder 0, head 0, sector 1
  read.cx = 0x0001;
  read.set_dl(boot.drive);
  read.es = machine::DosDiskBufferSegment;
  // The call budget belongs to the whole Cpu, so the program's value is kept here and put back on
  // each way out.
  const uint64_t program_budget = cpu.CallBudget();
  cpu.SetCallBudget(budget);
  // One try block covers the four calls: when one runs into a GuestCodeFault, those after it are
  // not made and the function returns normally.
  try {
    cpu.Interrupt(0x11, equipment);
    cpu.Interrupt(0x12, memory);
    cpu.Interrupt(0x13, reset);
    cpu.Interrupt(0x13, read);
  } catch (const GuestCodeFault&) {
  } catch (...) {
    cpu.SetCallBudget(program_budget);
    throw;
  }
  cpu.SetCallBudget(program_budget);
}

BootStage::BootStage(Cpu& cpu, Memory& memory, BiosDisk& disk, const machine::BootSettings& settings)
    : cpu_(cpu), memory_(memory), disk_(disk), settings_(settings) {}

// A BIOS reads the first sector itself, not through the int 13h vector,
// and takes it only with the boot signature.
bool BootStage::LoadBootSector(uint8_t drive) {
  Disk* disk = disk_.Find(drive);
  // A missing drive, or one that is not present, counts as having no boot sector, so Run moves on
  // to the next in the order.
  if (disk == nullptr || !disk->Present()) return false;
  std::array<uint8_t, SectorBytes> sector{};
  if (!disk->Read(0, sector)) return false;
  if (sector[SignatureOffset] != 0x55 || sector[SignatureOffset + 1] != 0xAA) return false;
  memory_.WriteBlock(BootSectorAddress.Linear(), sector);
  return true;
}

BootReport BootStage::Run() {
  BootReport report;
  if (!settings_.enabled) return report;
  report.end = BootEnd::NoBootSector;
  bool loaded = false;
  for (uint8_t drive : settings_.order) {
    if (LoadBootSector(drive)) {
      report.drive = drive;
      loaded = true;
      break;
    }
  }
  if (!loaded) return report;

  GuestState state;
  state.regs.dx = report.drive;
  state.regs.flags = FlagInterrupt;
  // The stack starts at 0000:7C00 and grows down, away from the sector loaded just above it.
  state.ss = 0x0000;
  state.sp = BootSectorAddress.offset;
  state.cs = BootSectorAddress.segment;
  state.ip = BootSectorAddress.offset;
  // A boot sector that returns comes back to the machine.
  const FarAddress back = cpu_.ProgramReturn();
  // Pushed in the order INT uses, so RETF and IRET both find the return address: flags go to
  // 7BFEh, segment to 7BFCh, offset to 7BFAh, where SP ends.
  for (uint16_t word : {state.regs.flags, back.segment, back.offset}) {
    state.sp = static_cast<uint16_t>(state.sp - 2);
    memory_.WriteWord(FarAddress{state.ss, state.sp}.Linear(), word);
  }

  running_ = true;
  cpu_.WatchSegments(SystemSegments);
  try {
    const GuestEvent event = cpu_.RunGuest(state, settings_.budget);
    report.at = event.at;
    switch (event.stop) {
      case GuestStop::Callback: report.end = BootEnd::Returned; break;
      case GuestStop::Watched: report.end = BootEnd::HandedOver; break;
      case GuestStop::Halted: report.end = BootEnd::Halted; break;
      case GuestStop::InvalidOpcode: report.end = BootEnd::InvalidOpcode; break;
      case GuestStop::MemoryFault: report.end = BootEnd::MemoryFault; break;
      case GuestStop::Reboot: report.end = BootEnd::Reboot; break;
      // RunGuest carries on after an Unassigned stop instead of returning it, so what arrives here
      // is a spent budget.
      case GuestStop::Unassigned:
      case GuestStop::BudgetSpent: report.end = BootEnd::BudgetSpent; break;
    }
  } catch (const BootStageEnd& end) {
    report.end = end.end;
    report.at = end.at;
  } catch (...) {
    // Other exceptions go on to the caller, but the flag and the watched segments are reset first;
    // otherwise Running() would still report a boot in progress.
    running_ = false;
    cpu_.WatchSegments({});
    throw;
  }
  running_ = false;
  cpu_.WatchSegments({});
  return report;
}

}  // namespace zv::pc
