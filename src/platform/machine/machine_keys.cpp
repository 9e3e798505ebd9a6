/*
 * Turns text from machine.toml into addresses, versions and paths, and checks the files those
 * paths name. Each reader asks the TomlReader for its key and keeps two cases apart: an absent key
 * gives the fallback or no value, while text that does not parse ends in reader.Fail with the key.
 * Files go through ReadPath, ResolvePath and RequireFile in that order, and ReadSizedFile chains
 * them. Code after a Fail counts on it not returning, since it goes on to use the value.
 */
#include "platform/machine/machine_keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace zv::machine {

FarAddress ReadAddress(const TomlReader& reader, std::string_view key, FarAddress fallback) {
  const auto text = reader.Text(key);
  if (!text) return fallback;
  const auto address = ParseFarAddress(*text);
  if (!address) reader.Fail(key, Quoted(*text) + " is not an address (SSSS:OOOO, hexadecimal)");
  return *address;
}

VersionNumber ReadVersion(const TomlReader& reader, std::string_view key, VersionNumber fallback) {
  const auto text = reader.Text(key);
  if (!text) return fallback;
  const auto version = ParseVersion(*text);
  if (!version) reader.Fail(key, Quoted(*text) + " is not a version (major.minor, minor 0-99)");
  return *version;
}

std::filesystem::path ResolvePath(const std::filesystem::path& folder, std::string_view text) {
  // operator/ drops the folder when the text is absolute, so "/img/a.img" stays as it is, while
  // "../a.img" under /m/box becomes /m/a.img. Normalising works on the text alone and does not
  // look at the disk.
  return (folder / std::filesystem::path(text)).lexically_normal();
}

std::optional<std::filesystem::path> ReadPath(const TomlReader& reader, std::string_view key,
                                              const std::filesystem::path& folder) {
  const auto text = reader.Text(key);
  if (!text || text->empty()) return std::nullopt;
  return ResolvePath(folder, *text);
}

std::uintmax_t RequireFile(const TomlReader& reader, std::string_view key,
                           const std::filesystem::path& file,
                           std::optional<std::uintmax_t> size_bytes) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) {
    // status() follows links, so a dangling link looks the same as no file at all;
    // symlink_status() looks at the link itself, which lets the message name the missing target.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
      reader.Fail(key, file.string() + " is a link to " + std::filesystem::read_symlink(file, error).string() +
                           ", which does not exist");
    }
    reader.Fail(key, file.string() + " does not exist");
  }
  // Has to come before the open below, which would block on a named pipe that has no writer.
  if (!std::filesystem::is_regular_file(status)) reader.Fail(key, file.string() + " is not a file");
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) reader.Fail(key, file.string() + " cannot be read: " + error.message());
  // Found but not readable (a root-owned image, a file on a failing disk):
  // left to the devices, it would be a missing disk and a false alarm.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) reader.Fail(key, file.string() + " cannot be read: " + std::strerror(errno));
  ::close(fd);
  if (size_bytes && size != *size_bytes) {
    reader.Fail(key, file.string() + " is " + std::to_string(size) + " bytes, not " +
                         std::to_string(*size_bytes));
  }
  return size;
}

std::optional<std::filesystem::path> ReadSizedFile(const TomlReader& reader, std::string_view key,
                                                   const std::filesystem::path& folder,
                                                   std::uintmax_t size_bytes) {
  auto file = ReadPath(reader, key, folder);
  if (file) RequireFile(reader, key, *file, size_bytes);
  return file;
}

}  // namespace zv::machine
