#include "ui/disk_info_screen.h"

#include <string_view>

#include "lowlevel/bios_data.h"
#include "lowlevel/ide_identify.h"
#include "platform/toolkit/colours.h"
#include "platform/toolkit/text_strings.h"
#include "ui/message_dialog.h"

namespace zv::ui {
namespace {

using namespace lowlevel::identify_field;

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


using toolkit::White;
using toolkit::Yellow;
using toolkit::LightGreen;

constexpr int ScreenColumns = 80;

// One labelled line: the label in yellow, the value in its own colour.
void WriteField(toolkit::TextWindow& crt, std::string_view label, uint8_t colour, std::string_view value) {
  crt.Write(label);
  crt.TextColor(colour);
  crt.Write(value);
  crt.WriteLn();
  crt.TextColor(Yellow);
}

}  // namespace

void ShowDiskInfo(ScreenPart& program) {
  program.kit.FastWrite(toolkit::PadRight(" Ok - continue", ScreenColumns), DiskInfoHintRow, 1, DiskInfoHintAttr);
  MessageDialog(program, "", "", " Disk Info! ", ButtonsOk, ButtonOk,
                program.DefaultDialogFrame.WithRows(DiskInfoDialogTop, DiskInfoDialogBottom));
  program.kit.FastWrite(toolkit::CharStr(' ', ScreenColumns), DiskInfoHintRow, 1, DiskInfoHintAttr);
}

void WriteDiskInfoBody(ScreenPart& program, const std::string& /*line1*/, const std::string& /*line2*/,
                       const DialogFrame& /*frame*/) {
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Window(DiskInfoLeft, DiskInfoTop, DiskInfoRight, DiskInfoBottom);
  crt.GotoXY(DiskInfoStartColumn, DiskInfoStartRow);
  WriteIdeDiskInfo(program);
}

void WriteIdeDiskInfo(ScreenPart& program) {
  Platform& pc = program.platform;
  toolkit::TextWindow& crt = program.kit.crt();
  crt.Write("Information on disks IDE:\r\n");
  crt.WriteLn();

  const int disks = pc.ReadByte(lowlevel::BiosHardDiskCount);
  lowlevel::IdentifyBuffer buffer{};
  lowlevel::IdeBusState state = lowlevel::IdeBusState::Ready;
  for (int i = 1; i <= disks; ++i) {
    state = lowlevel::IdentifyDisk(pc, i - 1, state == lowlevel::IdeBusState::Busy, buffer);

    crt.Write("Information on the physical disk ");
    crt.TextColor(White);
    crt.Write(toolkit::IntToText(i - 1));
    crt.WriteLn();
    crt.TextColor(Yellow);
    crt.WriteLn();

    // A disk that sent nothing gets one line that says why, not a block
    // of whatever the idle data port gives.
    if (state == lowlevel::IdeBusState::Busy) {
      crt.WriteLn("  No answer from the disk (busy).");
      continue;
    }
    if (state == lowlevel::IdeBusState::Floating) {
      crt.WriteLn("  No IDE device answers.");
      continue;
    }
    WriteField(crt, "Serial Number  : ", LightGreen,
               lowlevel::IdentifyText(buffer, SerialOffset, SerialLength));
    WriteField(crt, "Version        : ", White, lowlevel::IdentifyText(buffer, FirmwareOffset, FirmwareLength));
    WriteField(crt, "Model          : ", LightGreen, lowlevel::IdentifyText(buffer, ModelOffset, ModelLength));
  }
}

}  // namespace zv::ui
