// Which writes from outside the processor make code it translated stale:
// those that reach a 256-byte page it ran code in, however long the write
// and wherever the page sits among the others.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/memory.h"
#include "platform/pc/vga.h"

namespace zv::pc {
namespace {

struct StaleCase {
  uint32_t code;   // where an instruction ran
  uint32_t write;  // the block the machine then fills
  uint32_t bytes;
  bool stale;
};

TEST(MemoryTest, ShouldCallCodeStaleOnlyWhenAWriteReachesItsPage) {
  const std::vector<StaleCase> cases = {
      {0x12345, 0x12200, 0x100, false},   // the page below
      {0x12345, 0x12400, 0x10, false},    // the page above
      {0x12345, 0x122FF, 2, true},        // across the border into it
      {0x12345, 0x12345, 1, true},
      {0x12345, 0x10000, 0x8000, true},   // a 32 KB read around it
      {0x12345, 0x12400, 0x8000, false},  // a 32 KB read above it
      {0x123F8, 0x12400, 0x10, true},     // its last bytes run into the next page
      // Pages 0x13F and 0x140 lie on either side of a 64-page step.
      {0x13F10, 0x14000, 0x100, false},
      {0x13F10, 0x13FFF, 2, true},
      {0x14010, 0x10000, 0x4000, false},
      {0x14010, 0x10000, 0x4001, true},
      {0x14010, 0x00000, 0xA0000, true},   // all of conventional memory
      {0x10FF00, 0x10FF00, 0xF0, true},    // the top of the high memory area
  };
  for (const StaleCase& c : cases) {
    Vga vga;
    Memory memory(vga);
    memory.MarkCode(c.code);
    memory.TakeStaleCode();
    EXPECT_FALSE(memory.PlainBytes(c.write, c.bytes).empty());
    const Memory::Range stale = memory.TakeStaleCode();
    EXPECT_EQ(stale.begin != stale.end, c.stale) << std::hex << c.code << " " << c.write << "+" << c.bytes;
  }
}

TEST(MemoryTest, ShouldNotCallCodeStaleForBytesWrittenAgainAsTheyWere) {
  Vga vga;
  Memory memory(vga);
  const std::vector<uint8_t> code{0x90, 0x90, 0xCB};
  memory.WriteBlock(0x20000, code);
  memory.MarkCode(0x20000);
  memory.TakeStaleCode();
  memory.WriteBlock(0x20000, code);
  const Memory::Range none = memory.TakeStaleCode();
  EXPECT_EQ(none.begin, none.end);
  memory.WriteBlock(0x20001, std::vector<uint8_t>{0xC3});
  const Memory::Range stale = memory.TakeStaleCode();
  EXPECT_EQ(stale.begin, 0x20001u);
  EXPECT_EQ(stale.end, 0x20002u);
}

}  // namespace
}  // namespace zv::pc
