// zelvanic: runs the program on a virtual PC, in this terminal or headless.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "files/changed_files.h"
#include "platform/frontend/launcher.h"
#include "recognition/boot_patterns.h"
#include "recognition/classify_mbr.h"
#include "run/exit_routines.h"
#include "run/log_file.h"
#include "scan/scan_command.h"
#include "shell/main_line.h"

namespace {

// The /proc/self/exe link names the running binary even when argv[0] is a bare name found through
// PATH; argv[0], taken against the current directory, serves only when the link cannot be read.
// Both calls report failure through `error` instead of throwing a filesystem_error, which matters
// because main calls this outside its try block.
std::filesystem::path ExecutableFolder(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0, error);
  return self.parent_path();
}

zv::SectorBuffer Sector(std::span<const uint8_t, 512> bytes) {
  zv::SectorBuffer sector{};
  std::copy(bytes.begin(), bytes.end(), sector.begin());
  return sector;
}

// The kind crosses to the launcher as a plain number, so the enumerator values of `Kind` are part
// of what the two sides share.
zv::frontend::SectorVerdict Verdict(const zv::recognition::Classification& classification) {
  return {static_cast<int>(classification.Kind), classification.Text};
}

// The program's own verdicts and formats, for the launcher's report.
zv::frontend::ProgramKnowledge Knowledge() {
  return {
      .classify_mbr =
          [](std::span<const uint8_t, 512> bytes) {
            // ClassifyMbr needs these two strings as arguments, but nothing reads them afterwards:
            // the verdict takes only the returned kind and text.
            std::string virus;
            std::string loader;
            return Verdict(zv::recognition::ClassifyMbr(Sector(bytes), virus, loader));
          },
      .classify_boot_record =
          [](std::span<const uint8_t, 512> bytes) {
            return Verdict(zv::recognition::ClassifyBootRecord(Sector(bytes)));
          },
      .changed_file_list = std::string(zv::files::ChangedFileListName),
      .changed_file_record_size = zv::files::ChangedFileRecordSize,
      .decode_changed_file =
          [](std::span<const uint8_t> bytes) {
            // The record starts zeroed and the copy stops at the shorter of the two sizes, so a
            // truncated record decodes with zeros at its end and surplus bytes are ignored.
            zv::files::ChangedFileRecord record{};
            std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
            const zv::files::ChangedFileEntry entry = zv::files::DecodeChangedFileRecord(record);
            return zv::frontend::ChangedFileReport{entry.Path,   entry.OldSize, entry.NewSize,
                                                   entry.OldCrc, entry.NewCrc,  entry.Deleted};
          },
      .log_name = std::string(zv::run::LogFileName),
      .critical_error_message =
          [](int number) { return std::string(zv::run::CriticalErrorMessage(static_cast<uint16_t>(number))); },
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const zv::frontend::LauncherHost host{
      .environment = [](const char* name) -> const char* { return std::getenv(name); },
      .executable_folder = ExecutableFolder(argc > 0 ? argv[0] : "zelvanic"),
      .terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1,
      .in = std::cin,
      .out = std::cout,
      .err = std::cerr,
      .scan =
          [](std::span<const std::string> words) {
            // Progress depends on stderr alone, unlike `terminal` above, which needs both stdin
            // and stdout to be a terminal.
            return zv::scan::RunScanCommand(
                words, {.in = std::cin, .out = std::cout, .err = std::cerr, .progress = isatty(STDERR_FILENO) == 1});
          },
  };
  // Knowledge() is built inside the try as well, so its exceptions and those that leave
  // RunLauncher both end as one line on stderr and ExitInternalError.
  try {
    return zv::frontend::RunLauncher(args, host, zv::shell::RunProgram, Knowledge());
  } catch (const std::exception& error) {
    std::cerr << "zelvanic: " << error.what() << '\n';
    return zv::frontend::ExitInternalError;
  }
}
