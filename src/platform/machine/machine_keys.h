// Keys of machine.toml whose values are more than a TOML type: addresses,
// versions, and files of the machine folder that must be there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "lowlevel/platform.h"
#include "platform/machine/toml_reader.h"
#include "platform/machine/value_parsers.h"

namespace zv::machine {

FarAddress ReadAddress(const TomlReader& reader, std::string_view key, FarAddress fallback);
VersionNumber ReadVersion(const TomlReader& reader, std::string_view key, VersionNumber fallback);

// A path relative to the machine folder (absolute paths and .. are fine: a
// user may bring images from anywhere). Empty text means no file.
std::optional<std::filesystem::path> ReadPath(const TomlReader& reader, std::string_view key,
                                              const std::filesystem::path& folder);
std::filesystem::path ResolvePath(const std::filesystem::path& folder, std::string_view text);

// The file must be a regular file that can be opened for reading, of
// exactly `size_bytes` when given.
// Returns its size.
std::uintmax_t RequireFile(const TomlReader& reader, std::string_view key,
                           const std::filesystem::path& file,
                           std::optional<std::uintmax_t> size_bytes = std::nullopt);

// ReadPath, then RequireFile with that size when a file is named.
std::optional<std::filesystem::path> ReadSizedFile(const TomlReader& reader, std::string_view key,
                                                   const std::filesystem::path& folder,
                                                   std::uintmax_t size_bytes);

}  // namespace zv::machine
