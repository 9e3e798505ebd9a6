// The pieces MakeNewMachine puts together, one file each. Every writer
// throws MachineError naming the file it could not write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/boot_sectors.h"

namespace zv::machine {

// The hard disk of a new machine: 16 heads, 63 sectors, 20 cylinders (about
// 10 MB), one active FAT16 partition from cylinder 0, head 1, sector 1 to
// the end.
inline constexpr DiskGeometry NewHardDiskGeometry{20, 16, 63};

void WriteHardDiskImage(const std::filesystem::path& file, const DiskGeometry& geometry);
void WriteDisketteImage(const std::filesystem::path& file);

// machine.toml as a new machine gets it: every key with its default.
std::string NewMachineToml();

// Drive C: with the program's folder, DOS's start files and sample programs.
void WriteSampleDriveC(const std::filesystem::path& folder);

// A small DOS program of our own that prints `message` and ends: an MZ file
// or a COM image.
std::string SampleExe(std::string_view message);
std::string SampleCom(std::string_view message);

void WriteHostFile(const std::filesystem::path& file, std::string_view bytes);
void WriteHostFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);
void MakeHostFolder(const std::filesystem::path& folder);
// Flushes a folder's entries, or a whole tree's files and folders, to the
// host disk.
void SyncHostFolder(const std::filesystem::path& folder);
void SyncHostTree(const std::filesystem::path& folder);

}  // namespace zv::machine
