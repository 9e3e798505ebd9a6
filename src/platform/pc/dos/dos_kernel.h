// The DOS kernel of the virtual PC: int 21h and DOS's own int 2Fh services,
// with drives mapped to host folders.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/address_space.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos/host_file.h"

namespace zv::pc {

using dos::LostWrite;

class DosKernel {
 public:
  // Memory DOS keeps for itself: the system file table and the program's
  // environment block, from 0080:0000 up to 0140:0000. The PSP sits at
  // [dos] psp-segment, 256 bytes.
  static constexpr uint16_t DosDataSegment = 0x0080;
  static constexpr uint16_t DosDataEndSegment = 0x0140;

  // `command_tail` is what the launcher joined from the program's words.
  DosKernel(AddressSpace& memory, const Clock& clock, const machine::MachineConfig& config,
            std::string command_tail);
  ~DosKernel();
  DosKernel(const DosKernel&) = delete;
  DosKernel& operator=(const DosKernel&) = delete;

  // The machine's int 13h path, through which the drives on disk images
  // read and write their sectors. Given before Boot.
  void UseBios(std::function<void(Registers&)> int13);
  // The int 13h handler DOS found on the vector as it started: what int
  // 2Fh AX=1300h reports, unless machine.toml's recorded-int13 says.
  void RecordInt13(FarAddress found);
  // Writes what the drives on disk images keep waiting; at the end of a run.
  void Flush();
  // Writes what the file handles hold (DOS keeps a program's small writes
  // to a file for one host write); whenever the program waits for a key,
  // so that nothing DOS said it wrote is lost while the machine stands.
  void WriteBuffers();
  // Lets go of every open file, as the end of a run or a reset does, what
  // the handles hold written out first. Returns the writes the program was
  // told had been made that the host refused and that the program never
  // heard of: the user must.
  std::vector<LostWrite> CloseFiles();

  // Lays out DOS's structures in memory at power-on: the program's PSP with
  // its command tail, its environment with the program path, the system
  // file table.
  void Boot();

  void Int21(Registers& regs);
  // DOS's multiplex functions: 1216h, 1220h, 1300h, 160Ah. Other AX values
  // return unchanged.
  void Int2F(Registers& regs);

  // What the program wrote to standard output and standard error (handles
  // 1 and 2, functions 02h and 09h), the latest 64 KiB of it. DOS has no
  // screen of its own here; a front end may show it after the run.
  std::string_view ConsoleOutput() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zv::pc
