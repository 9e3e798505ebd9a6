// A platform that hands everything on to the virtual PC and keeps what the
// program does with the primary IDE controller: the register writes in
// order, how many status reads each came after, and the data port reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lowlevel/platform.h"

namespace zv::testing {

// Port calls are noted first and then passed to pc_, whose answers come back unchanged, so
// recording does not alter what the program sees.
class IdePortRecorder : public Platform {
 public:
  explicit IdePortRecorder(Platform& pc) : pc_(pc) {}

  struct Write {
    uint16_t port;
    uint8_t value;
    // The value of status_reads when the write was made: 0 means it came before the first status
    // read, 2 that two reads had gone before.
    uint64_t status_reads_before;
    friend bool operator==(const Write&, const Write&) = default;
  };
  std::vector<Write> writes;
  uint64_t status_reads = 0;
  uint64_t data_reads = 0;
  uint64_t other_reads = 0;  // any other register of the controller

  // True once one controller register has been read or written through this object.
  bool Touched() const { return !writes.empty() || status_reads + data_reads + other_reads != 0; }

  void Interrupt(uint8_t vector, Registers& regs) override { pc_.Interrupt(vector, regs); }
  void CallFarWithFlags(FarAddress target, Registers& regs) override { pc_.CallFarWithFlags(target, regs); }
  void DisableInterrupts() override { pc_.DisableInterrupts(); }
  void EnableInterrupts() override { pc_.EnableInterrupts(); }
  FarAddress InstallProgramHandler(ProgramHandler handler) override {
    return pc_.InstallProgramHandler(std::move(handler));
  }
  uint8_t InByte(uint16_t port) override {
    CountRead(port);
    return pc_.InByte(port);
  }
  uint16_t InWord(uint16_t port) override {
    CountRead(port);
    return pc_.InWord(port);
  }
  void OutByte(uint16_t port, uint8_t value) override {
    if (IsIde(port)) writes.push_back({port, value, status_reads});
    pc_.OutByte(port, value);
  }
  void OutWord(uint16_t port, uint16_t value) override {
    // A word write leaves one record that keeps the low byte: 0x1234 is noted as 0x34, while pc_
    // still gets the full word.
    if (IsIde(port)) writes.push_back({port, static_cast<uint8_t>(value & 0xFF), status_reads});
    pc_.OutWord(port, value);
  }
  uint8_t ReadByte(FarAddress at) override { return pc_.ReadByte(at); }
  void WriteByte(FarAddress at, uint8_t value) override { pc_.WriteByte(at, value); }
  void ReadBlock(FarAddress at, std::span<uint8_t> into) override { pc_.ReadBlock(at, into); }
  void WriteBlock(FarAddress at, std::span<const uint8_t> from) override { pc_.WriteBlock(at, from); }
  uint16_t ProgramDataSegment() const override { return pc_.ProgramDataSegment(); }

 private:
  // The command block 0x1F0 to 0x1F7 plus the control port 0x3F6. Other ports are passed on
  // unrecorded.
  static bool IsIde(uint16_t port) { return (port >= 0x1F0 && port <= 0x1F7) || port == 0x3F6; }
  // Counts accesses, not bytes, so a 512-byte sector fetched with InWord adds 256 to data_reads. A
  // read of 0x3F6 goes to other_reads, although that port also shows the status.
  void CountRead(uint16_t port) {
    if (port == 0x1F7) {
      ++status_reads;
    } else if (port == 0x1F0) {
      ++data_reads;
    } else if (IsIde(port)) {
      ++other_reads;
    }
  }

  // Not owned: the virtual PC must outlive the recorder.
  Platform& pc_;
};

}  // namespace zv::testing
