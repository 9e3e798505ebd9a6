#include "platform/pc/virtual_pc.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lowlevel/platform.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/rom.h"
#include "platform/pc/service_addresses.h"

namespace zv::pc {
namespace {

constexpr auto WorkingShowInterval = std::chrono::microseconds(1'000'000 / 30);
// A terminal delay sleeps in slices this long, looking for an interrupt
// between them.
constexpr uint64_t DelaySliceMs = 30;
constexpr uint32_t BellHz = 896;
constexpr uint64_t BellUs = 120'000;
constexpr uint16_t IdleCall = 0x1680;
constexpr uint32_t TickField = bda::At(bda::TimerTicks);

std::vector<std::unique_ptr<Disk>> OpenDisks(const machine::MachineConfig& config, const DiskOpener& open_disk) {
  std::vector<std::unique_ptr<Disk>> disks;
  for (const auto& settings : config.disks) {
    auto disk = open_disk(settings);
    if (!disk) throw std::runtime_error("[[disk]] image: cannot open " + settings.image.string());
    disks.push_back(std::move(disk));
  }
  return disks;
}

std::vector<Disk*> Pointers(const std::vector<std::unique_ptr<Disk>>& disks) {
  std::vector<Disk*> pointers;
  for (const auto& disk : disks) pointers.push_back(disk.get());
  return pointers;
}

bool TouchesTicks(uint32_t linear, size_t size) {
  return linear < TickField + 5 && uint64_t{linear} + size > TickField;
}

}  // namespace

VirtualPc::VirtualPc(const machine::MachineConfig& config, Console& console, std::string command_tail,
                     const DiskOpener& open_disk,
                     const InputQueueMaker& make_input)
    : config_(config),
      console_(console),
      clock_(config_.clock, console.Interactive()),
      memory_(vga_),
      disks_(OpenDisks(config_, open_disk)),
      speaker_(clock_, console_),
      ide_(Pointers(disks_)),
      bios_disk_(memory_, Pointers(disks_)),
      cpu_(memory_, *this, ProgramCodeSegment(config_.dos.psp_segment)),
      int13_(cpu_, memory_, bios_disk_, config_),
      input_((make_input ? make_input : MakeInputQueue)(console_, clock_, [this] { return Screen(); })),
      keyboard_(*input_, memory_),
      mouse_(*input_),
      video_(memory_, vga_, [this] { Bell(); }),
      system_(memory_, clock_, config_.dos.environment, [this](uint64_t us) { Delay(us); }),
      dos_(memory_, clock_, config_, std::move(command_tail)),
      boot_(cpu_, memory_, bios_disk_, config_.boot),
      last_working_show_(std::chrono::steady_clock::now()) {
  memory_.Load(RomStart, SystemRom(config_.bios.rom));
  InitBiosDataArea(memory_, {config_.bios.base_memory_kb, bios_disk_.HardDiskCount(), bios_disk_.DisketteDriveCount()});
  system_.RefreshTicks();
  PlaceServices();
  int13_.InstallRomEntry();
  video_.SetMode(0x03);
  if (config_.boot.enabled) {
    memory_.Keep();
    power_on_.emplace(PowerOnState{vga_, ide_, clock_});
  }
  boot_report_ = boot_.Run();
  PlaceDosServices();
  AskBiosAsDosLoads(cpu_, boot_report_, config_.boot.budget);
  // DOS records the handler the boot left; the [[int13-hook]] residents
  // come after it.
  dos_.RecordInt13(cpu_.Vector(0x13));
  int13_.InstallHooks();
  // What machine.toml puts in memory is what the program finds there,
  // whatever the boot did.
  LoadMemoryBlocks();
  // DOS reads its drives on disk images through the vector, as on a PC:
  // whatever sits on the chain sees each of its requests.
  dos_.UseBios([this](Registers& r) { cpu_.Interrupt(0x13, r); });
  dos_.Boot();
}

const BootReport& VirtualPc::Reboot() {
  if (!power_on_) throw std::logic_error("a machine without [boot] cannot boot again");
  // The boot sector's place is put back only when no boot sector comes to
  // take it: a sector that differs from the last one booted in a few bytes
  // then changes only those, and the processor keeps what it translated.
  constexpr uint32_t SectorAt = BootSectorAddress.Linear();
  memory_.Restore(0, SectorAt);
  memory_.Restore(SectorAt + SectorBytes);
  if (vga_.Changes() != power_on_->vga.Changes()) vga_ = power_on_->vga;
  ide_ = power_on_->ide;
  clock_ = power_on_->clock;
  speaker_.Reset();
  interrupts_enabled_ = true;
  boot_report_ = boot_.Run();
  if (boot_report_.end == BootEnd::NoBootSector) memory_.Restore(SectorAt, SectorAt + SectorBytes);
  return boot_report_;
}

// What DOS still holds for the disks goes out while the machine stands.
VirtualPc::~VirtualPc() {
  try {
    dos_.Flush();
  } catch (...) {
  }
}

void VirtualPc::PlaceServices() {
  auto nothing = [](Registers&) {};
  for (int vector = 0; vector < 256; ++vector) cpu_.SetVector(static_cast<uint8_t>(vector), DummyIret);
  auto place = [&](uint8_t vector, FarAddress at, Cpu::Routine routine) {
    cpu_.Place(at, 1, std::move(routine));
    cpu_.SetVector(vector, at);
  };
  cpu_.Place(DummyIret, 1, nothing);
  place(0x08, TimerTick, nothing);
  place(0x09, KeyboardIrq, nothing);
  place(0x10, VideoService, [this](Registers& r) { video_.Int10(r); });
  place(0x11, EquipmentService, [this](Registers& r) { system_.Int11(r); });
  place(0x12, MemorySizeService, [this](Registers& r) { system_.Int12(r); });
  place(0x15, SystemService, [this](Registers& r) { system_.Int15(r); });
  place(0x16, KeyboardService, [this](Registers& r) { Keyboard16(r); });
  place(0x18, RomBasic, [this](Registers&) { EndBootStage(BootEnd::NoSystem); });
  place(0x19, Bootstrap, [this](Registers&) { EndBootStage(BootEnd::Bootstrap); });
  place(0x1A, TimeService, [this](Registers& r) { system_.Int1A(r); });
}

// DOS and its mouse driver come after the boot, as they do on a PC: boot
// code that calls int 20h or 21h reaches a plain IRET, not a DOS.
void VirtualPc::PlaceDosServices() {
  auto nothing = [](Registers&) {};
  auto place = [&](uint8_t vector, FarAddress at, Cpu::Routine routine) {
    cpu_.Place(at, 1, std::move(routine));
    cpu_.SetVector(vector, at);
  };
  for (int vector = 0x20; vector <= 0x2F; ++vector) place(static_cast<uint8_t>(vector), DosVector(vector), nothing);
  place(0x20, DosVector(0x20), [](Registers&) { throw ProgramEnd(0); });
  place(0x21, DosVector(0x21), [this](Registers& r) { DosCall(r); });
  place(0x2F, DosVector(0x2F), [this](Registers& r) { Multiplex(r); });
  place(0x33, MouseService, [this](Registers& r) { mouse_.Int33(r); });
}

// A boot program that asks for a key waits for a user who is not there yet:
// key scripts begin with the program, so the boot ends here, the key not
// taken.
void VirtualPc::Keyboard16(Registers& regs) {
  constexpr uint8_t KeyWaits[] = {0x00, 0x01, 0x10, 0x11};
  if (boot_.Running()) {
    for (uint8_t function : KeyWaits) {
      if (regs.ah() == function) EndBootStage(BootEnd::KeyWait);
    }
  }
  // The program waits for a key: what DOS holds of its writes goes out now.
  if (regs.ah() == 0x00 || regs.ah() == 0x10) dos_.WriteBuffers();
  keyboard_.Int16(regs);
}

void VirtualPc::EndBootStage(BootEnd end) {
  if (boot_.Running()) throw BootStageEnd{end, cpu_.ServiceCaller()};
}

void VirtualPc::LoadMemoryBlocks() {
  for (const auto& block : config_.memory) {
    std::ifstream in(block.file, std::ios::binary);
    if (!in) throw std::runtime_error("[[memory]] file: cannot read " + block.file.string());
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > AddressSpaceSize) throw std::runtime_error("[[memory]] file: " + block.file.string() + " is larger than 1 MiB");
    memory_.Load(Wrap(block.address.Linear()), bytes);
  }
}

// Ending the process is the machine's business, not DOS's: the run unwinds
// to the launcher the way the program's own exit routines end it.
void VirtualPc::DosCall(Registers& regs) {
  if (regs.ah() == 0x00) throw ProgramEnd(0);
  if (regs.ah() == 0x4C) throw ProgramEnd(regs.al());
  dos_.Int21(regs);
}

// Windows' "release time slice" is the program's idle call: while it waits
// for a key or a click it has nothing else to do. Everything else of int
// 2Fh belongs to DOS.
void VirtualPc::Multiplex(Registers& regs) {
  if (regs.ax == IdleCall) {
    dos_.WriteBuffers();
    input_->Block();
    regs.set_al(0x00);
    return;
  }
  dos_.Int2F(regs);
}

void VirtualPc::CheckInterrupted() {
  if (console_.InterruptRequested()) throw MachineHalt(MachineHalt::Reason::Interrupted);
}

// Only a terminal draws the screen while the program works; headless,
// nobody would see it, and the clock would be read on every call into the
// machine for nothing.
void VirtualPc::ShowWhileWorking() {
  if (!console_.Interactive()) {
    // Headless, a watcher may want to see every screen the program makes
    // on its way; the font is left out, copying it at every call would cost.
    ScreenView cells;
    cells.cells = TextCells();
    console_.Show(cells, ShowReason::Working);
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - last_working_show_ < WorkingShowInterval) return;
  last_working_show_ = now;
  console_.Show(Screen(), ShowReason::Working);
}

void VirtualPc::Delay(uint64_t microseconds) {
  CheckInterrupted();
  if (!console_.Interactive()) {
    clock_.Advance(microseconds);
    return;
  }
  ShowWhileWorking();
  delay_debt_us_ += microseconds;
  while (delay_debt_us_ >= 1000) {
    const uint64_t slice_ms = std::min<uint64_t>(delay_debt_us_ / 1000, DelaySliceMs);
    console_.Sleep(static_cast<uint32_t>(slice_ms));
    delay_debt_us_ -= slice_ms * 1000;
    CheckInterrupted();
  }
}

void VirtualPc::Bell() {
  speaker_.Start(BellHz);
  Delay(BellUs);
  speaker_.Stop();
}

void VirtualPc::Interrupt(uint8_t vector, Registers& regs) {
  CheckInterrupted();
  ShowWhileWorking();
  input_->MachineCalled();
  cpu_.Interrupt(vector, regs);
}

void VirtualPc::CallFarWithFlags(FarAddress target, Registers& regs) {
  CheckInterrupted();
  ShowWhileWorking();
  input_->MachineCalled();
  cpu_.CallFar(target, regs);
}

FarAddress VirtualPc::InstallProgramHandler(ProgramHandler handler) {
  return cpu_.InstallProgramHandler(std::move(handler));
}

// Port I/O looks for an interrupt too: a program that polls a drive that
// never gets ready must still be stoppable.
uint8_t VirtualPc::InByte(uint16_t port) {
  CheckInterrupted();
  ShowWhileWorking();
  if (ide_.HandlesPort(port)) return ide_.In(port);
  if (vga_.HandlesPort(port)) return vga_.In(port);
  if (speaker_.HandlesPort(port)) return speaker_.In(port);
  switch (port) {
    case 0x20:  // interrupt controller: nothing pending
    case 0x21:
    case 0x60:  // keyboard controller: keys come through int 16h
      return 0x00;
    case 0x64:
      return 0x14;  // input buffer empty, self test passed
    default:
      return 0xFF;
  }
}

uint16_t VirtualPc::InWord(uint16_t port) {
  if (port == ide::Data) {
    CheckInterrupted();
    ShowWhileWorking();
    return ide_.InData();
  }
  const uint8_t low = InByte(port);
  return static_cast<uint16_t>(low | (InByte(static_cast<uint16_t>(port + 1)) << 8));
}

void VirtualPc::OutByte(uint16_t port, uint8_t value) {
  CheckInterrupted();
  ShowWhileWorking();
  if (ide_.HandlesPort(port)) {
    ide_.Out(port, value);
  } else if (vga_.HandlesPort(port)) {
    vga_.Out(port, value);
  } else if (speaker_.HandlesPort(port)) {
    speaker_.Out(port, value);
  }
}

// An 8-bit device behind a 16-bit OUT sees the low byte at the port and the
// high byte at the next one, which is how index/data pairs take both at once.
void VirtualPc::OutWord(uint16_t port, uint16_t value) {
  if (port == ide::Data) return;  // the drives are never written through the ports
  OutByte(port, static_cast<uint8_t>(value & 0xFF));
  OutByte(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t VirtualPc::ReadByte(FarAddress at) {
  const uint32_t linear = Wrap(at.Linear());
  if (TouchesTicks(linear, 1)) system_.RefreshTicks();
  return memory_.Read(linear);
}

void VirtualPc::WriteByte(FarAddress at, uint8_t value) { memory_.Write(Wrap(at.Linear()), value); }

void VirtualPc::ReadBlock(FarAddress at, std::span<uint8_t> into) {
  const uint32_t linear = Wrap(at.Linear());
  if (TouchesTicks(linear, into.size())) system_.RefreshTicks();
  memory_.ReadBlock(linear, into);
}

void VirtualPc::WriteBlock(FarAddress at, std::span<const uint8_t> from) {
  memory_.WriteBlock(Wrap(at.Linear()), from);
}

uint16_t VirtualPc::ProgramDataSegment() const {
  return static_cast<uint16_t>(config_.dos.psp_segment + machine::ProgramDataParagraphsAfterPsp);
}

std::span<const uint8_t> VirtualPc::TextCells() const {
  const uint8_t page = memory_.Read(bda::At(bda::ActivePage)) & 7;
  return memory_.View(TextPageStart + page * 0x1000u, TextColumns * TextRows * 2);
}

ScreenView VirtualPc::Screen() const {
  const uint8_t page = memory_.Read(bda::At(bda::ActivePage)) & 7;
  const uint8_t start = memory_.Read(bda::At(bda::CursorStartLine));
  const uint8_t end = memory_.Read(bda::At(bda::CursorEndLine));
  ScreenView view;
  view.cells = TextCells();
  view.cursor_column = memory_.Read(bda::At(bda::CursorPositions) + 2u * page);
  view.cursor_row = memory_.Read(bda::At(bda::CursorPositions) + 2u * page + 1);
  // Bit 5 of the start line switches the cursor off, and so does a start
  // line below the end line.
  view.cursor_visible = !(start & 0x20) && (start & 0x1F) <= (end & 0x1F);
  view.font = vga_.CurrentFont();
  return view;
}

void VirtualPc::ShowFinal() {
  speaker_.Stop();
  console_.Show(Screen(), ShowReason::Final);
}

}  // namespace zv::pc
