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
#include <string_view>
#include <utility>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/bios_data_area.h"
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
  // the adapter's font, the int 13h chain, the boot, the [[memory]] blocks,
  // then DOS with the program's PSP. Throws std::runtime_error (or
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

  // The reset button: everything a PC forgets when it is reset is made
  // afresh (memory, the vector table, the BIOS data area, the adapter, the
  // IDE controller, the processor, DOS) and the power-on above runs again,
  // the boot from the disks as they are now. What outlives it: the disks
  // and every write made to them, the clock, the input still to come, the
  // console, the command tail. What DOS still held for the disks goes out
  // first. The ROM image and the [[memory]] blocks read at power-on are
  // used again, and so are the stealth sectors, so a reset reads no file
  // of the machine folder.
  void Reset();
  // Boots again, from the disks as they are now, on the machine as power-on
  // (or the last Reset) left it just before its boot: memory, the adapter
  // and the clock are put back and every other device with a state of its
  // own (the IDE controller, the speaker, the mouse, the interrupt flag) is
  // made afresh; what the processor translated of code that is still the
  // same is kept. DOS is not started again. For booting one disk after
  // another on one machine, as the scan of a collection does, with nothing
  // of one boot reaching the next. Only a machine with [boot] enabled keeps
  // its power-on state (std::logic_error otherwise); after a Reboot that
  // threw, make a new machine.
  const BootReport& Reboot();

  // Lets go of the files DOS holds open, as the end of the run does. The
  // writes lost then and at every reset before: bytes DOS had told the
  // program it wrote, refused by the host when they went out after the
  // program could hear of it.
  std::vector<LostWrite> CloseFiles();

  // False only after a reset that could not build the machine again (the
  // processor could not be set up); nothing but destruction is left then.
  bool PoweredOn() const { return board_ != nullptr; }

  void Interrupt(uint8_t vector, Registers& regs) override;
  void CallFarWithFlags(FarAddress target, Registers& regs) override;
  void DisableInterrupts() override { board_->interrupts_enabled = false; }
  void EnableInterrupts() override { board_->interrupts_enabled = true; }
  FarAddress InstallProgramHandler(ProgramHandler handler) override;
  uint8_t InByte(uint16_t port) override;
  uint16_t InWord(uint16_t port) override;
  void OutByte(uint16_t port, uint8_t value) override;
  void OutWord(uint16_t port, uint16_t value) override;
  uint8_t ReadByte(FarAddress at) override;
  void WriteByte(FarAddress at, uint8_t value) override;
  void ReadBlock(FarAddress at, std::span<uint8_t> into) override;
  void WriteBlock(FarAddress at, std::span<const uint8_t> from) override;
  void WriteAsciiz(FarAddress at, std::string_view text) override {
    board_->memory.WriteAsciiz(Wrap(at.Linear()), text);
  }
  // The 64 KiB segment 1000h paragraphs above the PSP: the program's image
  // (at most 64 KiB of code from PSP+10h) stays below it, and at the
  // default PSP 0A00h it ends at 29FFFh, far inside conventional memory.
  uint16_t ProgramDataSegment() const override;
  void BeginCleanup() override { input_->BeginCleanup(); }
  void EndCleanup() override { input_->EndCleanup(); }

  // The text page, cursor and font, for front ends and screen dumps.
  ScreenView Screen() const;
  // The run has ended: the speaker falls silent and the console gets the
  // last picture.
  void ShowFinal();
  // The tones since power-on or the last reset.
  const std::vector<Tone>& Tones() const { return board_->speaker.Tones(); }

  // The devices, for the launcher and for tests. A reset replaces them:
  // references taken before it are gone after it.
  Memory& memory() { return board_->memory; }
  Vga& vga() { return board_->vga; }
  Cpu& cpu() { return board_->cpu; }
  BiosDisk& disk() { return board_->bios_disk; }
  IdeController& ide() { return board_->ide; }
  Int13Chain& int13() { return board_->int13; }
  VirtualClock& clock() { return clock_; }
  Speaker& speaker() { return board_->speaker; }
  InputQueue& input() { return *input_; }
  const MouseState& mouse() const { return board_->mouse.State(); }
  DosKernel& dos() { return board_->dos; }
  // How the boot before DOS went, the last one since power-on or reset.
  const BootReport& boot() const { return board_->boot_report; }
  bool InterruptsEnabled() const { return board_->interrupts_enabled; }

 private:
  // The devices with a state of their own that every boot starts from as
  // power-on made it: a reset builds them with the rest of the board, a
  // reboot assigns a new set over the old one. A part added to the board
  // that keeps any state of its own belongs here, unless it is too costly
  // to make at every boot and Reboot puts it back itself (the memory, the
  // adapter).
  struct Devices {
    Devices(VirtualPc& pc, const std::vector<Disk*>& disks);

    Speaker speaker;
    IdeController ide;
    Mouse mouse;
    BootReport boot_report;
    bool interrupts_enabled = true;
  };
  // What a reset makes anew, in the order it is built. The members refer to
  // each other and to the VirtualPc's lasting parts; beside the devices,
  // they hold no state a boot leaves behind, or one Reboot puts back.
  struct Board : Devices {
    Board(VirtualPc& pc, const std::vector<Disk*>& disks);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Vga vga;
    Memory memory;
    BiosDisk bios_disk;
    Cpu cpu;
    Int13Chain int13;
    Keyboard keyboard;
    BiosVideo video;
    BiosSystem system;
    DosKernel dos;
    BootStage boot;
    // The placement of DOS's int 21h code, which the program's calls reach
    // straight while the vector leads there (Cpu::InterruptStraight).
    uint64_t dos_call = 0;
    // The text page as a headless watcher last saw it: the memory's count
    // of text writes and the active page then. A Reboot needs nothing of
    // it: what it puts back on the text page counts as written.
    std::optional<std::pair<uint64_t, uint8_t>> shown_headless;
  };
  struct MemoryBlock {
    uint32_t linear = 0;
    std::vector<uint8_t> bytes;
  };
  // What Reboot() puts back beside new devices: the adapter, whose planes
  // are copied only when they changed (the memory keeps its own copy), and
  // the clock, which a reset keeps going.
  struct PowerOnState {
    Vga vga;
    VirtualClock clock;
  };

  // Reads the [[memory]] files, once a power-on.
  static std::vector<MemoryBlock> ReadMemoryBlocks(const machine::MachineConfig& config);
  void PowerOn();
  void LetGoOfFiles();
  void RunBoot();
  void PlaceServices();
  void PlaceDosServices();
  void Keyboard16(Registers& regs);
  void EndBootStage(BootEnd end);
  void LoadMemoryBlocks();
  void CheckInterrupted();
  // At every call into the machine: the check for a headless screen that
  // stands as it was shown is all most calls cost.
  void ShowWhileWorking() {
    if (!interactive_ && board_->shown_headless == std::pair{board_->memory.TextWrites(), ActivePage()}) return;
    ShowWorking();
  }
  void ShowWorking();
  // The BIOS data area is plain memory.
  uint8_t ActivePage() const { return board_->memory.View(bda::At(bda::ActivePage), 1)[0] & 7; }
  std::span<const uint8_t> TextCells() const;
  void Delay(uint64_t microseconds);
  void Bell();
  void DosCall(Registers& regs);
  // DOS's routine, placed at its address and called straight while the
  // vector leads there: one routine for both.
  struct DosRoutine {
    VirtualPc* pc;
    void operator()(Registers& regs) const { pc->DosCall(regs); }
  };
  void Multiplex(Registers& regs);

  machine::MachineConfig config_;
  Console& console_;
  const bool interactive_;  // the console's, asked once: a console is one or the other for good
  std::string command_tail_;
  VirtualClock clock_;
  std::vector<std::unique_ptr<Disk>> disks_;
  std::vector<uint8_t> rom_;
  std::vector<MemoryBlock> memory_blocks_;
  StealthSectors stealth_sectors_;
  std::unique_ptr<InputQueue> input_;
  std::vector<LostWrite> lost_writes_;  // at the resets so far
  std::unique_ptr<Board> board_;
  std::optional<PowerOnState> power_on_;  // only when the machine boots
  uint64_t delay_debt_us_ = 0;  // terminal delays shorter than a millisecond, summed up
  uint64_t last_working_show_ms_;  // on the clock's coarse reading
};

}  // namespace zv::pc
