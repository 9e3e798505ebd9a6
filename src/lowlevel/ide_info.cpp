#include "lowlevel/ide_info.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/toolkit/text_strings.h"
#include "ui/message_dialog.h"

namespace zv::lowlevel {
namespace {

// Primary IDE controller ports.
constexpr uint16_t IdeDataPort = 0x1F0;
constexpr uint16_t IdeDriveHeadPort = 0x1F6;
constexpr uint16_t IdeStatusPort = 0x1F7;   // read; the command register when written
constexpr uint16_t IdeControlPort = 0x3F6;  // device control when written

constexpr uint8_t IdeStatusBusy = 0x80;
// No device drives the bus: the pull-ups make the status read all ones.
constexpr uint8_t IdeStatusFloating = 0xFF;
// Device control: bit 1 (nIEN) keeps the drive's interrupt request off,
// bit 2 (SRST) clear, so no reset.
constexpr uint8_t IdeControlNoInterrupt = 0x02;
constexpr uint8_t IdeDriveHeadMaster = 0xA0;
constexpr uint8_t IdeIdentifyDevice = 0xEC;

// The identify buffer: 256 words, each with its bytes exchanged so that the
// ATA texts (first character in the high byte) read in order.
constexpr size_t IdentifyBytes = 512;
constexpr size_t IdentifySerialOffset = 20;  // words 10-19
constexpr size_t IdentifySerialLength = 20;
constexpr size_t IdentifyFirmwareOffset = 46;  // words 23-26
constexpr size_t IdentifyFirmwareLength = 8;
constexpr size_t IdentifyModelOffset = 54;  // words 27-46
constexpr size_t IdentifyModelLength = 40;

// The body's text window on the screen, and where the list starts in it:
// low in the window, so that a long list scrolls its start away and the
// last disks stay in view.
constexpr int DiskInfoLeft = 17;
constexpr int DiskInfoTop = 3;
constexpr int DiskInfoRight = 63;
constexpr int DiskInfoBottom = 19;
constexpr int DiskInfoStartColumn = 1;
constexpr int DiskInfoStartRow = 16;

// The dialog's rows while it shows the list, and the hint row under it.
constexpr uint8_t DiskInfoDialogTop = 2;
constexpr uint8_t DiskInfoDialogBottom = 22;
constexpr int DiskInfoHintRow = 24;
constexpr uint8_t DiskInfoHintAttr = 0x1F;

constexpr FarAddress BiosHardDiskCount{0x0040, 0x0075};

constexpr uint8_t White = 15;
constexpr uint8_t Yellow = 14;
constexpr uint8_t LightGreen = 10;

constexpr int ScreenColumns = 80;

using IdentifyBuffer = std::array<uint8_t, IdentifyBytes>;

enum class BusState { Ready, Busy, Floating };

// Polls the status register until BSY drops. A bus nobody drives reads FFh,
// BSY included, and would never drop it: that ends the wait at once. A
// device that keeps BSY past the bound is given up.
BusState WaitWhileBusy(Platform& pc) {
  for (uint32_t reads = 0; reads < IdeBusyWaitReads; ++reads) {
    const uint8_t status = pc.InByte(IdeStatusPort);
    if (status == IdeStatusFloating) return BusState::Floating;
    if ((status & IdeStatusBusy) == 0) return BusState::Ready;
  }
  return BusState::Busy;
}

// IDENTIFY DEVICE to the `index`-th device (0 the master). What the device
// sends is taken as it comes; only a device that never gets ready or is not
// there is not read. `selected_stuck`: the device selected now is one that
// was given up on already.
BusState IdentifyDisk(Platform& pc, int index, bool selected_stuck, IdentifyBuffer& buffer) {
  buffer.fill(0);
  // The registers may only be written while the device selected now is not
  // busy. Whether that one gets ready or not, the disk asked next decides
  // alone what is shown: a slave is worth asking even when the master before
  // it never answered, and waiting for that master once more would only
  // double the time the list takes.
  if (!selected_stuck) WaitWhileBusy(pc);
  pc.OutByte(IdeControlPort, IdeControlNoInterrupt);
  pc.OutByte(IdeDriveHeadPort, static_cast<uint8_t>(index * 16 + IdeDriveHeadMaster));
  pc.OutByte(IdeStatusPort, IdeIdentifyDevice);
  const BusState state = WaitWhileBusy(pc);
  if (state != BusState::Ready) return state;
  for (size_t word = 0; word < IdentifyBytes / 2; ++word) {
    const uint16_t value = pc.InWord(IdeDataPort);
    buffer[word * 2] = static_cast<uint8_t>(value >> 8);
    buffer[word * 2 + 1] = static_cast<uint8_t>(value & 0xFF);
  }
  return BusState::Ready;
}

std::string_view Field(const IdentifyBuffer& buffer, size_t offset, size_t length) {
  return {reinterpret_cast<const char*>(buffer.data() + offset), length};
}

// One labelled line: the label in yellow, the value in its own colour.
void WriteField(toolkit::TextWindow& crt, std::string_view label, uint8_t colour, std::string_view value) {
  crt.Write(label);
  crt.TextColor(colour);
  crt.Write(value);
  crt.WriteLn();
  crt.TextColor(Yellow);
}

}  // namespace

void ShowDiskInfo(Program& program) {
  DialogFrame& frame = program.DefaultDialogFrame;
  const uint8_t saved_top = frame.Top;
  const uint8_t saved_bottom = frame.Bottom;
  frame.Top = DiskInfoDialogTop;
  frame.Bottom = DiskInfoDialogBottom;
  program.kit.FastWrite(toolkit::PadRight(" Ok - continue", ScreenColumns), DiskInfoHintRow, 1, DiskInfoHintAttr);
  ui::MessageDialog(program, "", "", " Disk Info! ", ui::ButtonsOk, ui::ButtonOk, frame);
  program.kit.FastWrite(toolkit::CharStr(' ', ScreenColumns), DiskInfoHintRow, 1, DiskInfoHintAttr);
  frame.Top = saved_top;
  frame.Bottom = saved_bottom;
}

void WriteDiskInfoBody(Program& program, const std::string& /*line1*/, const std::string& /*line2*/,
                       const DialogFrame& /*frame*/) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Window(DiskInfoLeft, DiskInfoTop, DiskInfoRight, DiskInfoBottom);
  crt.GotoXY(DiskInfoStartColumn, DiskInfoStartRow);
  WriteIdeDiskInfo(program);
}

void WriteIdeDiskInfo(Program& program) {
  Platform& pc = program.platform;
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Write("Information on disks IDE:\r\n");
  crt.WriteLn();

  const int disks = pc.ReadByte(BiosHardDiskCount);
  IdentifyBuffer buffer{};
  BusState state = BusState::Ready;
  for (int i = 1; i <= disks; ++i) {
    state = IdentifyDisk(pc, i - 1, state == BusState::Busy, buffer);

    crt.Write("Information on the physical disk ");
    crt.TextColor(White);
    crt.Write(toolkit::IntToText(i - 1));
    crt.WriteLn();
    crt.TextColor(Yellow);
    crt.WriteLn();

    // A disk that sent nothing gets one line that says why, not a block
    // of whatever the idle data port gives.
    if (state == BusState::Busy) {
      crt.WriteLn("  No answer from the disk (busy).");
      continue;
    }
    if (state == BusState::Floating) {
      crt.WriteLn("  No IDE device answers.");
      continue;
    }
    WriteField(crt, "Serial Number  : ", LightGreen,
               Field(buffer, IdentifySerialOffset, IdentifySerialLength));
    WriteField(crt, "Version        : ", White, Field(buffer, IdentifyFirmwareOffset, IdentifyFirmwareLength));
    WriteField(crt, "Model          : ", LightGreen, Field(buffer, IdentifyModelOffset, IdentifyModelLength));
  }
}

}  // namespace zv::lowlevel
