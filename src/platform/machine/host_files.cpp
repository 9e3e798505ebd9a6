// Writing the files of a new machine, with errors that name the file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/machine/machine_error.h"
#include "platform/machine/new_machine_parts.h"

namespace zv::machine {

void WriteHostFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw MachineError(file.string() + ": cannot be written");
}

void WriteHostFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  WriteHostFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void MakeHostFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw MachineError(folder.string() + ": cannot be created: " + error.message());
}

namespace {

void SyncPath(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw MachineError(path.string() + ": cannot be written: " + std::strerror(errno));
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) throw MachineError(path.string() + ": cannot be written: " + std::strerror(error));
}

}  // namespace

void SyncHostFolder(const std::filesystem::path& folder) { SyncPath(folder, O_RDONLY | O_DIRECTORY); }

void SyncHostTree(const std::filesystem::path& folder) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error)) {
      SyncHostFolder(it->path());
    } else if (it->is_regular_file(error)) {
      SyncPath(it->path(), O_RDONLY);
    }
  }
  if (error) throw MachineError(folder.string() + ": cannot be read back: " + error.message());
  SyncHostFolder(folder);
}

}  // namespace zv::machine
