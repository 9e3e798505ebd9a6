/*
 * Gives tests a throwaway machine folder and ways to run the program on it headless. TestMachine
 * edits machine.toml and the disk image as plain host files, and Config loads the folder afresh on
 * each call, so edits must come before the run that should see them. A run stops by throwing
 * ProgramEnd or MachineHalt, which the helpers at the end turn into exit codes or a bool.
 */
#include "test_machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "lowlevel/platform.h"
#include "platform/frontend/key_script.h"
#include "platform/frontend/screen_text.h"
#include "platform/machine/load_machine.h"
#include "platform/machine/new_machine.h"
#include "shell/main_line.h"
#include "ui/message_dialog.h"

namespace zv::testing {
namespace {

// A name no other test uses, even in parallel runs; the machine maker wants
// the folder absent or empty, so the empty one mkdtemp makes serves.
std::filesystem::path FreshFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zv-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's in place, so the pattern must be a writable
  // string and holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a test folder");
  return pattern;
}

}  // namespace

TestMachine::TestMachine() : folder_(FreshFolder()) { machine::MakeNewMachine(folder_, std::nullopt); }

TestMachine::~TestMachine() {
  // With an error_code, remove_all does not throw when the file system refuses; an exception
  // leaving a destructor would end the whole test process.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TestMachine::Toml() const {
  std::ifstream in(folder_ / "machine.toml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void TestMachine::SetToml(std::string_view text) const {
  std::ofstream out(folder_ / "machine.toml", std::ios::trunc);
  out << text;
}

void TestMachine::AppendToml(std::string_view text) const { SetToml(Toml() + "\n" + std::string(text) + "\n"); }

// Matches by prefix only: "version =" finds "version = 1" and "# version = 1", but no indented
// line. The file is written after the search, so a missing key throws and leaves machine.toml as
// it was.
void TestMachine::SetTomlLine(std::string_view key, std::string_view line) const {
  std::istringstream in(Toml());
  std::string result, current;
  bool replaced = false;
  while (std::getline(in, current)) {
    // A key that a new machine leaves commented out is set by uncommenting it.
    if (!replaced && (current.rfind(key, 0) == 0 || current.rfind("# " + std::string(key), 0) == 0)) {
      result += std::string(line) + "\n";
      replaced = true;
    } else {
      result += current + "\n";
    }
  }
  if (!replaced) throw std::runtime_error("machine.toml has no line starting with " + std::string(key));
  SetToml(result);
}

std::vector<uint8_t> TestMachine::ReadHddSector(uint32_t lba) const {
  std::ifstream in(folder_ / "disks/hdd.img", std::ios::binary);
  // The cast widens the sector number before the multiplication: sector 63 starts at byte 32256,
  // and a 32-bit product would wrap from sector 8388608 on.
  in.seekg(std::streamoff{lba} * 512);
  std::vector<uint8_t> bytes(512);
  // The buffer starts zeroed, so a sector past the end of the image reads as zeros.
  in.read(reinterpret_cast<char*>(bytes.data()), 512);
  return bytes;
}

void TestMachine::WriteHddSector(uint32_t lba, const std::vector<uint8_t>& bytes) const {
  // Opening for input as well keeps the existing contents; output alone would truncate the image
  // to nothing.
  std::fstream out(folder_ / "disks/hdd.img", std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(std::streamoff{lba} * 512);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

machine::MachineConfig TestMachine::Config() const { return machine::LoadMachine(folder_); }

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each part refers to one made before it, so the order of the members in the class matters: they
// are built in that order and destroyed in reverse.
TestRun::TestRun(const TestMachine& machine, std::string_view keys, std::string tail)
    : console_(std::make_unique<frontend::HeadlessConsole>(frontend::ParseKeyScript(keys))),
      pc_(std::make_unique<pc::VirtualPc>(machine.Config(), *console_, std::move(tail))),
      kit_(std::make_unique<toolkit::Toolkit>(*pc_)),
      program_(std::make_unique<Program>(*pc_, *kit_)) {}

TestRun::~TestRun() = default;

void TestRun::WriteDosBuffers() {
  Registers regs;
  regs.set_ah(0x0D);  // disk reset
  pc_->Interrupt(0x21, regs);
}

std::string TestRun::Text() const { return frontend::ScreenText(pc_->Screen()); }

std::string TestRun::Row(int row) const {
  std::istringstream in(Text());
  std::string line;
  for (int r = 1; r <= row && std::getline(in, line); ++r) {
  }
  return line;
}

uint8_t TestRun::Attr(int row, int column) const {
  // A cell is two bytes, character then attribute, and rows and columns count from 1. Row 10,
  // column 40 is cell 759, so its attribute is byte 1519.
  return pc_->Screen().cells[static_cast<size_t>(((row - 1) * 80 + (column - 1)) * 2 + 1)];
}

uint8_t TestRun::Char(int row, int column) const {
  return pc_->Screen().cells[static_cast<size_t>(((row - 1) * 80 + (column - 1)) * 2)];
}

RunResult RunWholeProgram(const TestMachine& machine, std::string tail, std::string_view keys) {
  frontend::HeadlessConsole console(frontend::ParseKeyScript(keys));
  pc::VirtualPc pc(machine.Config(), console, std::move(tail));
  RunResult result;
  try {
    shell::RunProgram(pc);
  } catch (const ProgramEnd& end) {
    result.exit_code = end.code();
  } catch (const MachineHalt& halt) {
    result.exit_code = halt.reason() == MachineHalt::Reason::InputExhausted ? 124 : 130;
    result.keys_used_up = halt.reason() == MachineHalt::Reason::InputExhausted;
  }
  // Reached after a normal return and after both kinds of stop, so the screen is captured however
  // the run ended.
  pc.ShowFinal();
  result.screen = frontend::ScreenText(pc.Screen());
  return result;
}

int RunToHalt(TestRun& run) {
  try {
    shell::RunProgram(run.pc());
  } catch (const ProgramEnd& end) {
    return end.code();
  } catch (const MachineHalt& halt) {
    return halt.reason() == MachineHalt::Reason::InputExhausted ? 124 : 130;
  }
  return 0;
}

void PrepareLikeStartUp(TestRun& run) {
  run.kit().crt().TextMode(3);
  run.kit().windows().SetFrameChars(toolkit::DoubleFrame);
  Program& program = run.program();
  ui::InitMessageDialog(program);
  // Set after InitMessageDialog, so these colours stand whatever that call leaves in the frame.
  program.DefaultDialogFrame.WindowColour = 0x4E;
  program.DefaultDialogFrame.TextColour = 0x4F;
  program.HomeDir = "C:\\ZV\\";
  program.BiosEntry = {0xF000, 0xEC59};
}

// Gives 124 for a halt of whichever reason; CameBack is the one that checks the reason.
int OutcomeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    return end.code();
  } catch (const MachineHalt&) {
    return 124;
  }
  return -1;
}

// ProgramEnd is not caught here and passes on to the caller.
bool CameBack(const std::function<void()>& action) {
  try {
    action();
  } catch (const MachineHalt& halt) {
    EXPECT_EQ(halt.reason(), MachineHalt::Reason::InputExhausted);
    return false;
  }
  return true;
}

}  // namespace zv::testing
