// What the program finds in memory at start: its PSP, environment and the
// system file table, laid out field by field.
#include <string>

#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

// Starts a program through the fixture, then reads guest memory, or asks through INT 21h, and
// compares the result with the layout DOS programs rely on. Psp() turns an offset into a far
// address in the configured PSP segment, so the checks can use the structure's own offsets.
// Settings and guard bytes have to be in place before Start(), which builds what is examined.
class DosBoot : public DosTest {
 protected:
  FarAddress Psp(uint16_t offset) const { return {config.dos.psp_segment, offset}; }
};

TEST_F(DosBoot, PspHoldsTheDosFieldsTheTailAndItsHandleTable) {
  Start("A NL");
  // Little-endian, so the bytes are CD 20: INT 20h, which ends a program that jumps to offset 0.
  EXPECT_EQ(memory.WordAt(Psp(0x00)), 0x20CD);
  EXPECT_EQ(memory.WordAt(Psp(0x02)), 0xA000);  // 640 KB
  EXPECT_EQ(memory.At(Psp(0x50)), 0xCD);
  EXPECT_EQ(memory.At(Psp(0x51)), 0x21);

  // As COMMAND.COM passes it: the separating blank, the words, a CR.
  EXPECT_EQ(memory.At(Psp(0x80)), 5);
  std::string tail;
  for (uint16_t i = 0; i < 5; ++i) tail.push_back(static_cast<char>(memory.At(Psp(0x81 + i))));
  EXPECT_EQ(tail, " A NL");
  EXPECT_EQ(memory.At(Psp(0x86)), 0x0D);

  // Handles 0 to 2 share one file table entry, 3 and 4 have their own, and FFh marks a free slot.
  const uint8_t standard[] = {1, 1, 1, 0, 2};
  for (uint16_t h = 0; h < 20; ++h) {
    EXPECT_EQ(memory.At(Psp(0x18 + h)), h < 5 ? standard[h] : 0xFF) << "handle " << h;
  }
  // The table's size, then a far pointer to it, offset first: it lies in the PSP itself at 18h.
  EXPECT_EQ(memory.WordAt(Psp(0x32)), 20);
  EXPECT_EQ(memory.WordAt(Psp(0x34)), 0x0018);
  EXPECT_EQ(memory.WordAt(Psp(0x36)), config.dos.psp_segment);

  Registers psp = Int21(Registers{.ax = 0x6200});
  EXPECT_EQ(psp.bx, config.dos.psp_segment);
}

TEST_F(DosBoot, EnvironmentEndsWithTheProgramsFullPath) {
  config.dos.program = "c:\\zv\\zv.exe";
  Start();
  uint16_t segment = memory.WordAt(Psp(0x2C));
  ASSERT_NE(segment, 0);
  FarAddress at{segment, 0};
  std::vector<std::string> variables;
  // A zero byte where a string would begin ends the list. The 22 characters of the COMSPEC string
  // plus its NUL move the address on by 23.
  while (memory.At(at) != 0) {
    variables.push_back(memory.StringAt(at));
    at = FlatMemory::Next(at, static_cast<uint16_t>(variables.back().size() + 1));
  }
  EXPECT_EQ(variables.front(), "COMSPEC=C:\\COMMAND.COM");
  // The address still stands on that closing zero: the word count follows at +1 and the path at
  // +3.
  EXPECT_EQ(memory.WordAt(FlatMemory::Next(at, 1)), 0x0001);
  EXPECT_EQ(memory.StringAt(FlatMemory::Next(at, 3)), "C:\\ZV\\ZV.EXE");
}

TEST_F(DosBoot, LongTailIsCutToWhatThePspHolds) {
  Start(std::string(200, 'X'));
  EXPECT_EQ(memory.At(Psp(0x80)), 126);
  // 81h + 126 is FFh, the last byte of the PSP, so the CR still fits.
  EXPECT_EQ(memory.At(Psp(0x81 + 126)), 0x0D);
}

TEST_F(DosBoot, LeavesMemoryAroundThePspAlone) {
  // The last byte before the 256-byte PSP and the first one after it.
  uint32_t below = config.dos.psp_segment * 16 - 1;
  uint32_t above = config.dos.psp_segment * 16 + 0x100;
  memory.Write(below, 0xAA);
  memory.Write(above, 0x55);
  Start("A");
  EXPECT_EQ(memory.Read(below), 0xAA);
  EXPECT_EQ(memory.Read(above), 0x55);
}

TEST_F(DosBoot, SystemFileTableStartsWithTheThreeDevices) {
  Start();
  FarAddress con = SftEntryOf(1);
  EXPECT_EQ(memory.WordAt(FlatMemory::Next(con, 0x00)), 3);  // handles 0, 1 and 2
  EXPECT_EQ(memory.WordAt(FlatMemory::Next(con, 0x05)), 0x80D3);
  std::string name;
  for (uint16_t i = 0; i < 11; ++i) name.push_back(static_cast<char>(memory.At(FlatMemory::Next(con, 0x20 + i))));
  EXPECT_EQ(name, "CON        ");

  Registers info = Int21(Registers{.ax = 0x4400, .bx = 3});
  EXPECT_TRUE(DosOk(info));
  EXPECT_EQ(info.dx, 0x80C0);  // AUX

  // The table's header: last block, and its number of entries.
  FarAddress header{con.segment, 0};
  EXPECT_EQ(memory.DwordAt(header), 0xFFFFFFFFu);
  EXPECT_GE(memory.WordAt(FlatMemory::Next(header, 4)), 20);
}

}  // namespace
}  // namespace zv::pc::dos_test
