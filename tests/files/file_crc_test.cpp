#include "files/file_crc.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "platform/frontend/interrupt_signal.h"

namespace zv::testing {
namespace {

using files::CrcDone;
using files::CrcOpenRefused;

struct Fingerprint {
  uint16_t crc = 0x5A5A;  // what the caller had before: a refusal must leave it
  uint16_t status = 0x7777;
};

Fingerprint CrcOf(FilesRun& files, std::string_view path) {
  Fingerprint result;
  files::FileCrc(files.program(), path, result.crc, result.status);
  return result;
}

TEST(IsProtectedFile, ShouldProtectRootFilesAndTheListedExtensionsOnly) {
  const std::string deep = "C:\\" + std::string(74, 'D') + "\\X.EXE";  // 83 characters
  const std::vector<std::pair<std::string, bool>> cases = {
      {"C:\\DOS\\FORMAT.COM", true},
      {"D:\\GAMES\\DOOM.EXE", true},
      {"C:\\WINDOWS\\SYSTEM\\VMM32.VXD", true},
      {"C:\\WINDOWS\\SYSTEM\\WIN386.386", true},
      {"C:\\README.TXT", true},  // the root: whatever the extension
      {"A:\\NOTES", true},
      {"C:\\DOS\\README.TXT", false},
      {"C:\\DOS\\FORMAT.com", false},  // compared case and all
      {"C:\\DOS\\KEYB", false},
      {"C:\\DOS\\A.B.COM", false},  // the extension begins at the first dot: ".B.C"
      {"C:\\DOS\\ODD.COMX", true},  // cut to four characters: ".COM"
      {"C:X.TXT", false},           // "C:" is two characters, not a root directory
      {"\\X.TXT", false},
      {"X.BAT", true},
      {"", false},
      {deep, false},  // cut to 79 before the split: the extension is "."
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(files::IsProtectedFile(path), expected) << path;
  for (std::string_view extension : files::ProtectedExtensions) {
    EXPECT_TRUE(files::IsProtectedFile("C:\\APP\\NAME" + std::string(extension))) << extension;
  }
}

TEST(FileCrc, ShouldGiveTheCheckValuesOfFilesOnTheDisk) {
  TestMachine machine;
  WriteFileBytes(machine.OnC("APP/NINE.COM"), BytesOf("123456789"));
  WriteFileBytes(machine.OnC("APP/ABC.EXE"), BytesOf("abc"));
  WriteFileBytes(machine.OnC("APP/EMPTY.SYS"), {});
  FilesRun files(machine);
  const std::vector<std::pair<std::string, uint16_t>> cases = {
      {"C:\\APP\\NINE.COM", 0xBB3D},
      {"C:\\APP\\ABC.EXE", 0x9738},
      {"C:\\APP\\EMPTY.SYS", 0x0000},
  };
  for (const auto& [path, crc] : cases) {
    const Fingerprint got = CrcOf(files, path);
    EXPECT_EQ(got.status, CrcDone) << path;
    EXPECT_EQ(got.crc, crc) << path;
  }
}

TEST(FileCrc, ShouldCountTheFirst2049BytesAndNothingAfterThem) {
  TestMachine machine;
  const Bytes head = Pattern(2049, 1);
  auto with_tail = [](Bytes bytes, const Bytes& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  Bytes last_byte_differs = with_tail(head, Pattern(100, 2));
  last_byte_differs[2048] ^= 0x01;
  const Bytes big = Pattern(40000, 4);  // more than the read buffer holds
  const Bytes short_file = Pattern(2048, 5);
  WriteFileBytes(machine.OnC("APP/SHORT.COM"), with_tail(head, Pattern(100, 2)));
  WriteFileBytes(machine.OnC("APP/LONG.COM"), with_tail(head, Pattern(5000, 3)));
  WriteFileBytes(machine.OnC("APP/LAST.COM"), last_byte_differs);
  WriteFileBytes(machine.OnC("APP/BIG.EXE"), big);
  WriteFileBytes(machine.OnC("APP/HEAD.EXE"), short_file);
  FilesRun files(machine);

  const uint16_t expected = ReferenceCrc(head);
  EXPECT_EQ(CrcOf(files, "C:\\APP\\SHORT.COM").crc, expected);
  EXPECT_EQ(CrcOf(files, "C:\\APP\\LONG.COM").crc, expected);
  EXPECT_NE(CrcOf(files, "C:\\APP\\LAST.COM").crc, expected);
  EXPECT_EQ(CrcOf(files, "C:\\APP\\BIG.EXE").crc, ReferenceCrc(big));
  EXPECT_EQ(CrcOf(files, "C:\\APP\\HEAD.EXE").crc, ReferenceCrc(short_file, short_file.size()));
}

TEST(FileCrc, ShouldGiveZeroForAnOpenedFileThatIsNotProtected) {
  TestMachine machine;
  const Bytes text = BytesOf("plain text, no program");
  WriteFileBytes(machine.OnC("README.TXT"), text);
  WriteFileBytes(machine.OnC("APP/README.TXT"), text);
  WriteFileBytes(machine.OnC("APP/LOWER.COM"), text);
  FilesRun files(machine);
  const std::vector<std::pair<std::string, uint16_t>> cases = {
      {"C:\\README.TXT", ReferenceCrc(text)},
      {"C:\\APP\\README.TXT", 0},
      // DOS finds the file whatever the case; the extension test does not.
      {"C:\\APP\\lower.com", 0},
      {"C:\\APP\\LOWER.COM", ReferenceCrc(text)},
  };
  for (const auto& [path, crc] : cases) {
    const Fingerprint got = CrcOf(files, path);
    EXPECT_EQ(got.status, CrcDone) << path;
    EXPECT_EQ(got.crc, crc) << path;
  }
}

TEST(FileCrc, ShouldReportARefusedOpenAndLeaveTheCrcAsItWas) {
  TestMachine machine;
  FilesRun files(machine);
  const Fingerprint got = CrcOf(files, "C:\\APP\\NONE.COM");
  EXPECT_EQ(got.status, CrcOpenRefused);
  EXPECT_EQ(got.crc, 0x5A5A);
}

TEST(FileCrc, ShouldCutAPathTo79CharactersBeforeOpeningIt) {
  TestMachine machine;
  std::string folder = "C:";
  std::string host;
  for (int i = 0; i < 7; ++i) {
    folder += "\\DDDDDDDD";
    host += "DDDDDDDD/";
  }
  const std::string path = folder + "\\A\\ABCDEFG.EXE";
  ASSERT_EQ(path.size(), 79u);
  WriteFileBytes(machine.OnC(host + "A/ABCDEFG.EXE"), BytesOf("abc"));
  FilesRun files(machine);
  const Fingerprint got = CrcOf(files, path + "TRAILING");
  EXPECT_EQ(got.status, CrcDone);
  EXPECT_EQ(got.crc, 0x9738);
}

TEST(FileCrc, ShouldPutReadOnlyAndHiddenBackAfterASuccessAndAfterARefusedOpen) {
  TestMachine machine;
  WriteFileBytes(machine.OnC("APP/LOCKED.COM"), BytesOf("abc"));
  WriteFileBytes(machine.OnC("APP/FILLER.TXT"), BytesOf("x"));
  FilesRun files(machine);
  const std::string locked = "C:\\APP\\LOCKED.COM";
  files.SetAttributes(locked, lowlevel::AttrReadOnly | lowlevel::AttrHidden);

  const Fingerprint done = CrcOf(files, locked);
  EXPECT_EQ(done.status, CrcDone);
  EXPECT_EQ(done.crc, 0x9738);
  EXPECT_EQ(files.Attributes(locked), lowlevel::AttrReadOnly | lowlevel::AttrHidden);
  EXPECT_EQ(files.Attributes("C:\\APP\\FILLER.TXT"), lowlevel::AttrArchive);

  // Every handle in use: DOS refuses the open of a file it can see.
  std::vector<std::unique_ptr<lowlevel::DosFile>> open;
  for (;;) {
    auto file = std::make_unique<lowlevel::DosFile>(files.program().platform);
    file->Assign("C:\\APP\\FILLER.TXT");
    if (file->TryReset(1, true) != 0) break;
    open.push_back(std::move(file));
  }
  ASSERT_FALSE(open.empty());
  const Fingerprint refused = CrcOf(files, locked);
  EXPECT_EQ(refused.status, CrcOpenRefused);
  EXPECT_EQ(refused.crc, 0x5A5A);
  EXPECT_EQ(files.Attributes(locked), lowlevel::AttrReadOnly | lowlevel::AttrHidden);
  for (auto& file : open) file->Close();
}

TEST(OpenForCrc, ShouldMarkTheReadOnlyHandleReadWriteInTheSystemFileTable) {
  TestMachine machine;
  WriteFileBytes(machine.OnC("APP/ABC.COM"), BytesOf("abc"));
  FilesRun files(machine);
  Platform& pc = files.program().platform;
  files::CrcFile file(pc);
  ASSERT_TRUE(files::OpenForCrc(files.program(), file, "C:\\APP\\ABC.COM"));

  Registers jft;
  jft.ax = 0x1220;
  jft.bx = file.handle();
  pc.Interrupt(0x2F, jft);
  Registers sft;
  sft.ax = 0x1216;
  sft.bx = pc.ReadByte({jft.es, jft.di});
  pc.Interrupt(0x2F, sft);
  EXPECT_EQ(pc.ReadByte({sft.es, static_cast<uint16_t>(sft.di + 2)}), 0x02);
  EXPECT_EQ(file.Size(), 3u);
  file.Close();

  EXPECT_FALSE(files::OpenForCrc(files.program(), file, "C:\\APP\\NONE.COM"));
  EXPECT_FALSE(file.IsOpen());
}

// Ctrl-C that comes just as a file is let go is seen at its close, inside
// a destructor, where it must not end the process: the next call ends the
// run instead. The reset button is kept the same way.
TEST(CrcFile, ShouldLeaveAnInterruptSeenAtItsCloseToTheNextCall) {
  TestMachine machine;
  WriteFileBytes(machine.OnC("APP/ABC.COM"), BytesOf("abc"));
  FilesRun files(machine);
  {
    frontend::InterruptGuard guard;
    {
      files::CrcFile file(files.program().platform);
      ASSERT_TRUE(files::OpenForCrc(files.program(), file, "C:\\APP\\ABC.COM"));
      std::raise(SIGINT);
    }
    EXPECT_THROW(files.Attributes("C:\\APP\\ABC.COM"), MachineHalt);
  }
  // The flag is the process's: a guard of its own clears it for the tests
  // after this one.
  frontend::InterruptGuard clear;
}

// Ctrl-C that comes as the file is let go, right before its attributes go
// back: they go back all the same, and the run ends at the call after.
TEST(FileCrc, ShouldPutTheAttributesBackWhenTheUserInterruptsAtTheClose) {
  TestMachine machine;
  WriteFileBytes(machine.OnC("APP/LOCKED.COM"), BytesOf("abc"));
  FilesRun files(machine);
  const std::string locked = "C:\\APP\\LOCKED.COM";
  files.SetAttributes(locked, lowlevel::AttrReadOnly | lowlevel::AttrHidden);
  Platform& pc = files.program().platform;
  const FarAddress dos{pc.ReadWord({0, 0x21 * 4 + 2}), pc.ReadWord({0, 0x21 * 4})};
  // In front of DOS: the close goes through, then the user presses Ctrl-C.
  const FarAddress hook = pc.InstallProgramHandler([&](InterruptFrame& frame) {
    const bool close = frame.regs.ah() == 0x3E;
    pc.CallFarWithFlags(dos, frame.regs);
    frame.flags = static_cast<uint16_t>((frame.flags & ~FlagCarry) | (frame.regs.flags & FlagCarry));
    if (close) std::raise(SIGINT);
  });
  {
    frontend::InterruptGuard guard;
    pc.WriteWord({0, 0x21 * 4}, hook.offset);
    pc.WriteWord({0, 0x21 * 4 + 2}, hook.segment);
    EXPECT_EQ(CrcOf(files, locked).status, CrcDone);
    EXPECT_THROW(files.Attributes(locked), MachineHalt) << "the interrupt acts at the next call";
  }
  frontend::InterruptGuard clear;
  pc.WriteWord({0, 0x21 * 4}, dos.offset);
  pc.WriteWord({0, 0x21 * 4 + 2}, dos.segment);
  EXPECT_EQ(files.Attributes(locked), lowlevel::AttrReadOnly | lowlevel::AttrHidden);
}

}  // namespace
}  // namespace zv::testing
