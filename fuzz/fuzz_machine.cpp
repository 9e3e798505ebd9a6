/*
 * Builds a machine folder in a private temporary parent, holds a copy of its state in memory and
 * runs the program on it headless. Keep fills the three lists that Reset later writes back, so
 * Reset returns to the latest Keep and not to the folder as first made. What a run writes stays on
 * disk until the next Reset, which lets a target run twice on the same files. RunWithRecord
 * strings the steps together: reset, remove, put, run, check.
 */
#include "fuzz_machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "lowlevel/platform.h"
#include "platform/frontend/headless_console.h"
#include "platform/frontend/key_script.h"
#include "platform/frontend/launcher.h"
#include "platform/machine/load_machine.h"
#include "platform/machine/new_machine.h"
#include "platform/pc/virtual_pc.h"
#include "shell/main_line.h"

namespace zv::fuzz {
namespace fs = std::filesystem;
namespace {

// Enough of each image for every sector the program may write: the master
// boot record, the boot record at cylinder 0, head 1, and the diskette's
// boot sector.
constexpr uint64_t KeptImageBytes = 64 * 512;

// AddBait writes this name and text and CheckNothingOutside compares against them, so both must
// use the same constants.
constexpr std::string_view BaitName = "SECRET.COM";
constexpr std::string_view BaitText = "the file beside the machine";

fs::path PrivateFolder() {
  std::string pattern = (fs::temp_directory_path() / "zv-fuzz-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so the pattern must be a writable string and afterwards
  // holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a fuzz folder");
  return pattern;
}

void WriteHostFile(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// A file that is missing or cannot be read gives an empty vector instead of an error. The error
// test matters because file_size returns the largest possible value on failure, which must not
// become a buffer size.
std::vector<uint8_t> ReadHostFile(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  std::vector<uint8_t> bytes(error ? 0 : static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The parent is declared before the folder in the class and so is initialised first, which the
// folder's path depends on.
FuzzMachine::FuzzMachine() : parent_(PrivateFolder()), folder_(parent_ / "machine") {
  machine::MakeNewMachine(folder_, std::nullopt);
  Keep();
}

FuzzMachine::~FuzzMachine() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(parent_, ignored);
}

// The argument must not begin with a slash: joining an absolute path would discard the machine
// folder in front of it.
fs::path FuzzMachine::OnC(std::string_view relative) const { return folder_ / "c" / relative; }

void FuzzMachine::Keep() {
  top_names_.clear();
  for (const auto& entry : fs::directory_iterator(folder_)) top_names_.push_back(entry.path().filename());
  for (const auto& entry : fs::directory_iterator(folder_ / "disks")) {
    // Stored as "disks/hdd.img", the same form that Reset computes relative to the machine folder.
    top_names_.push_back(fs::path("disks") / entry.path().filename());
  }
  drive_c_.clear();
  const fs::path root = folder_ / "c";
  // The walk yields a folder before its contents and does not descend into linked folders, so
  // Reset can recreate the entries in list order.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    KeptFile kept;
    kept.relative = entry.path().lexically_relative(root);
    // Links are tested first because is_directory follows a link and would report its target.
    if (entry.is_symlink()) {
      kept.link = fs::read_symlink(entry.path());
    } else {
      kept.directory = entry.is_directory();
      if (!kept.directory) kept.bytes = ReadHostFile(entry.path());
    }
    drive_c_.push_back(std::move(kept));
  }
  images_.clear();
  for (const char* name : {"disks/hdd.img", "disks/floppy.img"}) {
    const fs::path path = folder_ / name;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) continue;
    KeptImage image{path, std::vector<uint8_t>(KeptImageBytes), fs::file_size(path)};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(image.start.data()), static_cast<std::streamsize>(image.start.size()));
    // An image shorter than 64 * 512 = 32768 bytes keeps just what was read, so putting it back
    // does not lengthen it.
    image.start.resize(static_cast<size_t>(in.gcount()));
    images_.push_back(std::move(image));
  }
}

void FuzzMachine::Reset() {
  // A run on a drive mapped elsewhere in the folder leaves files there.
  for (const fs::path& folder : {folder_, folder_ / "disks"}) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link standing in the folder's place is
    // replaced by a real folder.
    if (!fs::is_directory(fs::symlink_status(folder, error))) {
      fs::remove_all(folder, error);
      fs::create_directories(folder);
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
      const fs::path name = entry.path().lexically_relative(folder_);
      // Only names are compared here: an entry known to Keep, such as machine.toml, stays with
      // whatever content it has now.
      if (std::find(top_names_.begin(), top_names_.end(), name) == top_names_.end()) fs::remove_all(entry.path());
    }
  }
  const fs::path root = folder_ / "c";
  fs::remove_all(root);
  fs::create_directories(root);
  for (const KeptFile& kept : drive_c_) {
    if (kept.link) {
      fs::create_symlink(*kept.link, root / kept.relative);
    } else if (kept.directory) {
      fs::create_directories(root / kept.relative);
    } else {
      WriteHostFile(root / kept.relative, kept.bytes);
    }
  }
  for (const KeptImage& image : images_) {
    // Opening for both input and output does not truncate, so the bytes after the kept start
    // survive.
    std::fstream out(image.path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char*>(image.start.data()), static_cast<std::streamsize>(image.start.size()));
    if (!out) throw std::runtime_error("cannot put back " + image.path.string());
    // Closing first flushes the buffered bytes, so the size compared next is the one on disk.
    out.close();
    if (fs::file_size(image.path) != image.size) fs::resize_file(image.path, image.size);
  }
}

void FuzzMachine::Put(const fs::path& host_path, std::span<const uint8_t> bytes) const {
  fs::create_directories(host_path.parent_path());
  WriteHostFile(host_path, bytes);
}

void FuzzMachine::Remove(const fs::path& host_path) const {
  std::error_code ignored;
  fs::remove(host_path, ignored);
}

RunOutcome FuzzMachine::Run(const machine::MachineConfig& config, std::string tail, std::string_view keys) const {
  // A script that does not parse throws from here, before any machine is powered on. The console
  // is declared before the PC that uses it and so outlives it.
  frontend::HeadlessConsole console(frontend::ParseKeyScript(keys));
  // Power-on opens the files machine.toml names: one that cannot be used
  // is the launcher's exit 66, not a fault.
  std::optional<pc::VirtualPc> pc;
  try {
    pc.emplace(config, console, std::move(tail));
  } catch (const std::exception&) {
    return {MachineUnusable, false};
  }
  RunOutcome outcome;
  try {
    shell::RunProgram(*pc);
  } catch (const ProgramEnd& end) {
    outcome.exit_code = end.code();
  } catch (const MachineHalt& halt) {
    outcome.keys_used_up = halt.reason() == MachineHalt::Reason::InputExhausted;
    // Running out of keys gives 124, a halt for another reason 130; a plain return from RunProgram
    // leaves 0.
    outcome.exit_code = outcome.keys_used_up ? 124 : 130;
  } catch (const pc::GuestCodeFault&) {
    // Guest code the program called (a vector, the BIOS entry of a damaged
    // VI98.CFG) that never came back: the launcher's own end, not a fault.
    outcome.exit_code = frontend::ExitGuestCodeLost;
  }
  pc->ShowFinal();
  // With ZV_FUZZ_SHOW set, each run tells how it ended: the way to see how
  // far a corpus takes the program.
  if (std::getenv("ZV_FUZZ_SHOW") != nullptr) std::fprintf(stderr, "zv-fuzz: exit %d\n", outcome.exit_code);
  return outcome;
}

RunOutcome FuzzMachine::Run(std::string tail, std::string_view keys) const {
  // machine.toml is read again for each run, and a MachineError from loading it reaches the
  // caller.
  return Run(machine::LoadMachine(folder_), std::move(tail), keys);
}

fs::path FuzzMachine::AddBait() {
  const fs::path bait = parent_ / "outside";
  fs::create_directories(bait);
  WriteHostFile(bait / BaitName, std::span(reinterpret_cast<const uint8_t*>(BaitText.data()), BaitText.size()));
  bait_ = true;
  return bait;
}

void FuzzMachine::CheckNothingOutside() const {
  if (bait_) {
    const fs::path bait = parent_ / "outside";
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(bait)) {
      ++entries;
      (void)entry;
    }
    const std::vector<uint8_t> bytes = ReadHostFile(bait / BaitName);
    // A deleted bait file reads as empty and so differs from the text; the entry count catches
    // files added beside it.
    if (entries != 1 || std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != BaitText) {
      std::fprintf(stderr, "the folder beside the machine was changed: %s\n", bait.c_str());
      std::abort();
    }
  }
  for (const auto& entry : fs::directory_iterator(parent_)) {
    if (entry.path() != folder_ && !(bait_ && entry.path() == parent_ / "outside")) {
      std::fprintf(stderr, "written outside the machine folder: %s\n", entry.path().c_str());
      std::abort();
    }
  }
}

FuzzMachine& RecordsMachine() {
  static FuzzMachine machine;
  // This initialiser runs on the first call only, after the machine above it exists. Keep follows
  // the pass, so later resets return to a machine that has its records.
  static const bool prepared = [] {
    machine.Run("A NF", "Enter");
    machine.Keep();
    return true;
  }();
  (void)prepared;
  return machine;
}

RunOutcome RunWithRecord(const fs::path& host_path, std::span<const uint8_t> bytes,
                         std::initializer_list<std::string_view> absent, std::string_view keys) {
  FuzzMachine& machine = RecordsMachine();
  machine.Reset();
  for (std::string_view relative : absent) machine.Remove(machine.OnC(relative));
  // Written after the removals, so the fuzzed record is present even if its name is also in the
  // absent list.
  machine.Put(host_path, bytes);
  const RunOutcome outcome = machine.Run("A NF", keys);
  machine.CheckNothingOutside();
  return outcome;
}

}  // namespace zv::fuzz
