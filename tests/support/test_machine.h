// Machines and runs for tests: a machine folder made fresh for each test,
// and the program (or one procedure of it) run on it headless with a key
// script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/headless_console.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/virtual_pc.h"
#include "platform/toolkit/toolkit.h"
#include "shell/program.h"

namespace zv::testing {

// A new machine in a temporary folder, removed again with the object.
class TestMachine {
 public:
  TestMachine();
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // A host path under drive C:'s folder ("ZV/VI98.CFG").
  std::filesystem::path OnC(const std::string& relative) const { return folder_ / "c" / relative; }
  std::filesystem::path Home(const std::string& name) const { return OnC("ZV/" + name); }

  // machine.toml, whole or appended to.
  std::string Toml() const;
  void SetToml(std::string_view text) const;
  void AppendToml(std::string_view text) const;
  // Replaces the first line that starts with `key` (e.g. "version =") by
  // `line`.
  void SetTomlLine(std::string_view key, std::string_view line) const;

  // Sectors of the first hard disk by LBA (C0/H0/S1 is 0, C0/H1/S1 is 63).
  std::vector<uint8_t> ReadHddSector(uint32_t lba) const;
  void WriteHddSector(uint32_t lba, const std::vector<uint8_t>& bytes) const;

  machine::MachineConfig Config() const;

 private:
  std::filesystem::path folder_;
};

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// One run: the virtual PC, the toolkit and the program's state on a test
// machine. Procedures of the program can be called on `program` directly.
class TestRun {
 public:
  explicit TestRun(const TestMachine& machine, std::string_view keys = "", std::string tail = "");
  ~TestRun();

  pc::VirtualPc& pc() { return *pc_; }
  toolkit::Toolkit& kit() { return *kit_; }
  Program& program() { return *program_; }
  frontend::HeadlessConsole& console() { return *console_; }
  // What DOS holds of the program's writes goes to the host now, as when
  // the program waits for a key: for a test that reads a file the program
  // still has open (the log) while the run stands.
  void WriteDosBuffers();

  // Screen rows 1-25 in UTF-8 (80 characters), attribute at (row, column).
  std::string Row(int row) const;
  std::string Text() const;
  uint8_t Attr(int row, int column) const;
  uint8_t Char(int row, int column) const;

 private:
  std::unique_ptr<frontend::HeadlessConsole> console_;
  std::unique_ptr<pc::VirtualPc> pc_;
  std::unique_ptr<toolkit::Toolkit> kit_;
  std::unique_ptr<Program> program_;
};

// The whole program, as the launcher runs it.
struct RunResult {
  int exit_code = 0;
  bool keys_used_up = false;
  std::string screen;  // the last screen, 25 rows
};
RunResult RunWholeProgram(const TestMachine& machine, std::string tail, std::string_view keys = "");

// The whole program on the test's own run, so that its screen, speaker and
// state can still be looked at after it stops. The exit code, or 124 when
// the key script ran out while the program waited.
int RunToHalt(TestRun& run);

// What start-up has done by the time the menu or a control pass runs: text
// mode 3, the double-line frame, the message dialog ready in its red
// colours, the home folder C:\ZV\ and the ROM's disk entry. Tests whose
// start-up differs say so after this call.
void PrepareLikeStartUp(TestRun& run);

// -1 when `action` returned, the exit code when the program ended, and 124
// when it was left waiting for a key the script does not have.
int OutcomeOf(const std::function<void()>& action);

// True when `action` came back; false when it was still waiting for a key
// when the script ran out. Any other halt fails the test.
bool CameBack(const std::function<void()>& action);

}  // namespace zv::testing
