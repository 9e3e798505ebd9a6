// Version, date and time, and the environment probes the program makes at
// start: the OS/2 version, the Windows check and DESQview's date trick.
#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

using machine::Environment;

class DosSystem : public DosTest {};

// The version comes back in AL as the major and AH as the minor number, and the entry AL of 0 or 1
// must not change it. BX and CX start as 0x1234 and 0x5678, so finding zero there proves the call
// cleared them.
TEST_F(DosSystem, VersionFollowsTheMachineAndOs2AnswersTwentyThirty) {
  struct Case {
    Environment environment;
    uint8_t entry_al;
    uint8_t major, minor;
  };
  const Case cases[] = {
      {Environment::Dos, 0x00, 6, 22},       {Environment::Dos, 0x01, 6, 22},
      {Environment::Windows, 0x00, 6, 22},   {Environment::Os2, 0x00, 20, 30},
      {Environment::Os2, 0x01, 20, 30},
  };
  for (const Case& c : cases) {
    // The environment is set before Start in each row, so that the machine started for the row
    // answers for it.
    config.dos.environment = c.environment;
    Start();
    Registers r = Int21(Registers{.ax = static_cast<uint16_t>(0x3000 | c.entry_al), .bx = 0x1234, .cx = 0x5678});
    EXPECT_EQ(r.al(), c.major);
    EXPECT_EQ(r.ah(), c.minor);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 0);
  }
}

TEST_F(DosSystem, DateAndTimeComeFromTheVirtualClock) {
  Start();
  Registers date = Int21(Registers{.ax = 0x2A00});
  // The clock stands at 7 December 1999, a Tuesday: days of the week count from Sunday as 0, so AL
  // is 2. The time below is 08:05:10.42, with the hundredths in DL.
  EXPECT_EQ(date.cx, 1999);
  EXPECT_EQ(date.dh(), 12);
  EXPECT_EQ(date.dl(), 7);
  EXPECT_EQ(date.al(), 2);
  Registers time = Int21(Registers{.ax = 0x2C00});
  EXPECT_EQ(time.ch(), 8);
  EXPECT_EQ(time.cl(), 5);
  EXPECT_EQ(time.dh(), 10);
  EXPECT_EQ(time.dl(), 42);
}

TEST_F(DosSystem, DesqviewProbeIsAnInvalidDateUnlessDesqviewAnswers) {
  struct Case {
    Environment environment;
    uint16_t cx, dx;
    bool answered;
  };
  // As a date the probe is year 17477, month 83, day 81, which no DOS accepts, so a plain machine
  // refuses it with AL 0xFF. The last row is 7 December 1999 and is refused too, so setting the
  // date never succeeds here.
  const Case cases[] = {
      {Environment::Dos, 0x4445, 0x5351, false},
      {Environment::Desqview, 0x4445, 0x5351, false},  // that one shows through int 15h only
      {Environment::DesqviewCheck, 0x4445, 0x5351, true},
      {Environment::DesqviewCheck, 1999, 0x0C07, false},  // a real date: still refused
  };
  for (const Case& c : cases) {
    config.dos.environment = c.environment;
    Start();
    Registers r = Int21(Registers{.ax = 0x2B01, .cx = c.cx, .dx = c.dx});
    if (c.answered) {
      EXPECT_NE(r.al(), 0xFF);
      EXPECT_NE(r.bx, 0);
    } else {
      EXPECT_EQ(r.al(), 0xFF);
    }
  }
}

TEST_F(DosSystem, RecordedInt13PairIsSwappedSoTwoCallsLeaveDosOwnInPlace) {
  config.dos.recorded_int13 = {0xC800, 0x0256};
  Start();
  Registers first = Int2F(Registers{.ax = 0x1300});  // hands DOS 0000:0000 twice
  EXPECT_EQ(first.ds, 0xC800);
  EXPECT_EQ(first.dx, 0x0256);
  EXPECT_EQ(first.es, 0xC800);
  EXPECT_EQ(first.bx, 0x0256);

  // The copy hands the addresses just received back as the new pair, which undoes the first call.
  Registers second = first;
  second.ax = 0x1300;
  kernel->Int2F(second);
  EXPECT_EQ(second.ds, 0);  // what the first call installed
  EXPECT_EQ(second.dx, 0);

  // Fresh addresses go in, so C800:0256 can only come out if the second call put it back.
  Registers third = Int2F(Registers{.ax = 0x1300, .bx = 0x1111, .dx = 0x2222, .ds = 0x3333, .es = 0x4444});
  EXPECT_EQ(third.ds, 0xC800);
  EXPECT_EQ(third.dx, 0x0256);
}

TEST_F(DosSystem, WindowsCheckAnswersOnlyUnderWindows) {
  config.dos.windows_major = 4;
  config.dos.windows_minor = 10;
  config.dos.environment = Environment::Windows;
  Start();
  Registers win = Int2F(Registers{.ax = 0x160A});
  EXPECT_EQ(win.ax, 0);
  // BH holds the major and BL the minor version: 4 and 10 give 0x040A.
  EXPECT_EQ(win.bx, 0x040A);
  EXPECT_EQ(win.cx, 3);

  config.dos.environment = Environment::Dos;
  Start();
  Registers dos = Int2F(Registers{.ax = 0x160A, .bx = 0x1234});
  // AX still holding the function number is how a caller learns that nobody answered.
  EXPECT_EQ(dos.ax, 0x160A);
  EXPECT_EQ(dos.bx, 0x1234);
}

TEST_F(DosSystem, OtherMultiplexCallsReturnUnchanged) {
  Start();
  // Carry is set on entry, so a handler that cleared it on the way out would be caught.
  Registers before{.ax = 0x4300, .bx = 1, .cx = 2, .dx = 3, .si = 4, .di = 5, .bp = 6, .ds = 7, .es = 8, .flags = 0x0001};
  Registers after = Int2F(before);
  EXPECT_EQ(after.ax, before.ax);
  EXPECT_EQ(after.bx, before.bx);
  EXPECT_EQ(after.di, before.di);
  EXPECT_EQ(after.es, before.es);
  EXPECT_EQ(after.flags, before.flags);
}

TEST_F(DosSystem, HandleLeadsThroughTheJftToItsSftEntry) {
  WriteHost(Host("FILE.TXT"), "abc");
  Start();
  uint16_t h = MustOpen("FILE.TXT");
  Registers jft = Int2F(Registers{.ax = 0x1220, .bx = h});
  ASSERT_TRUE(DosOk(jft));
  EXPECT_EQ(jft.es, config.dos.psp_segment);
  // The handle table starts at offset 0x18 of the PSP with one byte for each handle, so handle 5
  // would be at 0x1D.
  EXPECT_EQ(jft.di, 0x18 + h);
  // The byte found there, not the handle itself, is the index of the SFT entry.
  Registers sft = Int2F(Registers{.ax = 0x1216, .bx = memory.At({jft.es, jft.di})});
  ASSERT_TRUE(DosOk(sft));
  FarAddress entry{sft.es, sft.di};
  EXPECT_EQ(memory.WordAt(FlatMemory::Next(entry, 0x00)), 1);     // one handle
  EXPECT_EQ(memory.WordAt(FlatMemory::Next(entry, 0x02)), 0x00);  // opened read-only
  EXPECT_EQ(memory.At(FlatMemory::Next(entry, 0x04)), 0x20);
  EXPECT_EQ(memory.DwordAt(FlatMemory::Next(entry, 0x11)), 3u);
  // The low six bits count drives from A: as 0, so C: is 2.
  EXPECT_EQ(memory.WordAt(FlatMemory::Next(entry, 0x05)) & 0x3F, 2);  // drive C:

  EXPECT_TRUE(DosFails(Int2F(Registers{.ax = 0x1220, .bx = 20}), 6));     // beyond the table
  EXPECT_TRUE(DosFails(Int2F(Registers{.ax = 0x1220, .bx = 12}), 6));     // not open
  EXPECT_TRUE(DosFails(Int2F(Registers{.ax = 0x1216, .bx = 0x00FF}), 6));  // no such entry
}

TEST_F(DosSystem, StandardOutputIsKeptForTheFrontEnd) {
  Start();
  EXPECT_EQ(Write(1, "Error creating file").ax, 19);
  // The dollar sign ends the text for function 09h and is not printed, so it is missing from the
  // expected output.
  memory.Put(Buffer, "\r\n$");
  Int21(Registers{.ax = 0x0900, .dx = Buffer.offset, .ds = Data});
  Int21(Registers{.ax = 0x0200, .dx = 0x07});
  EXPECT_EQ(kernel->ConsoleOutput(), "Error creating file\r\n\a");
  EXPECT_TRUE(DosOk(Write(4, "to the printer")));
  // Standard input reads as at its end, giving zero bytes instead of waiting for a key.
  EXPECT_EQ(Read(0, 10).ax, 0);
}

TEST_F(DosSystem, TerminateAndUnknownFunctionsFail) {
  Start();
  EXPECT_TRUE(DosFails(Int21(Registers{.ax = 0x4C00}), 1));
  EXPECT_TRUE(DosFails(Int21(Registers{.ax = 0x6C00}), 1));
}

}  // namespace
}  // namespace zv::pc::dos_test
