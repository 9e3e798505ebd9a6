#include "platform/pc/virtual_pc.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "lowlevel/platform.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/rom.h"
#include "platform/pc/service_addresses.h"

namespace zv::pc {
namespace {

constexpr uint64_t WorkingShowIntervalMs = 1000 / 30;
// A terminal delay sleeps in slices this long, looking for an interrupt
// between them.
constexpr uint64_t DelaySliceMs = 30;
constexpr uint32_t BellHz = 896;
constexpr uint64_t BellUs = 120'000;
constexpr uint16_t IdleCall = 0x1680;
constexpr uint8_t DosInterrupt = 0x21;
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

VirtualPc::Devices::Devices(VirtualPc& pc, const std::vector<Disk*>& disks)
    : speaker(pc.clock_, pc.console_), ide(disks), mouse(*pc.input_) {}

VirtualPc::Board::Board(VirtualPc& pc, const std::vector<Disk*>& disks)
    : Devices(pc, disks),
      memory(vga),
      bios_disk(memory, disks),
      cpu(memory, pc, ProgramCodeSegment(pc.config_.dos.psp_segment)),
      int13(cpu, memory, bios_disk, pc.config_, pc.stealth_sectors_),
      keyboard(*pc.input_, memory),
      video(memory, vga, [&pc] { pc.Bell(); }),
      system(memory, pc.clock_, pc.config_.dos.environment, [&pc](uint64_t us) { pc.Delay(us); }),
      dos(memory, pc.clock_, pc.config_, pc.command_tail_),
      boot(cpu, memory, bios_disk, pc.config_.boot) {}

// What DOS still holds for the disks goes out while the machine stands.
VirtualPc::Board::~Board() {
  try {
    dos.Flush();
  } catch (...) {
  }
}

VirtualPc::VirtualPc(const machine::MachineConfig& config, Console& console, std::string command_tail,
                     const DiskOpener& open_disk,
                     const InputQueueMaker& make_input)
    : config_(config),
      console_(console),
      interactive_(console.Interactive()),
      command_tail_(std::move(command_tail)),
      clock_(config_.clock, interactive_),
      disks_(OpenDisks(config_, open_disk)),
      rom_(SystemRom(config_.bios.rom)),
      memory_blocks_(ReadMemoryBlocks(config_)),
      stealth_sectors_(StealthSectors::Read(config_)),
      input_((make_input ? make_input : MakeInputQueue)(console_, clock_, [this] { return Screen(); })),
      last_working_show_ms_(clock_.CoarseElapsedMs()) {
  PowerOn();
}

VirtualPc::~VirtualPc() = default;

void VirtualPc::Reset() {
  input_->MachineWasReset();
  if (board_) {
    board_->speaker.Stop();
    LetGoOfFiles();
  }
  // The old board goes first: its DOS flushes, and two processors never
  // stand at once.
  board_.reset();
  PowerOn();
}

void VirtualPc::LetGoOfFiles() {
  for (auto& lost : board_->dos.CloseFiles()) lost_writes_.push_back(std::move(lost));
}

std::vector<LostWrite> VirtualPc::CloseFiles() {
  if (board_) LetGoOfFiles();
  return std::exchange(lost_writes_, {});
}

void VirtualPc::PowerOn() {
  board_ = std::make_unique<Board>(*this, Pointers(disks_));
  Board& board = *board_;
  board.memory.Load(RomStart, rom_);
  InitBiosDataArea(board.memory, {config_.bios.base_memory_kb, board.bios_disk.HardDiskCount(),
                                  board.bios_disk.DisketteDriveCount()});
  board.system.RefreshTicks();
  PlaceServices();
  board.int13.InstallRomEntry();
  board.video.SetMode(0x03);
  power_on_.reset();
  if (config_.boot.enabled) {
    board.memory.Keep();
    power_on_.emplace(PowerOnState{board.vga, clock_});
  }
  RunBoot();
  PlaceDosServices();
  // DOS records the handler the boot left; the [[int13-hook]] residents
  // come after it.
  board.dos.RecordInt13(board.cpu.Vector(0x13));
  board.int13.InstallHooks();
  // What machine.toml puts in memory is what the program finds there,
  // whatever the boot did.
  LoadMemoryBlocks();
  // DOS reads its drives on disk images through the vector, as on a PC:
  // whatever sits on the chain sees each of its requests.
  board.dos.UseBios([this](Registers& r) { board_->cpu.Interrupt(0x13, r); });
  board.dos.Boot();
}

const BootReport& VirtualPc::Reboot() {
  if (!power_on_) throw std::logic_error("a machine without [boot] cannot boot again");
  Board& board = *board_;
  // The boot sector's place is put back only when no boot sector comes to
  // take it: a sector that differs from the last one booted in a few bytes
  // then changes only those, and the processor keeps what it translated.
  constexpr uint32_t SectorAt = BootSectorAddress.Linear();
  board.memory.Restore(0, SectorAt);
  board.memory.Restore(SectorAt + SectorBytes);
  if (board.vga.Changes() != power_on_->vga.Changes()) board.vga = power_on_->vga;
  board.speaker.Stop();
  static_cast<Devices&>(board) = Devices(*this, Pointers(disks_));
  clock_ = power_on_->clock;
  RunBoot();
  if (board.boot_report.end == BootEnd::NoBootSector) board.memory.Restore(SectorAt, SectorAt + SectorBytes);
  return board.boot_report;
}

// The boot, then the BIOS calls a DOS makes as it loads, through whatever
// the boot left on the vectors: some residents hook only at those, so a
// reboot sees the same as a power-on.
void VirtualPc::RunBoot() {
  board_->boot_report = board_->boot.Run();
  AskBiosAsDosLoads(board_->cpu, board_->boot_report, config_.boot.budget);
}

void VirtualPc::PlaceServices() {
  auto nothing = [](Registers&) {};
  for (int vector = 0; vector < 256; ++vector) board_->cpu.SetVector(static_cast<uint8_t>(vector), DummyIret);
  auto place = [&](uint8_t vector, FarAddress at, Cpu::Routine routine) {
    board_->cpu.Place(at, 1, std::move(routine));
    board_->cpu.SetVector(vector, at);
  };
  board_->cpu.Place(DummyIret, 1, nothing);
  place(0x08, TimerTick, nothing);
  place(0x09, KeyboardIrq, nothing);
  place(0x10, VideoService, [this](Registers& r) { board_->video.Int10(r); });
  place(0x11, EquipmentService, [this](Registers& r) { board_->system.Int11(r); });
  place(0x12, MemorySizeService, [this](Registers& r) { board_->system.Int12(r); });
  place(0x15, SystemService, [this](Registers& r) { board_->system.Int15(r); });
  place(0x16, KeyboardService, [this](Registers& r) { Keyboard16(r); });
  place(0x18, RomBasic, [this](Registers&) { EndBootStage(BootEnd::NoSystem); });
  place(0x19, Bootstrap, [this](Registers&) { EndBootStage(BootEnd::Bootstrap); });
  place(0x1A, TimeService, [this](Registers& r) { board_->system.Int1A(r); });
}

// DOS and its mouse driver come after the boot, as they do on a PC: boot
// code that calls int 20h or 21h reaches a plain IRET, not a DOS.
void VirtualPc::PlaceDosServices() {
  auto nothing = [](Registers&) {};
  auto place = [&](uint8_t vector, FarAddress at, Cpu::Routine routine) {
    const uint64_t placed = board_->cpu.Place(at, 1, std::move(routine));
    board_->cpu.SetVector(vector, at);
    return placed;
  };
  for (int vector = 0x20; vector <= 0x2F; ++vector) place(static_cast<uint8_t>(vector), DosVector(vector), nothing);
  place(0x20, DosVector(0x20), [](Registers&) { throw ProgramEnd(0); });
  board_->dos_call = place(DosInterrupt, DosVector(DosInterrupt), DosRoutine{this});
  place(0x2F, DosVector(0x2F), [this](Registers& r) { Multiplex(r); });
  place(0x33, MouseService, [this](Registers& r) { board_->mouse.Int33(r); });
}

// A boot program that asks for a key waits for a user who is not there yet:
// key scripts begin with the program, so the boot ends here, the key not
// taken.
void VirtualPc::Keyboard16(Registers& regs) {
  constexpr uint8_t KeyWaits[] = {0x00, 0x01, 0x10, 0x11};
  if (board_->boot.Running()) {
    for (uint8_t function : KeyWaits) {
      if (regs.ah() == function) EndBootStage(BootEnd::KeyWait);
    }
  }
  // The program waits for a key: what DOS holds of its writes goes out now.
  if (regs.ah() == 0x00 || regs.ah() == 0x10) board_->dos.WriteBuffers();
  board_->keyboard.Int16(regs);
}

void VirtualPc::EndBootStage(BootEnd end) {
  if (board_->boot.Running()) throw BootStageEnd{end, board_->cpu.ServiceCaller()};
}

std::vector<VirtualPc::MemoryBlock> VirtualPc::ReadMemoryBlocks(const machine::MachineConfig& config) {
  std::vector<MemoryBlock> blocks;
  for (const auto& block : config.memory) {
    std::ifstream in(block.file, std::ios::binary);
    if (!in) throw std::runtime_error("[[memory]] file: cannot read " + block.file.string());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > AddressSpaceSize) throw std::runtime_error("[[memory]] file: " + block.file.string() + " is larger than 1 MiB");
    blocks.push_back({Wrap(block.address.Linear()), std::move(bytes)});
  }
  return blocks;
}

void VirtualPc::LoadMemoryBlocks() {
  for (const auto& block : memory_blocks_) board_->memory.Load(block.linear, block.bytes);
}

// Ending the process is the machine's business, not DOS's: the run unwinds
// to the launcher the way the program's own exit routines end it.
void VirtualPc::DosCall(Registers& regs) {
  if (regs.ah() == 0x00) throw ProgramEnd(0);
  if (regs.ah() == 0x4C) throw ProgramEnd(regs.al());
  board_->dos.Int21(regs);
}

// Windows' "release time slice" is the program's idle call: while it waits
// for a key or a click it has nothing else to do. Everything else of int
// 2Fh belongs to DOS.
void VirtualPc::Multiplex(Registers& regs) {
  if (regs.ax == IdleCall) {
    board_->dos.WriteBuffers();
    input_->Block();
    regs.set_al(0x00);
    return;
  }
  board_->dos.Int2F(regs);
}

// Not while an exception unwinds nor in a cleanup of the program's: the
// cleanups may call the machine, and the flag stays for the next call.
void VirtualPc::CheckInterrupted() {
  if (console_.InterruptRequested() && std::uncaught_exceptions() == 0 && !input_->InCleanup()) {
    throw MachineHalt(MachineHalt::Reason::Interrupted);
  }
}

// Only a terminal draws the screen while the program works; headless,
// nobody would see it, and the clock would be read on every call into the
// machine for nothing.
void VirtualPc::ShowWorking() {
  if (!interactive_) {
    // Headless, a watcher may want to see every screen the program makes
    // on its way: each once, at the first call into the machine after it
    // changed, for most calls change nothing of it. The font is left out;
    // copying it would cost.
    board_->shown_headless = std::pair{board_->memory.TextWrites(), ActivePage()};
    ScreenView cells;
    cells.cells = TextCells();
    console_.Show(cells, ShowReason::Working);
    return;
  }
  const uint64_t now_ms = clock_.CoarseElapsedMs();
  if (now_ms - last_working_show_ms_ < WorkingShowIntervalMs) return;
  last_working_show_ms_ = now_ms;
  console_.Show(Screen(), ShowReason::Working);
}

void VirtualPc::Delay(uint64_t microseconds) {
  CheckInterrupted();
  if (!interactive_) {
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
  board_->speaker.Start(BellHz);
  Delay(BellUs);
  board_->speaker.Stop();
}

void VirtualPc::Interrupt(uint8_t vector, Registers& regs) {
  CheckInterrupted();
  ShowWhileWorking();
  input_->MachineCalled();
  Board& board = *board_;
  // Nearly every call is a DOS call: while nothing hooks it, it needs no
  // look-up of what serves it.
  if (vector == DosInterrupt && board.cpu.InterruptStraight(vector, board.dos_call, regs, DosRoutine{this})) return;
  board.cpu.Interrupt(vector, regs);
}

void VirtualPc::CallFarWithFlags(FarAddress target, Registers& regs) {
  CheckInterrupted();
  ShowWhileWorking();
  input_->MachineCalled();
  board_->cpu.CallFar(target, regs);
}

FarAddress VirtualPc::InstallProgramHandler(ProgramHandler handler) {
  return board_->cpu.InstallProgramHandler(std::move(handler));
}

// Port I/O looks for an interrupt too: a program that polls a drive that
// never gets ready must still be stoppable.
uint8_t VirtualPc::InByte(uint16_t port) {
  CheckInterrupted();
  ShowWhileWorking();
  if (board_->ide.HandlesPort(port)) return board_->ide.In(port);
  if (board_->vga.HandlesPort(port)) return board_->vga.In(port);
  if (board_->speaker.HandlesPort(port)) return board_->speaker.In(port);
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
    return board_->ide.InData();
  }
  const uint8_t low = InByte(port);
  return static_cast<uint16_t>(low | (InByte(static_cast<uint16_t>(port + 1)) << 8));
}

void VirtualPc::OutByte(uint16_t port, uint8_t value) {
  CheckInterrupted();
  ShowWhileWorking();
  if (board_->ide.HandlesPort(port)) {
    board_->ide.Out(port, value);
  } else if (board_->vga.HandlesPort(port)) {
    board_->vga.Out(port, value);
  } else if (board_->speaker.HandlesPort(port)) {
    board_->speaker.Out(port, value);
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
  if (TouchesTicks(linear, 1)) board_->system.RefreshTicks();
  return board_->memory.Read(linear);
}

void VirtualPc::WriteByte(FarAddress at, uint8_t value) { board_->memory.Write(Wrap(at.Linear()), value); }

void VirtualPc::ReadBlock(FarAddress at, std::span<uint8_t> into) {
  const uint32_t linear = Wrap(at.Linear());
  if (TouchesTicks(linear, into.size())) board_->system.RefreshTicks();
  board_->memory.ReadBlock(linear, into);
}

void VirtualPc::WriteBlock(FarAddress at, std::span<const uint8_t> from) {
  board_->memory.WriteBlock(Wrap(at.Linear()), from);
}

uint16_t VirtualPc::ProgramDataSegment() const {
  return static_cast<uint16_t>(config_.dos.psp_segment + machine::ProgramDataParagraphsAfterPsp);
}

std::span<const uint8_t> VirtualPc::TextCells() const {
  return board_->memory.View(TextPageStart + ActivePage() * 0x1000u, TextColumns * TextRows * 2);
}

ScreenView VirtualPc::Screen() const {
  const uint8_t page = ActivePage();
  const uint8_t start = board_->memory.Read(bda::At(bda::CursorStartLine));
  const uint8_t end = board_->memory.Read(bda::At(bda::CursorEndLine));
  ScreenView view;
  view.cells = TextCells();
  view.cursor_column = board_->memory.Read(bda::At(bda::CursorPositions) + 2u * page);
  view.cursor_row = board_->memory.Read(bda::At(bda::CursorPositions) + 2u * page + 1);
  // Bit 5 of the start line switches the cursor off, and so does a start
  // line below the end line.
  view.cursor_visible = !(start & 0x20) && (start & 0x1F) <= (end & 0x1F);
  view.font = board_->vga.CurrentFont();
  return view;
}

void VirtualPc::ShowFinal() {
  board_->speaker.Stop();
  console_.Show(Screen(), ShowReason::Final);
}

}  // namespace zv::pc
