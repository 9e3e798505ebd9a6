// Guest code goes on where it was after a service of the machine in every
// segment, also where the segment's base is not a multiple of 64 KB: the
// top KB of base memory and upper memory, where resident code lives.
#include <gtest/gtest.h>

#include "pc_test_support.h"

namespace zv::pc {
namespace {

using namespace testing;

TEST(GuestSegmentTest, ShouldGoOnAfterAServiceInAnySegment) {
  for (const uint16_t segment : {0x2000, 0x0070, 0x9FC0, 0xD800}) {
    SCOPED_TRACE(segment);
    TempFolder folder;
    machine::MachineConfig config = SmallMachine(folder);
    FakeConsole console;
    VirtualPc pc{config, console, ""};
    // INT 12h; INC AX; IRET
    const std::vector<uint8_t> code = {0xCD, 0x12, 0x40, 0xCF};
    pc.WriteBlock({segment, 0x0010}, code);
    pc.WriteWord({0, 0x60 * 4}, 0x0010);
    pc.WriteWord({0, 0x60 * 4 + 2}, segment);
    Registers regs;
    pc.Interrupt(0x60, regs);
    EXPECT_EQ(regs.ax, 641);
  }
}

}  // namespace
}  // namespace zv::pc
