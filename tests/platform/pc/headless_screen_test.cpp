// What a headless watcher sees while the program works: every screen the
// program makes on its way, once, at the first call into the machine after
// it changed, whoever changed it (the program, the BIOS, guest code, a new
// active page); nothing new while the screen stands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

// Keeps the top row of every Working picture.
class WatchingConsole : public FakeConsole {
 public:
  std::vector<std::string> working_rows;

  void Show(const ScreenView& screen, ShowReason reason) override {
    FakeConsole::Show(screen, reason);
    if (reason != ShowReason::Working) return;
    std::string row;
    for (int column = 0; column < 8; ++column) row += static_cast<char>(screen.cells[column * 2]);
    working_rows.push_back(row);
  }
};

// A call that changes nothing of the screen.
void Call(VirtualPc& pc) {
  Registers regs;
  pc.Interrupt(0x11, regs);
}

void Video(VirtualPc& pc, uint16_t ax, uint16_t bx = 0) {
  Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  pc.Interrupt(0x10, regs);
}

struct ChangeCase {
  const char* name;
  std::function<void(VirtualPc&)> change;
  bool shown;            // a new picture at the next call
  std::string top_row;   // its first eight characters
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class HeadlessScreenTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(HeadlessScreenTest, ShouldShowAScreenOnceAtTheFirstCallAfterItChanged) {
  const ChangeCase& c = GetParam();
  TempFolder folder;
  const machine::MachineConfig config = SmallMachine(folder);
  WatchingConsole console;
  VirtualPc pc(config, console, "");
  const std::vector<uint8_t> text = {'B', 0x07, 'A', 0x07, 'S', 0x07, 'E', 0x07};
  pc.WriteBlock({0xB800, 0x0000}, text);
  Call(pc);
  ASSERT_FALSE(console.working_rows.empty()) << "the first call shows the screen";
  ASSERT_EQ(console.working_rows.back().substr(0, 4), "BASE");
  const size_t before = console.working_rows.size();

  c.change(pc);
  Call(pc);
  Call(pc);
  const size_t after = console.working_rows.size();
  if (!c.shown) {
    EXPECT_EQ(after, before);
    return;
  }
  // The call that made the change shows what stood before it; the call
  // after it shows the change, and the one after that nothing new.
  ASSERT_GE(after, before + 1);
  EXPECT_EQ(console.working_rows.back(), c.top_row);
  const size_t settled = console.working_rows.size();
  Call(pc);
  EXPECT_EQ(console.working_rows.size(), settled);
}

const auto Write = [](std::vector<uint8_t> bytes) {
  return [bytes](VirtualPc& pc) { pc.WriteBlock({0xB800, 0x0000}, bytes); };
};

INSTANTIATE_TEST_SUITE_P(
    Changes, HeadlessScreenTest,
    ::testing::Values(ChangeCase{"NothingChanged", [](VirtualPc&) {}, false, ""},
           ChangeCase{"ReadingTheScreen",
                      [](VirtualPc& pc) {
                        std::vector<uint8_t> cells(160);
                        pc.ReadBlock({0xB800, 0x0000}, cells);
                      },
                      false, ""},
           ChangeCase{"TheProgramWroteABlock", Write({'N', 0x07, 'E', 0x07, 'W', 0x07}), true, "NEWE    "},
           ChangeCase{"TheProgramWroteAByte", [](VirtualPc& pc) { pc.WriteByte({0xB800, 0x000E}, '!'); }, true,
                      "BASE   !"},
           ChangeCase{"TheLastRowChanged", [](VirtualPc& pc) { pc.WriteByte({0xB800, 3998}, '.'); }, true,
                      "BASE    "},
           ChangeCase{"TheBiosWroteAtTheCursor", [](VirtualPc& pc) { Video(pc, 0x0E00 | 'T'); }, true, "TASE    "},
           ChangeCase{"GuestCodeWroteTheScreen",
                      [](VirtualPc& pc) {
                        // MOV AX,B800h; MOV ES,AX; MOV BYTE ES:[0002],'G'; IRET
                        pc.WriteBlock({0x2000, 0x0000}, std::vector<uint8_t>{0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0x26, 0xC6,
                                                                             0x06, 0x02, 0x00, 'G', 0xCF});
                        Registers regs;
                        pc.CallFarWithFlags({0x2000, 0x0000}, regs);
                      },
                      true, "BGSE    "},
           ChangeCase{"AnotherPageBecameActive",
                      [](VirtualPc& pc) {
                        pc.WriteBlock({0xB900, 0x0000}, std::vector<uint8_t>{'P', 0x07, '1', 0x07});
                        Video(pc, 0x0501);
                      },
                      true, "P1      "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessScreenResetTest, ShouldShowTheScreenAgainAfterAReset) {
  TempFolder folder;
  const machine::MachineConfig config = SmallMachine(folder);
  WatchingConsole console;
  VirtualPc pc(config, console, "");
  Call(pc);
  Call(pc);
  const size_t before = console.working_rows.size();
  pc.Reset();
  Call(pc);
  EXPECT_EQ(console.working_rows.size(), before + 1) << "the first call of the new run shows its screen";
}

}  // namespace
}  // namespace zv::pc
