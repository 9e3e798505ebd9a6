// The processor and memory of the bare PC, and how it vectors interrupts:
// Unicorn reports an INT (and the trap after an instruction when TF is
// set) to a hook without doing anything about it, so the hook does what
// an 8086 does: push FLAGS, CS and IP, clear IF and TF, load CS:IP from
// the vector table.
#include "support/bare_pc.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <stdexcept>

namespace zv::testing {
namespace {

// The highest real-mode address, FFFF:FFFF, is linear 0x10FFEF, so a segment and offset cannot
// point outside the map.
constexpr uint32_t MemorySize = 0x110000;  // the first megabyte and the HMA
constexpr uint16_t RomSegment = 0xF000;
constexpr uint16_t StubOffset = 0x1000;     // F000:1000+n: the service of interrupt n, an IRET
constexpr uint16_t SentinelOffset = 0x0F00; // where a call from the host comes back to
// This is linear 0xF1000, so interrupt 13h, for example, has its stub at 0xF1013.
constexpr uint32_t StubBase = uint32_t{RomSegment} * 16 + StubOffset;
constexpr uint32_t Sentinel = uint32_t{RomSegment} * 16 + SentinelOffset;
constexpr uint8_t Iret = 0xCF;
constexpr uint8_t Hlt = 0xF4;
constexpr uint32_t BootAddress = 0x7C00;
// This and the next two are addresses in the BIOS data area, not values; the memory size in KB is
// the word stored at 0x413.
constexpr uint32_t MemorySizeKb = 0x413;
constexpr uint32_t Equipment = 0x410;
constexpr uint32_t HardDiskCount = 0x475;

// The sum is not wrapped at one megabyte: FFFF:0010 gives 0x100000, the start of the HMA.
constexpr uint32_t Linear(uint16_t segment, uint16_t offset) { return uint32_t{segment} * 16 + offset; }

void Check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
}

}  // namespace

// Holds the Unicorn handle and the state of the current run. The hooks get a pointer to it as
// their user data. Run resets the fields that belong to one run, while registers and memory live
// in Unicorn and carry over to the next.
struct BarePc::Engine {
  uc_engine* uc = nullptr;
  uc_hook code_hook{}, interrupt_hook{};
  BarePc* pc = nullptr;
  std::vector<uint32_t> stop_at;
  uint32_t started_at = 0;
  bool first = true;
  uint64_t instructions = 0;
  uint64_t limit = 0;
  uint32_t at = 0;  // the instruction the code hook saw last
  bool stopped = false;
  Stop stop;

  uint16_t Reg(int id) const {
    uint16_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
  }
  void SetReg(int id, uint16_t value) { uc_reg_write(uc, id, &value); }

  GuestRegisters Registers() const {
    GuestRegisters r;
    r.ax = Reg(UC_X86_REG_AX), r.bx = Reg(UC_X86_REG_BX), r.cx = Reg(UC_X86_REG_CX);
    r.dx = Reg(UC_X86_REG_DX), r.si = Reg(UC_X86_REG_SI), r.di = Reg(UC_X86_REG_DI);
    r.bp = Reg(UC_X86_REG_BP), r.sp = Reg(UC_X86_REG_SP), r.cs = Reg(UC_X86_REG_CS);
    r.ip = Reg(UC_X86_REG_IP), r.ds = Reg(UC_X86_REG_DS), r.es = Reg(UC_X86_REG_ES);
    r.ss = Reg(UC_X86_REG_SS), r.flags = Reg(UC_X86_REG_FLAGS);
    return r;
  }
  void SetRegisters(const GuestRegisters& r) {
    SetReg(UC_X86_REG_AX, r.ax), SetReg(UC_X86_REG_BX, r.bx), SetReg(UC_X86_REG_CX, r.cx);
    SetReg(UC_X86_REG_DX, r.dx), SetReg(UC_X86_REG_SI, r.si), SetReg(UC_X86_REG_DI, r.di);
    SetReg(UC_X86_REG_BP, r.bp), SetReg(UC_X86_REG_SP, r.sp), SetReg(UC_X86_REG_DS, r.ds);
    SetReg(UC_X86_REG_ES, r.es), SetReg(UC_X86_REG_SS, r.ss), SetReg(UC_X86_REG_FLAGS, r.flags);
    SetReg(UC_X86_REG_CS, r.cs), SetReg(UC_X86_REG_IP, r.ip);
  }

  // The first reason to end wins: later calls change nothing, so a stop already recorded by a
  // service keeps its cause.
  void End(StageEnd end, uint8_t interrupt = 0) {
    if (stopped) return;
    stopped = true;
    stop.end = end;
    stop.interrupt = interrupt;
    uc_emu_stop(uc);
  }

  void Push(uint16_t value) {
    // The cast keeps SP to 16 bits, so a push with SP at 0 goes to FFFE.
    const uint16_t sp = static_cast<uint16_t>(Reg(UC_X86_REG_SP) - 2);
    SetReg(UC_X86_REG_SP, sp);
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    uc_mem_write(uc, Linear(Reg(UC_X86_REG_SS), sp), bytes, 2);
  }

  // What an 8086 does on INT n, with IP already past the instruction.
  void Vector(uint8_t number) {
    const uint16_t flags = Reg(UC_X86_REG_FLAGS);
    Push(flags);
    Push(Reg(UC_X86_REG_CS));
    Push(Reg(UC_X86_REG_IP));
    // TF and IF are cleared in the live flags only. The copy pushed above still has them, so the
    // handler runs untraced and its IRET turns tracing on again.
    SetReg(UC_X86_REG_FLAGS, flags & ~(TrapFlag | InterruptFlag));
    // The vector is read from guest memory at the time of the interrupt, so a handler the guest
    // has installed gets control.
    const uint32_t vector = pc->Vector(number);
    SetReg(UC_X86_REG_CS, static_cast<uint16_t>(vector >> 16));
    SetReg(UC_X86_REG_IP, static_cast<uint16_t>(vector));
  }
};

namespace {

void OnCode(uc_engine*, uint64_t address, uint32_t, void* user) {
  auto& engine = *static_cast<BarePc::Engine*>(user);
  if (engine.stopped) return;
  const bool first = engine.first;
  engine.first = false;
  engine.at = static_cast<uint32_t>(address);
  // The first instruction of a run is not compared, so a run can start on one of its own stop
  // addresses, as when continuing from it. A stop address that is reached is neither executed nor
  // counted.
  if (!first && std::find(engine.stop_at.begin(), engine.stop_at.end(), address) != engine.stop_at.end()) {
    engine.End(StageEnd::ReachedAddress);
    return;
  }
  // With a limit of 1000, a thousand instructions run and the next one ends the run before it
  // executes. The IRETs of the stubs count too.
  if (++engine.instructions > engine.limit) {
    engine.End(StageEnd::Budget);
    return;
  }
  // The service does its work before the stub's IRET executes, so it can still change the
  // registers and the flags on the stack. A guest handler that jumps on to the original vector
  // arrives here as well.
  if (address >= StubBase && address < StubBase + 256) {
    engine.pc->Service(static_cast<uint8_t>(address - StubBase));
    return;
  }
  uint8_t opcode = 0;
  uc_mem_read(engine.uc, address, &opcode, 1);
  if (opcode == Hlt) engine.End(StageEnd::Halted);
}

// The trap after a single step arrives as number 1 and takes the same way as an INT, through the
// guest's vector table.
void OnInterrupt(uc_engine*, uint32_t number, void* user) {
  auto& engine = *static_cast<BarePc::Engine*>(user);
  engine.Vector(static_cast<uint8_t>(number));
}

}  // namespace

BarePc::BarePc() : engine_(std::make_unique<Engine>()) {
  engine_->pc = this;
  Check(uc_open(UC_ARCH_X86, UC_MODE_16, &engine_->uc), "uc_open");
  Check(uc_mem_map(engine_->uc, 0, MemorySize, UC_PROT_ALL), "uc_mem_map");
  // A begin of 1 with an end of 0 makes Unicorn call the hook for all addresses.
  Check(uc_hook_add(engine_->uc, &engine_->code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnCode),
                    engine_.get(), 1, 0),
        "code hook");
  Check(uc_hook_add(engine_->uc, &engine_->interrupt_hook, UC_HOOK_INTR,
                    reinterpret_cast<void*>(OnInterrupt), engine_.get(), 1, 0),
        "interrupt hook");
  // Each vector takes four bytes, offset first and low byte first: interrupt 13h at 0x4C holds 13
  // 10 00 F0, which is F000:1013.
  std::vector<uint8_t> vectors(1024);
  for (int n = 0; n < 256; ++n) {
    const uint16_t offset = static_cast<uint16_t>(StubOffset + n);
    vectors[n * 4] = static_cast<uint8_t>(offset);
    vectors[n * 4 + 1] = static_cast<uint8_t>(offset >> 8);
    vectors[n * 4 + 2] = static_cast<uint8_t>(RomSegment);
    vectors[n * 4 + 3] = static_cast<uint8_t>(RomSegment >> 8);
  }
  WriteBytes(0, vectors);
  const std::vector<uint8_t> stubs(256, Iret);
  WriteBytes(StubBase, stubs);
  const uint8_t hlt[1] = {Hlt};
  // The HLT only fills the sentinel: the calls from the host list that address as a stop, and
  // OnCode compares stop addresses before it looks at the opcode.
  WriteBytes(Sentinel, hlt);
  const uint8_t base_memory[2] = {0x80, 0x02};  // 640 KB
  WriteBytes(MemorySizeKb, base_memory);
}

BarePc::~BarePc() { uc_close(engine_->uc); }

void BarePc::AddDisk(uint8_t drive, std::vector<uint8_t> image, uint16_t heads, uint16_t sectors_per_track) {
  // An image for a drive that is already there replaces the old one. The count below goes through
  // the whole map again, so such a drive is not counted twice.
  disks_[drive] = DiskImage{std::move(image), heads, sectors_per_track};
  uint8_t hard_disks = 0;
  bool diskette = false;
  for (const auto& [number, disk] : disks_) {
    if (number >= 0x80) ++hard_disks;
    else diskette = true;
  }
  const uint8_t count[1] = {hard_disks};
  WriteBytes(HardDiskCount, count);
  // Bit 0 of the equipment word says that there is a diskette drive; 0x20 in the video bits is the
  // 80 x 25 colour mode.
  const uint8_t equipment[2] = {static_cast<uint8_t>(diskette ? 0x21 : 0x20), 0x00};  // colour 80 x 25
  WriteBytes(Equipment, equipment);
}

std::span<const uint8_t> BarePc::Disk(uint8_t drive) const { return disks_.at(drive).bytes; }

Stop BarePc::Boot(uint8_t drive, std::vector<uint32_t> stop_at) {
  if (ReadSectors(drive, 0, 1, BootAddress, false) != 0) {
    Stop stop;
    stop.fault = "the boot sector cannot be read";
    return stop;
  }
  // Loading the boot sector was the host's own read, so the log is emptied and then holds what the
  // guest asks for.
  reads_.clear();
  GuestRegisters r;
  r.ip = static_cast<uint16_t>(BootAddress);
  // Boot code expects the number of the drive it came from in DL.
  r.dx = drive;
  // The stack starts at 0030:0400, linear 0x700, and has 512 bytes before it would reach the BIOS
  // data area, which ends at 0x4FF.
  r.sp = 0x0400;
  r.ss = 0x0030;
  r.flags = 0x0202;
  engine_->SetRegisters(r);
  return Run(std::move(stop_at));
}

// Goes on from the registers and memory as they stand, with a fresh instruction budget.
Stop BarePc::Continue(std::vector<uint32_t> stop_at) { return Run(std::move(stop_at)); }

// An SS:SP of zero counts as not given and gets the same stack as Boot. The caller's CS and IP are
// replaced by the sentinel, which becomes the return address; bit 1 of the flags is always set on
// an x86.
void BarePc::PrepareCall(GuestRegisters& in) const {
  if (in.ss == 0 && in.sp == 0) in.ss = 0x0030, in.sp = 0x0400;
  in.cs = RomSegment;
  in.ip = SentinelOffset;
  in.flags |= 0x0002;
}

Stop BarePc::CallInterrupt(uint8_t number, GuestRegisters in) {
  PrepareCall(in);
  engine_->SetRegisters(in);
  // Vector pushes the flags and the sentinel's address, just as an INT at that place would, so the
  // handler's IRET leads to the address where Run stops.
  engine_->Vector(number);
  return Run({Sentinel});
}

Stop BarePc::CallFar(uint32_t target, GuestRegisters in) {
  PrepareCall(in);
  engine_->SetRegisters(in);
  // The flags are pushed under the return address because the target is expected to end with IRET
  // like an interrupt handler. Unlike CallInterrupt, the live flags stay as given, so a call with
  // TF set is traced from the start.
  engine_->Push(in.flags);
  engine_->Push(in.cs);
  engine_->Push(in.ip);
  engine_->SetReg(UC_X86_REG_CS, static_cast<uint16_t>(target >> 16));
  engine_->SetReg(UC_X86_REG_IP, static_cast<uint16_t>(target));
  return Run({Sentinel});
}

Stop BarePc::Run(std::vector<uint32_t> stop_at) {
  Engine& e = *engine_;
  e.stop_at = std::move(stop_at);
  e.first = true;
  e.stopped = false;
  e.stop = Stop{};
  e.instructions = 0;
  e.limit = budget_;
  const uint32_t begin = Linear(e.Reg(UC_X86_REG_CS), e.Reg(UC_X86_REG_IP));
  // The end address lies outside the mapped memory, and the zeros mean no time or instruction
  // limit, so a normal end comes from the hooks.
  const uc_err error = uc_emu_start(e.uc, begin, MemorySize + 1, 0, 0);
  // No hook asked for the end, so Unicorn gave up by itself, with or without an error code.
  if (!e.stopped) {
    e.stop.end = StageEnd::Fault;
    e.stop.fault = error != UC_ERR_OK ? uc_strerror(error) : "the processor stopped";
  } else {
    // Stopped from the code hook, Unicorn 2.0 leaves IP holding the linear
    // address of the instruction it did not run; CS is right.
    e.SetReg(UC_X86_REG_IP, static_cast<uint16_t>(e.at - uint32_t{e.Reg(UC_X86_REG_CS)} * 16));
  }
  e.stop.registers = e.Registers();
  e.stop.instructions = e.instructions;
  return e.stop;
}

uint8_t BarePc::ReadByte(uint32_t linear) const { return ReadBytes(linear, 1)[0]; }

uint16_t BarePc::ReadWord(uint32_t linear) const {
  const std::vector<uint8_t> bytes = ReadBytes(linear, 2);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

std::vector<uint8_t> BarePc::ReadBytes(uint32_t linear, std::size_t size) const {
  std::vector<uint8_t> bytes(size);
  Check(uc_mem_read(engine_->uc, linear, bytes.data(), size), "uc_mem_read");
  return bytes;
}

void BarePc::WriteBytes(uint32_t linear, std::span<const uint8_t> bytes) {
  Check(uc_mem_write(engine_->uc, linear, bytes.data(), bytes.size()), "uc_mem_write");
  // Code translated from these bytes before must not run again.
  uc_ctl_remove_cache(engine_->uc, linear, linear + bytes.size());
}

uint32_t BarePc::Vector(uint8_t number) const {
  // The segment goes in the upper half, so F000:1013 is returned as 0xF0001013; CallFar takes its
  // target in the same form.
  return uint32_t{ReadWord(number * 4u + 2)} << 16 | ReadWord(number * 4u);
}

void BarePc::StopStage(StageEnd end, uint8_t interrupt) { engine_->End(end, interrupt); }

// The service returns through the stub's IRET, which pops the flags the
// caller had: results in the flags go into that copy on the stack.
void BarePc::SetReturnFlags(uint16_t set, uint16_t clear) {
  // At the stub the stack holds IP at SP, CS at SP + 2 and the flags at SP + 4. This is right only
  // while the stub's IRET is still to come.
  const uint32_t at = Linear(engine_->Reg(UC_X86_REG_SS), static_cast<uint16_t>(engine_->Reg(UC_X86_REG_SP) + 4));
  const uint16_t flags = static_cast<uint16_t>((ReadWord(at) | set) & ~clear);
  const uint8_t bytes[2] = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8)};
  Check(uc_mem_write(engine_->uc, at, bytes, 2), "uc_mem_write");
}

// The BIOS services, each as little as boot code needs.
void BarePc::Service(uint8_t number) {
  Engine& e = *engine_;
  const uint16_t ax = e.Reg(UC_X86_REG_AX);
  const uint8_t ah = static_cast<uint8_t>(ax >> 8);
  switch (number) {
    case 0x01: {
      // IP and CS on the stack name the instruction that would run next, and that address is
      // logged with the segment in the upper half.
      const uint32_t frame = Linear(e.Reg(UC_X86_REG_SS), e.Reg(UC_X86_REG_SP));
      traps_.push_back(uint32_t{ReadWord(frame + 2)} << 16 | ReadWord(frame));
      break;
    }
    case 0x10:
      if (ah == 0x0E) teletype_ += static_cast<char>(ax & 0xFF);
      // 0x5003 means 80 columns in AH and video mode 3 in AL.
      if (ah == 0x0F) e.SetReg(UC_X86_REG_AX, 0x5003), e.SetReg(UC_X86_REG_BX, 0);
      if (ah == 0x03) e.SetReg(UC_X86_REG_CX, 0x0607), e.SetReg(UC_X86_REG_DX, 0);
      break;
    case 0x11: e.SetReg(UC_X86_REG_AX, ReadWord(Equipment)); break;
    case 0x12: e.SetReg(UC_X86_REG_AX, ReadWord(MemorySizeKb)); break;
    case 0x13: DiskService(); break;
    case 0x15:
      // AH 86h with carry set is the BIOS's answer for a function it does not support; AL is kept.
      e.SetReg(UC_X86_REG_AX, static_cast<uint16_t>(0x8600 | (ax & 0xFF)));
      SetReturnFlags(CarryFlag, 0);
      break;
    case 0x16:
      // No key will come, so a blocking read ends the run. The polling calls below answer with the
      // zero flag instead, meaning that no key is waiting, and the guest runs on.
      if (ah == 0x00 || ah == 0x10) StopStage(StageEnd::WaitedForKey);
      if (ah == 0x01 || ah == 0x11) SetReturnFlags(ZeroFlag, 0);
      if (ah == 0x02) e.SetReg(UC_X86_REG_AX, static_cast<uint16_t>(ax & 0xFF00));
      break;
    case 0x18:
    // The number goes along so that the caller can tell interrupt 18h from 19h.
    case 0x19: StopStage(StageEnd::BootInterrupt, number); break;
    case 0x1A:
      if (ah == 0x00) e.SetReg(UC_X86_REG_AX, 0), e.SetReg(UC_X86_REG_CX, 0), e.SetReg(UC_X86_REG_DX, 0);
      else SetReturnFlags(CarryFlag, 0);
      break;
    default: break;
  }
}

void BarePc::DiskService() {
  Engine& e = *engine_;
  const uint16_t ax = e.Reg(UC_X86_REG_AX), cx = e.Reg(UC_X86_REG_CX), dx = e.Reg(UC_X86_REG_DX);
  const uint8_t ah = static_cast<uint8_t>(ax >> 8), count = static_cast<uint8_t>(ax);
  const uint8_t drive = static_cast<uint8_t>(dx);
  const auto disk = disks_.find(drive);
  // 01h, invalid function, stands unless a branch below changes it, so a function not handled here
  // ends with that error.
  uint8_t status = 0x01;
  if (disk == disks_.end()) {
    status = drive < 0x80 ? 0x80 : 0x01;
  } else if (ah == 0x00) {
    status = 0;
  } else if (ah == 0x02 || ah == 0x03) {
    // CH holds the low eight bits of the cylinder and the top two bits of CL are bits 8 and 9: CX
    // 03C1 is cylinder 0x303, sector 1.
    const uint16_t cylinder = static_cast<uint16_t>(cx >> 8 | (cx & 0xC0) << 2);
    const uint16_t sector = cx & 0x3F, head = dx >> 8;
    const DiskImage& image = disk->second;
    status = 0x04;
    if (sector >= 1 && sector <= image.sectors_per_track && head < image.heads) {
      // Sectors count from 1, cylinders and heads from 0: with 16 heads of 63 sectors, cylinder 1,
      // head 0, sector 1 is 16 x 63 = 1008.
      const uint32_t lba = (uint32_t{cylinder} * image.heads + head) * image.sectors_per_track + sector - 1;
      const uint32_t buffer = Linear(e.Reg(UC_X86_REG_ES), e.Reg(UC_X86_REG_BX));
      if (ah == 0x02) {
        status = ReadSectors(drive, lba, count, buffer, false);
      } else {
        // The attempt is counted before the size check, so a write past the end of the image
        // counts too, though it changes nothing and keeps status 04h.
        ++disk_writes_;
        if ((uint64_t{lba} + count) * 512 <= disk->second.bytes.size()) {
          const std::vector<uint8_t> bytes = ReadBytes(buffer, count * 512u);
          std::copy(bytes.begin(), bytes.end(), disk->second.bytes.begin() + lba * 512);
          status = 0;
        }
      }
    }
    if (status == 0) e.SetReg(UC_X86_REG_AX, count);
  } else if (ah == 0x08 && drive >= 0x80) {
    const DiskImage& image = disk->second;
    const uint32_t cylinders = image.bytes.size() / 512 / (uint32_t{image.heads} * image.sectors_per_track);
    // The function reports the last cylinder, not their number, and ten bits hold 1023 at most.
    // With 63 sectors a full-size disk gives CX FFFF.
    const uint16_t last = static_cast<uint16_t>(std::min<uint32_t>(cylinders, 1024) - 1);
    e.SetReg(UC_X86_REG_CX, static_cast<uint16_t>((last & 0xFF) << 8 | (last >> 2 & 0xC0) | image.sectors_per_track));
    e.SetReg(UC_X86_REG_DX, static_cast<uint16_t>((image.heads - 1) << 8 | ReadByte(HardDiskCount)));
    status = 0;
  } else if (ah == 0x41 && drive >= 0x80 && extensions_ && e.Reg(UC_X86_REG_BX) == 0x55AA) {
    e.SetReg(UC_X86_REG_BX, 0xAA55);
    e.SetReg(UC_X86_REG_CX, 0x0001);  // packet access
    e.SetReg(UC_X86_REG_AX, 0x3000);
    SetReturnFlags(0, CarryFlag);
    // Returning here keeps the 30h in AH, which the common ending would overwrite with the status.
    return;
  } else if (ah == 0x42 && drive >= 0x80 && extensions_) {
    const uint32_t packet = Linear(e.Reg(UC_X86_REG_DS), e.Reg(UC_X86_REG_SI));
    const uint16_t sectors = ReadWord(packet + 2);
    const uint32_t buffer = Linear(ReadWord(packet + 6), ReadWord(packet + 4));
    // A sector number that needs more than 32 bits is refused, and so is a count above 127.
    const bool low = ReadWord(packet + 12) == 0 && ReadWord(packet + 14) == 0;
    const uint32_t lba = uint32_t{ReadWord(packet + 10)} << 16 | ReadWord(packet + 8);
    status = low && sectors <= 0x7F ? ReadSectors(drive, lba, static_cast<uint8_t>(sectors), buffer, true) : 0x01;
  }
  // AH gets the status. AL keeps its value on success, which after a read or write is the sector
  // count, and is 0 on failure; carry follows the status.
  e.SetReg(UC_X86_REG_AX, static_cast<uint16_t>(status << 8 | (status == 0 ? e.Reg(UC_X86_REG_AX) & 0xFF : 0)));
  SetReturnFlags(status == 0 ? 0 : CarryFlag, status == 0 ? CarryFlag : 0);
}

uint8_t BarePc::ReadSectors(uint8_t drive, uint32_t lba, uint8_t count, uint32_t to, bool packet) {
  const auto disk = disks_.find(drive);
  if (disk == disks_.end()) return 0x80;
  // The sum is made in 64 bits so that a sector number near the top cannot wrap and pass. A
  // refused read is not logged and leaves memory alone.
  if (count == 0 || (uint64_t{lba} + count) * 512 > disk->second.bytes.size()) return 0x04;
  reads_.push_back({drive, lba, count, packet});
  // WriteBytes also drops code translated from this place, so a sector loaded over code that has
  // run is executed as it now stands.
  WriteBytes(to, std::span<const uint8_t>(disk->second.bytes).subspan(lba * 512u, count * 512u));
  return 0;
}

}  // namespace zv::testing
