// The 64 KiB of the system ROM at F000:0000: machine.toml's [bios] rom, or
// a built-in image that is the same on every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zv::pc {

// Throws std::runtime_error naming the file when it cannot be read or is
// not exactly 65536 bytes long.
std::vector<uint8_t> SystemRom(const std::optional<std::filesystem::path>& file);

std::vector<uint8_t> BuiltInRom();

}  // namespace zv::pc
