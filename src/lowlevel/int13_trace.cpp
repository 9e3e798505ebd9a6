#include "lowlevel/int13_trace.h"

#include <array>

namespace zv::lowlevel {
namespace {

constexpr uint8_t Int13Vector = 0x13;
constexpr uint8_t MultiplexVector = 0x2F;
constexpr uint16_t RecordedDiskHandler = 0x1300;
constexpr FarAddress SingleStepVectorAt{0x0000, 0x0004};
constexpr FarAddress DiskVectorAt{0x0000, 0x004C};

// Code above this segment is taken for ROM (system or adapter).
constexpr uint16_t RomSegmentsAbove = 0xC000;
// Segment FFFFh reaches past 1 MiB from this offset on: the high memory
// area, where DOS and residents load themselves, is not ROM.
constexpr uint16_t HighMemorySegment = 0xFFFF;
constexpr uint16_t HighMemoryFromOffset = 0x000F;

constexpr uint8_t StatusOfLastOperation = 0x01;
constexpr uint8_t ResetDisk = 0x00;
constexpr uint8_t FirstDiskette = 0x00;

FarAddress ReadVector(Platform& pc, FarAddress at) {
  const uint16_t offset = pc.ReadWord(at);
  const uint16_t segment = pc.ReadWord({at.segment, static_cast<uint16_t>(at.offset + 2)});
  return {segment, offset};
}

void WriteVector(Platform& pc, FarAddress at, FarAddress value) {
  pc.WriteWord(at, value.offset);
  pc.WriteWord({at.segment, static_cast<uint16_t>(at.offset + 2)}, value.segment);
}

// The handler's address stays valid for the whole run, so a trace that
// runs again (the system table traces once more) reuses it.
FarAddress TraceStepHandlerAddress(DiskPart& program) {
  if (!program.TraceStepHandler) {
    program.TraceStepHandler =
        program.platform.InstallProgramHandler([&program](InterruptFrame& frame) { Int13TraceStep(program, frame); });
  }
  return *program.TraceStepHandler;
}

}  // namespace

std::string HexWord(uint16_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<size_t>(i)] = Digits[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
  return text;
}

std::string FarAddressText(FarAddress address) { return HexWord(address.segment) + ":" + HexWord(address.offset); }

FarAddress QueryDosDiskHandler(DiskPart& program) {
  Platform& pc = program.platform;
  Registers regs = program.DiskQueryRegisters;
  pc.DisableInterrupts();
  regs.ax = RecordedDiskHandler;
  pc.Interrupt(MultiplexVector, regs);
  program.Int13BeforeOs = {regs.ds, regs.dx};
  // DOS now holds our pair; handing back what it gave puts its own in
  // place again. AX is set afresh in case DOS did not keep it.
  regs.ax = RecordedDiskHandler;
  pc.Interrupt(MultiplexVector, regs);
  pc.EnableInterrupts();
  program.DiskQueryRegisters = regs;
  return program.Int13BeforeOs;
}

void Int13TraceStep(DiskPart& program, InterruptFrame& frame) {
  // Only the first instruction after each change of segment matters.
  if (frame.cs == program.TraceLastSegment) return;
  program.TraceLastSegment = frame.cs;
  const bool high_memory = frame.cs == HighMemorySegment && frame.ip >= HighMemoryFromOffset;
  if (frame.cs > RomSegmentsAbove && !high_memory) {
    program.Int13BeforeOs = {frame.cs, frame.ip};
    frame.flags = static_cast<uint16_t>(frame.flags & ~FlagTrap);
  }
}

FarAddress TraceInt13Entry(DiskPart& program) {
  Platform& pc = program.platform;
  program.Int13BeforeOs = {};
  program.TraceLastSegment = 0;

  const FarAddress handler = TraceStepHandlerAddress(program);
  pc.DisableInterrupts();
  const FarAddress saved = ReadVector(pc, SingleStepVectorAt);
  WriteVector(pc, SingleStepVectorAt, handler);
  pc.EnableInterrupts();

  // PUSHF + CALL FAR instead of INT, so the trap flag stays on inside every
  // handler of the chain.
  Registers status;
  status.set_ah(StatusOfLastOperation);
  status.set_dl(FirstDiskette);
  status.flags = FlagTrap | FlagInterrupt;
  pc.CallFarWithFlags(ReadVector(pc, DiskVectorAt), status);

  // An ordinary INT (which drops the trap flag inside) resets the drive,
  // so the traced call leaves nothing behind.
  Registers reset;
  reset.set_ah(ResetDisk);
  reset.set_dl(FirstDiskette);
  reset.flags = FlagTrap | FlagInterrupt;
  pc.Interrupt(Int13Vector, reset);

  pc.DisableInterrupts();
  WriteVector(pc, SingleStepVectorAt, saved);
  pc.EnableInterrupts();
  return program.Int13BeforeOs;
}

uint32_t SumBiosRom(DiskPart& program) {
  std::array<uint8_t, 4096> chunk{};
  uint32_t sum = 0;
  for (uint32_t offset = 0; offset < 0x10000; offset += chunk.size()) {
    program.platform.ReadBlock({BiosRomSegment, static_cast<uint16_t>(offset)}, chunk);
    for (uint8_t byte : chunk) sum += byte;
  }
  return sum;
}

void StartupInt13Probe(DiskPart& program) {
  QueryDosDiskHandler(program);
  program.BiosRomSum = SumBiosRom(program);
}

}  // namespace zv::lowlevel
