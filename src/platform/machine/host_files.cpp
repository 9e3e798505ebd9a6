// Writing the files of a new machine, with errors that name the file.
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/host/host_io.h"
#include "platform/machine/machine_error.h"
#include "platform/machine/new_machine_parts.h"

namespace zv::machine {

// Replaces an existing file. A failed open or write leaves the stream in a failed state, and close
// adds a failed flush, so the one test after close covers all three.
void WriteHostFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw MachineError(file.string() + ": cannot be written");
}

void WriteHostFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  WriteHostFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Missing parents are created too, and a folder that already exists is no error.
void MakeHostFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw MachineError(folder.string() + ": cannot be created: " + error.message());
}

namespace {

// Turns a host sync result into an exception: 0 is success, any other value is an errno code.
void Synced(const std::filesystem::path& path, int error) {
  if (error != 0) throw MachineError(path.string() + ": cannot be written: " + std::strerror(error));
}

}  // namespace

void SyncHostFolder(const std::filesystem::path& folder) { Synced(folder, host::SyncFolder(folder)); }

void SyncHostTree(const std::filesystem::path& folder) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Entries that are neither a folder nor a regular file are passed over.
    if (it->is_directory(error)) {
      SyncHostFolder(it->path());
    } else if (it->is_regular_file(error)) {
      Synced(it->path(), host::SyncFile(it->path()));
    }
  }
  // A failed step also ends the loop, so this test tells a walk cut short from a finished one.
  if (error) throw MachineError(folder.string() + ": cannot be read back: " + error.message());
  // The iterator does not yield the starting folder itself, so it is synced here, after its
  // contents.
  SyncHostFolder(folder);
}

}  // namespace zv::machine
