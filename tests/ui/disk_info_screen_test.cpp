#include "ui/disk_info_screen.h"
#include "lowlevel/ide_identify.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/toolkit/text_strings.h"
#include "lowlevel/ide_port_recorder.h"
#include "support/test_machine.h"
#include "ui/dialog_test_support.h"
#include "ui/message_dialog.h"

namespace zv::testing {
namespace {

// The list's text window on the screen: columns 17-63, rows 3-19.
constexpr int ListLeft = 17;
constexpr int ListTop = 3;
constexpr int ListWidth = 47;
constexpr int ListRows = 17;

constexpr uint8_t WindowAttr = 0x4E;  // yellow on red, the dialog's colour
constexpr uint8_t WhiteAttr = 0x4F;
constexpr uint8_t GreenAttr = 0x4A;

// A run as start-up leaves it, with the disk-information writer in place
// as the menu puts it, on a program that reaches the ports through the
// recorder.
struct DiskInfoRun {
  DiskInfoRun(const TestMachine& machine, std::string_view keys)
      : run(StartDialogRun(machine, keys)), ports(run->pc()), program(ports, run->kit()) {
    ui::InitMessageDialog(program);
    program.DefaultDialogFrame.WindowColour = 0x4E;
    program.DefaultDialogFrame.TextColour = 0x4F;
    program.DialogBodyProc = ui::WriteDiskInfoBody;
  }

  // The dialog shown and left waiting for a key; false if it returned.
  bool ShowWaiting() {
    try {
      ui::ShowDiskInfo(program);
    } catch (const MachineHalt& halt) {
      return halt.reason() == MachineHalt::Reason::InputExhausted;
    }
    return false;
  }

  // The list window's rows, trailing blanks dropped.
  std::vector<std::string> ListRowsShown() const {
    std::vector<std::string> rows;
    for (int r = 0; r < ListRows; ++r) {
      std::string row = Cells(*run, ListTop + r, ListLeft, ListWidth);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }

  std::unique_ptr<TestRun> run;
  IdePortRecorder ports;
  Program program;
};

// The list ends where the cursor stands, on the window's last row, with
// whatever scrolled up above it: the rows expected, bottom-aligned.
std::vector<std::string> BottomAligned(std::vector<std::string> rows) {
  rows.push_back("");  // the cursor's row
  while (rows.size() < ListRows) rows.insert(rows.begin(), "");
  return rows;
}

// A second hard disk with its own image and identity; on the IDE bus as
// the slave, or off it.
void AddSecondDisk(const TestMachine& machine, std::string_view ide = "primary-slave") {
  WriteFileBytes(machine.folder() / "disks/second.img", std::vector<uint8_t>(2 * 16 * 63 * 512));
  machine.AppendToml("[[disk]]\n"
                     "drive = 0x81\n"
                     "image = \"disks/second.img\"\n"
                     "ide = \"" + std::string(ide) + "\"\n"
                     "model = \"SECOND DRIVE\"\n"
                     "serial = \"SLAVE-0002\"\n"
                     "firmware = \"2.5b\"\n");
}

void DropHardDisk(const TestMachine& machine) {
  std::string toml = machine.Toml();
  const size_t first = toml.find("[[disk]]");
  const size_t next = toml.find("[[disk]]", first + 1);
  toml.erase(first, next - first);
  machine.SetToml(toml);
}

void MasterBusy(const TestMachine& machine) { machine.SetTomlLine("ide-busy =", "ide-busy = true"); }
void MasterOffTheBus(const TestMachine& machine) {
  machine.SetTomlLine("ide = \"primary-master\"", "ide = \"none\"");
}

const std::vector<std::string> MasterBlock = {
    "Information on the physical disk 0",
    "",
    "Serial Number  : ZV0000000001",
    "Version        : 1.0",
    "Model          : VIRTUAL HARD DISK",
    "",  // the model's last ten characters, blanks, on the next row
};
const std::vector<std::string> SlaveBlock = {
    "Information on the physical disk 1",
    "",
    "Serial Number  : SLAVE-0002",
    "Version        : 2.5b",
    "Model          : SECOND DRIVE",
    "",
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<std::string> Heading = {"Information on disks IDE:", ""};

struct ListCase {
  const char* what;
  std::function<void(const TestMachine&)> prepare;
  std::vector<std::string> rows;  // without the cursor's row
  std::vector<uint8_t> selected;  // drive/head bytes written, in order
  uint64_t data_reads;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.what; }

class DiskInfoList : public ::testing::TestWithParam<ListCase> {};

TEST_P(DiskInfoList, ShouldShowWhatEachDiskAnswersWhileTheDialogWaits) {
  const ListCase& c = GetParam();
  TestMachine machine;
  if (c.prepare) c.prepare(machine);
  DiskInfoRun run(machine, "");
  ASSERT_TRUE(run.ShowWaiting());

  EXPECT_EQ(run.ListRowsShown(), BottomAligned(c.rows));

  // Each disk asked in full: interrupt off, the device picked, IDENTIFY.
  std::vector<std::pair<uint16_t, uint8_t>> expected_writes, writes;
  for (uint8_t select : c.selected) {
    expected_writes.push_back({0x3F6, 0x02});
    expected_writes.push_back({0x1F6, select});
    expected_writes.push_back({0x1F7, 0xEC});
  }
  for (const IdePortRecorder::Write& w : run.ports.writes) writes.push_back({w.port, w.value});
  EXPECT_EQ(writes, expected_writes);
  // A disk that does not answer is not read at all.
  EXPECT_EQ(run.ports.data_reads, c.data_reads);
  EXPECT_LE(run.ports.status_reads, 2 * uint64_t{lowlevel::IdeBusyWaitReads} * c.selected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DiskInfoList,
    ::testing::Values(
        ListCase{"OneDisk", nullptr, Join({Heading, MasterBlock}), {0xA0}, 256},
        ListCase{"MasterAndSlave", [](const TestMachine& m) { AddSecondDisk(m); },
                 Join({Heading, MasterBlock, SlaveBlock}), {0xA0, 0xB0}, 512},
        ListCase{"NoHardDisk", DropHardDisk, Heading, {}, 0},
        ListCase{"FieldsFilledToTheirLength",
                 [](const TestMachine& m) {
                   m.SetTomlLine("model =", "model = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd\"");
                   m.SetTomlLine("serial =", "serial = \"S1234567890123456789\"");
                   m.SetTomlLine("firmware =", "firmware = \"FW-12.34\"");
                 },
                 Join({Heading,
                       {"Information on the physical disk 0", "", "Serial Number  : S1234567890123456789",
                        "Version        : FW-12.34", "Model          : ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                        "456789abcd"}}),
                 {0xA0}, 256},
        ListCase{"LeadingBlanksKept",
                 [](const TestMachine& m) { m.SetTomlLine("model =", "model = \"   SPACED  MODEL\""); },
                 Join({Heading,
                       {"Information on the physical disk 0", "", "Serial Number  : ZV0000000001",
                        "Version        : 1.0", "Model          :    SPACED  MODEL", ""}}),
                 {0xA0}, 256},
        ListCase{"BusyMaster", MasterBusy,
                 Join({Heading, {"Information on the physical disk 0", "", "  No answer from the disk (busy)."}}),
                 {0xA0}, 0},
        ListCase{"NoDeviceAtTheMaster", MasterOffTheBus,
                 Join({Heading, {"Information on the physical disk 0", "", "  No IDE device answers."}}), {0xA0}, 0},
        ListCase{"BusyMasterLeavesTheSlaveReadable",
                 [](const TestMachine& m) {
                   MasterBusy(m);
                   AddSecondDisk(m);
                 },
                 Join({Heading, {"Information on the physical disk 0", "", "  No answer from the disk (busy)."},
                       SlaveBlock}),
                 {0xA0, 0xB0}, 256},
        ListCase{"NoDeviceAtTheSlave", [](const TestMachine& m) { AddSecondDisk(m, "none"); },
                 Join({Heading, MasterBlock, {"Information on the physical disk 1", "", "  No IDE device answers."}}),
                 {0xA0, 0xB0}, 256}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.what); });

// Screen rows of the one-disk list: it ends on the window's last row, so
// it starts at row 11.
constexpr int HeadingRow = 11;
constexpr int DiskRow = 13;
constexpr int SerialRow = 15;
constexpr int VersionRow = 16;
constexpr int ModelRow = 17;
constexpr int ValueColumn = ListLeft + 17;  // after the label

// Cells from `column` on that hold `attr`, and the first one after them
// that does not.
int RunOf(TestRun& run, int row, int column, uint8_t attr) {
  int count = 0;
  while (column + count <= ListLeft + ListWidth - 1 && run.Attr(row, column + count) == attr) ++count;
  return count;
}

TEST(DiskInfoColours, ShouldColourTheNumberAndEachFieldOverItsFullLength) {
  TestMachine machine;
  DiskInfoRun run(machine, "");
  ASSERT_TRUE(run.ShowWaiting());
  TestRun& screen = *run.run;

  EXPECT_EQ(RunOf(screen, HeadingRow, ListLeft, WindowAttr), ListWidth);
  // "Information on the physical disk " in yellow, the number in white.
  EXPECT_EQ(RunOf(screen, DiskRow, ListLeft, WindowAttr), 33);
  EXPECT_EQ(RunOf(screen, DiskRow, ListLeft + 33, WhiteAttr), 1);
  EXPECT_EQ(RunOf(screen, DiskRow, ListLeft + 34, WindowAttr), ListWidth - 34);

  // The labels in yellow; the controller pads each text with blanks to its
  // length, and all of it is written: serial 20, firmware 8, model 40.
  EXPECT_EQ(RunOf(screen, SerialRow, ListLeft, WindowAttr), 17);
  EXPECT_EQ(RunOf(screen, SerialRow, ValueColumn, GreenAttr), 20);
  EXPECT_EQ(RunOf(screen, VersionRow, ListLeft, WindowAttr), 17);
  EXPECT_EQ(RunOf(screen, VersionRow, ValueColumn, WhiteAttr), 8);
  EXPECT_EQ(RunOf(screen, ModelRow, ListLeft, WindowAttr), 17);
  // The model's last ten blanks are on the next row, which scrolled in
  // green already; the extra row in the list's layout shows they are there.
  EXPECT_EQ(RunOf(screen, ModelRow, ValueColumn, GreenAttr), 30);
}

TEST(ShowDiskInfo, ShouldShowTheTallDialogWithItsHintUntilEnterAndThenPutBothBack) {
  TestMachine machine;
  const std::string hint = toolkit::PadRight(" Ok - continue", 80);
  {
    DiskInfoRun run(machine, "");
    ASSERT_TRUE(run.ShowWaiting());
    TestRun& screen = *run.run;
    EXPECT_EQ(Cells(screen, 24, 1, 80), hint);
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(screen.Attr(24, c), 0x1F) << "column " << c;
    // The frame over rows 2 to 22, its title on the top line.
    EXPECT_EQ(screen.Char(2, 15), 0xC9);
    EXPECT_EQ(screen.Char(22, 15), 0xC8);
    EXPECT_EQ(screen.Char(22, 65), 0xBC);
    EXPECT_NE(screen.Row(2).find(" Disk Info! "), std::string::npos);
    EXPECT_NE(screen.Row(20).find("Ok"), std::string::npos);
  }

  DiskInfoRun run(machine, "Enter");
  ui::ShowDiskInfo(run.program);
  TestRun& screen = *run.run;
  EXPECT_EQ(run.program.DefaultDialogFrame.Top, 5);
  EXPECT_EQ(run.program.DefaultDialogFrame.Bottom, 15);
  EXPECT_EQ(Cells(screen, 24, 1, 80), std::string(80, ' '));
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(screen.Attr(24, c), 0x1F) << "column " << c;
  // The dialog is gone: the background shows again where it stood.
  for (int r = 2; r <= 22; ++r) {
    ASSERT_EQ(Cells(screen, r, 15, 51), std::string(51, static_cast<char>(BackgroundChar))) << "row " << r;
  }
}

}  // namespace
}  // namespace zv::testing
