// The launcher's run on a virtual PC, driven in process by small programs
// of the test's own: what reaches the program, and how its ending becomes
// the exit status, the final dump and the text left on standard output.
#include "lowlevel/platform.h"
#include "platform/frontend/launcher.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/launcher_fixture.h"
#include "support/full_disk.h"

namespace zv::launcher_test {
namespace {

using frontend::LauncherHost;
using frontend::RunLauncher;

class LauncherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    data_home_ = (scratch_ / "data").string();
    machine_ = (scratch_ / "machine").string();
    ASSERT_EQ(Run({"--new-machine", machine_}, [](Platform&) {}), 0) << err_.str();
  }

  int Run(std::vector<std::string> args, frontend::ProgramEntry program) {
    out_.str("");
    err_.str("");
    const LauncherHost host{
        .environment = [this](const char* name) -> const char* {
          return std::string(name) == "XDG_DATA_HOME" ? data_home_.c_str() : nullptr;
        },
        .executable_folder = {},
        .terminal = false,
        .in = in_,
        .out = out_,
        .err = err_,
    };
    return RunLauncher(args, host, program);
  }

  static void WriteText(Platform& platform, int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      platform.WriteByte({0xB800, static_cast<uint16_t>((row * 80 + i) * 2)}, static_cast<uint8_t>(text[i]));
    }
  }

  // The program makes `name` (3Ch) and writes `bytes` bytes of 'x' to it
  // through the handle it returns.
  static uint16_t MakeFile(Platform& platform, const std::string& name, uint16_t bytes) {
    const uint16_t data = platform.ProgramDataSegment();
    platform.WriteBlock({data, 0}, std::vector<uint8_t>(name.begin(), name.end() + 1));
    Registers create;
    create.ax = 0x3C00;
    create.cx = 0x20;
    create.ds = data;
    platform.Interrupt(0x21, create);
    EXPECT_FALSE(create.Carry());
    platform.WriteBlock({data, 0x100}, std::vector<uint8_t>(bytes, 'x'));
    Registers write;
    write.ax = 0x4000;
    write.bx = create.ax;
    write.cx = bytes;
    write.ds = data;
    write.dx = 0x100;
    platform.Interrupt(0x21, write);
    EXPECT_EQ(write.ax, bytes);
    return create.ax;
  }

  static Registers Dos(Platform& platform, uint8_t function, uint16_t handle) {
    Registers regs;
    regs.set_ah(function);
    regs.bx = handle;
    platform.Interrupt(0x21, regs);
    return regs;
  }

  static uint16_t ReadKey(Platform& platform) {
    Registers regs;
    regs.set_ah(0x00);
    platform.Interrupt(0x16, regs);
    return regs.ax;
  }

  ScratchFolder scratch_;
  std::string data_home_;
  std::string machine_;
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(LauncherRun, ShouldPassTheProgramsExitCodeThrough) {
  const struct {
    frontend::ProgramEntry program;
    int code;
  } table[] = {
      {[](Platform&) { throw ProgramEnd(255); }, 255},
      {[](Platform&) { throw ProgramEnd(20); }, 20},
      {[](Platform&) {}, 0},
      {[](Platform&) { throw MachineHalt(MachineHalt::Reason::Interrupted); }, 130},
  };
  for (const auto& row : table) EXPECT_EQ(Run({"--machine", machine_, "--headless"}, row.program), row.code);
}

// However a signal arrives, the run ends the way a shell reports a process
// that signal ended: 128 + its number, the handlers put back afterwards.
TEST_F(LauncherRun, ShouldEndWith128PlusTheSignalsNumberForEverySignalThatEndsARun) {
  const struct {
    int signal;
    int code;
  } table[] = {{SIGHUP, 129}, {SIGINT, 130}, {SIGQUIT, 131}, {SIGTERM, 143}};
  for (const auto& row : table) {
    bool came_back = false;
    const int code = Run({"--machine", machine_, "--headless"}, [&](Platform& platform) {
      std::raise(row.signal);
      ReadKey(platform);
      came_back = true;
    });
    EXPECT_EQ(code, row.code) << strsignal(row.signal);
    EXPECT_FALSE(came_back) << strsignal(row.signal);
    EXPECT_NE(err_.str().find("zelvanic: interrupted"), std::string::npos) << err_.str();
    struct sigaction now {};
    sigaction(row.signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << strsignal(row.signal) << " left caught after the run";
  }
}

TEST_F(LauncherRun, ShouldFeedTheKeyScriptToTheProgramAsBiosKeys) {
  const auto script = scratch_.Write("keys", "y Alt-X \"I\" Enter\n");
  std::vector<uint16_t> keys;
  const int code = Run({"--machine", machine_, "--keys", script.string()}, [&](Platform& platform) {
    for (int i = 0; i < 4; ++i) keys.push_back(ReadKey(platform));
    throw ProgramEnd(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1579, 0x2D00, 0x1749, 0x1C0D}));
}

TEST_F(LauncherRun, ShouldReadTheKeyScriptFromStandardInputForADash) {
  in_.str("Esc");
  uint16_t key = 0;
  Run({"--machine", machine_, "--keys", "-"}, [&](Platform& platform) { key = ReadKey(platform); });
  EXPECT_EQ(key, 0x011B);
}

TEST_F(LauncherRun, ShouldEndWith124AndLeaveTheLastScreenWhenTheScriptRunsOut) {
  const auto shots = scratch_ / "shots";
  const int code = Run({"--machine", machine_, "--keys", "-", "--screens", shots.string()}, [](Platform& platform) {
    WriteText(platform, 3, "  Waiting for you");
    ReadKey(platform);
    throw ProgramEnd(1);
  });
  EXPECT_EQ(code, 124);
  EXPECT_NE(err_.str().find("key script used up while the program waits for a key"), std::string::npos);
  EXPECT_EQ(ReadFile(shots / "final.txt").substr(81 * 3, 17), "  Waiting for you");
  EXPECT_NE(out_.str().find("  Waiting for you\n"), std::string::npos) << out_.str();
}

TEST_F(LauncherRun, ShouldPrintTheNonBlankRowsOfTheLastScreen) {
  Run({"--machine", machine_, "--headless"}, [](Platform& platform) {
    Registers mode;
    mode.ax = 0x0003;
    platform.Interrupt(0x10, mode);
    WriteText(platform, 2, "Exit code 255");
    WriteText(platform, 5, "  bye");
    throw ProgramEnd(255);
  });
  EXPECT_EQ(out_.str(), "Exit code 255\n  bye\n");
}

TEST_F(LauncherRun, ShouldJoinTheProgramsWordsIntoItsCommandTail) {
  std::string tail;
  Run({"--machine", machine_, "--headless", "--", "A", "/nl"}, [&](Platform& platform) {
    Registers regs;
    regs.set_ah(0x62);  // the PSP of the running program
    platform.Interrupt(0x21, regs);
    const uint8_t length = platform.ReadByte({regs.bx, 0x80});
    for (uint16_t i = 0; i < length; ++i) tail += static_cast<char>(platform.ReadByte({regs.bx, uint16_t(0x81 + i)}));
  });
  // DOS keeps the blank that separates the tail from the program's name.
  EXPECT_EQ(tail, " A /nl");
}

// A reset in the script ends the program where it waits; the machine boots
// again and a new run of the program, with nothing of the old one in
// memory, gets the same command tail and the rest of the script. The dumps
// go on counting, and the report counts the reset.
TEST_F(LauncherRun, ShouldStartTheProgramAgainOnAFreshMachineAtAReset) {
  const auto script = scratch_.Write("keys", "Enter reset Esc\n");
  const auto shots = scratch_ / "shots";
  const auto report = scratch_ / "report.json";
  struct Start {
    uint8_t left_in_memory;
    std::string tail;
  };
  std::vector<Start> starts;
  std::vector<uint16_t> keys;
  const int code = Run({"--machine", machine_, "--keys", script.string(), "--screens", shots.string(), "--report",
                        report.string(), "A"},
                       [&](Platform& platform) {
                         Registers psp;
                         psp.set_ah(0x62);
                         platform.Interrupt(0x21, psp);
                         std::string tail;
                         for (uint16_t i = 0; i < platform.ReadByte({psp.bx, 0x80}); ++i) {
                           tail += static_cast<char>(platform.ReadByte({psp.bx, uint16_t(0x81 + i)}));
                         }
                         starts.push_back({platform.ReadByte({0x5000, 0}), tail});
                         platform.WriteByte({0x5000, 0}, 0xAB);
                         WriteText(platform, 0, "START " + std::to_string(starts.size()));
                         for (;;) {
                           keys.push_back(ReadKey(platform));
                           if (keys.back() == 0x011B) throw ProgramEnd(7);
                           WriteText(platform, 1, "PRESS RESET");
                         }
                       });
  EXPECT_EQ(code, 7) << err_.str();
  ASSERT_EQ(starts.size(), 2u);
  for (const Start& start : starts) {
    EXPECT_EQ(start.left_in_memory, 0x00) << "memory is cleared";
    EXPECT_EQ(start.tail, " A");
  }
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1C0D, 0x011B}));
  EXPECT_EQ(ReadFile(shots / "0001.txt").substr(0, 7), "START 1");
  EXPECT_EQ(ReadFile(shots / "0002.txt").substr(81, 11), "PRESS RESET");
  EXPECT_EQ(ReadFile(shots / "0003.txt").substr(0, 7), "START 2");
  EXPECT_EQ(ReadFile(shots / "0003.txt").find("PRESS RESET"), std::string::npos) << "the new boot's screen";
  EXPECT_FALSE(std::filesystem::exists(shots / "0004.txt"));
  const auto json = nlohmann::json::parse(ReadFile(report));
  EXPECT_EQ(json["resets"], 1);
  EXPECT_EQ(json["exit"]["code"], 7);
  EXPECT_EQ(json["boot"]["end"], "key-wait") << "the new machine's boot again";
  EXPECT_EQ(json["boot"]["screen"][0], "Non-System disk or disk error");
}

// DOS told the program its bytes were written while it held them; when the
// host refuses them as the run's end or a reset lets the file go, the
// program can no longer hear of it, so the user does: on standard error and
// in the report's message, naming the file and the bytes lost.
TEST_F(LauncherRun, ShouldSayWhichFileLostHowManyBytesWhenTheHostRefusedThemAtTheEnd) {
  for (const bool reset : {false, true}) {
    std::optional<zv::testing::FileSizeLimit> full;
    int starts = 0;
    const int code = Run({"--machine", machine_, "--headless", "--report", "-"}, [&](Platform& platform) {
      if (++starts > 1) throw ProgramEnd(3);
      MakeFile(platform, "C:\\HELD.TXT", 40);
      full.emplace(16);  // the host's disk is full from here
      if (reset) throw MachineReset();
      throw ProgramEnd(3);
    });
    full.reset();
    EXPECT_EQ(code, 3) << "the program's own code";
    const std::string said = "24 bytes the program wrote to ";
    const std::string lost = "HELD.TXT were lost: the host refused them (File too large)";
    EXPECT_NE(err_.str().find("zelvanic: warning: " + said), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(lost), std::string::npos) << err_.str();
    const auto json = nlohmann::json::parse(out_.str());
    ASSERT_TRUE(json["message"].is_string()) << out_.str();
    EXPECT_NE(json["message"].get<std::string>().find(lost), std::string::npos);
    EXPECT_EQ(ReadFile(std::filesystem::path(machine_) / "c" / "HELD.TXT"), std::string(16, 'x'));
  }
}

// The descriptor this process holds on `file` becomes one the host cannot
// flush (a path-only descriptor put in its place): its flush fails as on a
// failing disk, while its close goes well.
void MakeUnflushable(const std::filesystem::path& file) {
  const std::filesystem::path wanted = std::filesystem::canonical(file);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) != wanted) continue;
    const int fd = std::stoi(entry.path().filename().string());
    const int path_only = ::open(wanted.c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(path_only, 0);
    ASSERT_EQ(::dup2(path_only, fd), fd);
    ::close(path_only);
    return;
  }
  FAIL() << "no descriptor on " << file;
}

// Every byte was taken, and then the host fails to store the file at its
// last close, whether the program closed it or the run let it go: DOS told
// the program all went well, so the user hears of it, without a count.
TEST_F(LauncherRun, ShouldSayWhichFileTheHostFailedToStoreAtItsLastClose) {
  for (const bool program_closes : {false, true}) {
    const std::filesystem::path host_file = std::filesystem::path(machine_) / "c" / "KEPT.TXT";
    const int code = Run({"--machine", machine_, "--headless", "--report", "-"}, [&](Platform& platform) {
      const uint16_t handle = MakeFile(platform, "C:\\KEPT.TXT", 40);
      ASSERT_FALSE(Dos(platform, 0x68, handle).Carry());  // the bytes are on the host now
      MakeUnflushable(host_file);
      if (program_closes) {
        EXPECT_FALSE(Dos(platform, 0x3E, handle).Carry());
      }
      throw ProgramEnd(3);
    });
    EXPECT_EQ(code, 3) << "the program's own code";
    const std::string said = "zelvanic: warning: what the program wrote to " +
                             std::filesystem::canonical(host_file).string() +
                             " may not be on the host: the host failed to store it (Bad file descriptor)";
    EXPECT_NE(err_.str().find(said), std::string::npos) << err_.str();
    EXPECT_EQ(err_.str().find("bytes"), std::string::npos) << err_.str();
    const auto json = nlohmann::json::parse(out_.str());
    ASSERT_TRUE(json["message"].is_string()) << out_.str();
    EXPECT_NE(json["message"].get<std::string>().find(said), std::string::npos);
  }
}

}  // namespace
}  // namespace zv::launcher_test
