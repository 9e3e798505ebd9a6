// One PC, built from a machine folder's description, as the program sees it
// through Platform. One object is one machine: memory, BIOS, disks, IDE,
// VGA, keyboard and mouse, clock, speaker and DOS, with no state outside it,
// so that tests can run many side by side.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/bios_disk.h"
#include "platform/pc/boot_stage.h"
#include "platform/pc/bios_system.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/console.h"
#include "platform/pc/cpu.h"
#include "platform/pc/disk.h"
#include "platform/pc/dos/dos_kernel.h"
#include "platform/pc/ide_controller.h"
#include "platform/pc/input_queue.h"
#include "platform/pc/int13_chain.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/memory.h"
#include "platform/pc/mouse.h"
#include "platform/pc/speaker.h"
#include "platform/pc/vga.h"
#include "platform/pc/virtual_clock.h"

namespace zv::pc {

class VirtualPc final : public Platform, private PortBus {
 public:
  // Powers the machine on: ROM, vector table, BIOS data area, mode 3 with
  // the adapter's font, the int 13h chain, the [[memory]] blocks, then DOS
  // with the program's PSP. Throws std::runtime_error (or
  // std::invalid_argument for [clock] start) naming the machine.toml key
  // when a file it names cannot be used. Each [[disk]]'s medium comes from
  // `open_disk`: the image file itself unless the caller wraps or replaces
  // it.
  // `make_input` chooses how waiting for input behaves (MakeInputQueue
  // when empty).
  VirtualPc(const machine::MachineConfig& config, Console& console, std::string command_tail,
            const DiskOpener& open_disk = OpenDiskImage, const InputQueueMaker& make_input = {});
  ~VirtualPc() override;
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  // Boots again, from the disks as they are now, on the machine as power-on
  // left it just before its first boot: memory, the adapter, the IDE
  // controller, the speaker and the clock are put back; what the processor
  // translated of code that is still the same is kept. DOS is not started
  // again. For booting one disk after another on one machine, as the scan
  // of a collection does, with nothing of one boot reaching the next. Only
  // a machine with [boot] enabled keeps its power-on state (std::logic_error
  // otherwise); after a Reboot that threw, make a new machine.
  const BootReport& Reboot();

  void Interrupt(uint8_t vector, Registers& regs) override;
  void CallFarWithFlags(FarAddress target, Registers& regs) override;
  void DisableInterrupts() override { interrupts_enabled_ = false; }
  void EnableInterrupts() override { interrupts_enabled_ = true; }
  FarAddress InstallProgramHandler(ProgramHandler handler) override;
  uint8_t InByte(uint16_t port) override;
  uint16_t InWord(uint16_t port) override;
  void OutByte(uint16_t port, uint8_t value) override;
  void OutWord(uint16_t port, uint16_t value) override;
  uint8_t ReadByte(FarAddress at) override;
  void WriteByte(FarAddress at, uint8_t value) override;
  void ReadBlock(FarAddress at, std::span<uint8_t> into) override;
  void WriteBlock(FarAddress at, std::span<const uint8_t> from) override;
  // The 64 KiB segment 1000h paragraphs above the PSP: the program's image
  // (at most 64 KiB of code from PSP+10h) stays below it, and at the
  // default PSP 0A00h it ends at 29FFFh, far inside conventional memory.
  uint16_t ProgramDataSegment() const override;

  // The text page, cursor and font, for front ends and screen dumps.
  ScreenView Screen() const;
  // The run has ended: the speaker falls silent and the console gets the
  // last picture.
  void ShowFinal();
  const std::vector<Tone>& Tones() const { return speaker_.Tones(); }

  // The devices, for the launcher and for tests.
  Memory& memory() { return memory_; }
  Vga& vga() { return vga_; }
  Cpu& cpu() { return cpu_; }
  BiosDisk& disk() { return bios_disk_; }
  IdeController& ide() { return ide_; }
  Int13Chain& int13() { return int13_; }
  VirtualClock& clock() { return clock_; }
  Speaker& speaker() { return speaker_; }
  InputQueue& input() { return *input_; }
  const MouseState& mouse() const { return mouse_.State(); }
  DosKernel& dos() { return dos_; }
  // How the boot before DOS went.
  const BootReport& boot() const { return boot_report_; }
  bool InterruptsEnabled() const { return interrupts_enabled_; }

 private:
  // What Reboot() puts back.
  // (The memory keeps its own.)
  struct PowerOnState {
    Vga vga;
    IdeController ide;
    VirtualClock clock;
  };

  void PlaceServices();
  void PlaceDosServices();
  void Keyboard16(Registers& regs);
  void EndBootStage(BootEnd end);
  void LoadMemoryBlocks();
  void CheckInterrupted();
  void ShowWhileWorking();
  std::span<const uint8_t> TextCells() const;
  void Delay(uint64_t microseconds);
  void Bell();
  void DosCall(Registers& regs);
  void Multiplex(Registers& regs);

  machine::MachineConfig config_;
  Console& console_;
  VirtualClock clock_;
  Vga vga_;
  Memory memory_;
  std::vector<std::unique_ptr<Disk>> disks_;
  Speaker speaker_;
  IdeController ide_;
  BiosDisk bios_disk_;
  Cpu cpu_;
  Int13Chain int13_;
  std::unique_ptr<InputQueue> input_;
  Keyboard keyboard_;
  Mouse mouse_;
  BiosVideo video_;
  BiosSystem system_;
  DosKernel dos_;
  BootStage boot_;
  BootReport boot_report_;
  std::optional<PowerOnState> power_on_;  // only when the machine boots
  bool interrupts_enabled_ = true;
  uint64_t delay_debt_us_ = 0;  // terminal delays shorter than a millisecond, summed up
  std::chrono::steady_clock::time_point last_working_show_;
};

}  // namespace zv::pc
