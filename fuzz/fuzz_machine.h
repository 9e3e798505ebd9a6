// The machine every whole-program fuzz target runs on: one machine folder a
// process, made once, put back to a known state before each input, so that
// an input does what it does on its own and a crash reproduces from the one
// file libFuzzer keeps.
//
// The folder lies alone in a private parent folder; after each run the
// parent must still hold nothing but the machine, which catches a write
// that got out of the machine folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine_config.h"

namespace zv::fuzz {

inline constexpr int MachineUnusable = 66;

struct RunOutcome {
  int exit_code = 0;
  bool keys_used_up = false;
};

class FuzzMachine {
 public:
  FuzzMachine();
  ~FuzzMachine();
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // A host path under drive C:'s folder ("ZV/VI98.CFG").
  std::filesystem::path OnC(std::string_view relative) const;

  // Takes drive C:'s folder and the start of both images as they are now
  // for the state that Reset goes back to.
  void Keep();
  void Reset();

  void Put(const std::filesystem::path& host_path, std::span<const uint8_t> bytes) const;
  void Remove(const std::filesystem::path& host_path) const;

  // The program as the launcher runs it, headless. Anything but the
  // program's own end, the machine's halt or guest code that did not come
  // back (the launcher's 71) escapes to the fuzzer.
  RunOutcome Run(const machine::MachineConfig& config, std::string tail, std::string_view keys) const;
  RunOutcome Run(std::string tail, std::string_view keys) const;

  // A folder beside the machine with one file in it, for links from drive
  // C: to lead to; returns it. CheckNothingOutside then also wants it as
  // it was made.
  std::filesystem::path AddBait();

  // Aborts when something beside the machine folder appeared or changed.
  void CheckNothingOutside() const;

 private:
  struct KeptFile {
    std::filesystem::path relative;
    std::optional<std::filesystem::path> link;  // a symbolic link, kept as a link
    bool directory = false;
    std::vector<uint8_t> bytes;
  };
  struct KeptImage {
    std::filesystem::path path;
    std::vector<uint8_t> start;
    uint64_t size = 0;
  };

  std::filesystem::path parent_;
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> top_names_;  // the folder's and disks/'s entries, relative
  std::vector<KeptFile> drive_c_;
  std::vector<KeptImage> images_;
  bool bait_ = false;
};

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path);

// The process's machine for the targets that fuzz one of the program's
// records: made once, with a first automatic pass (which answers Yes to
// building the file table) behind it, so that the configuration, the
// system table, the file table and the log are there as a user has them.
FuzzMachine& RecordsMachine();

// One whole automatic pass with drive A: skipped, as the record targets
// run it, with `bytes` as the content of `host_path` (a path that
// RecordsMachine holds) and the files named in `absent` removed first.
RunOutcome RunWithRecord(const std::filesystem::path& host_path, std::span<const uint8_t> bytes,
                         std::initializer_list<std::string_view> absent, std::string_view keys);

}  // namespace zv::fuzz
