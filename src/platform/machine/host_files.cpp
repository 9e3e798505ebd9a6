// Writing the files of a new machine, with errors that name the file.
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

}  // namespace zv::machine
