// The launcher's own look at a machine folder, before and after a run: the
// program's log, its list of changed files, and what the disks hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/program_knowledge.h"
#include "platform/frontend/run_report.h"
#include "platform/machine/machine_config.h"

namespace zv::frontend {

// The log's host path: `knowledge.log_name` beside the program file.
std::optional<std::filesystem::path> LogPath(const machine::MachineConfig& config, const ProgramKnowledge& knowledge);

// The log's size now, 0 when there is none: a run's lines are what lies
// after it when the run ends (the program only ever appends).
uint64_t LogSize(const std::optional<std::filesystem::path>& log);

// The lines from byte `from` on, in UTF-8, without their line ends (CR LF
// or LF); the empty lines the program writes stay.
std::vector<std::string> LogLines(const std::optional<std::filesystem::path>& log, uint64_t from);

// The changed-file list in DOS's current directory as it stands now.
std::vector<ChangedFileReport> ReadChangedFiles(const machine::MachineConfig& config, const ProgramKnowledge& knowledge);

std::vector<DriveReport> SurveyDrives(const machine::MachineConfig& config);
std::vector<DiskReport> SurveyDisks(const machine::MachineConfig& config, const ProgramKnowledge& knowledge);

}  // namespace zv::frontend
