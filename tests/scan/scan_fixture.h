// Images for the scan's tests, made in a private folder: the disks of a new
// machine, and sectors that carry a base's signature (the bytes the
// recognition matches, nothing more).
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/new_machine.h"
#include "recognition/signature_record.h"

namespace zv::scan::testing {

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A .zip or .7z of named members, written with libarchive.
inline void WriteArchive(const fs::path& path, bool seven_zip,
                         const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
  archive* writer = archive_write_new();
  if (seven_zip) {
    archive_write_set_format_7zip(writer);
  } else {
    archive_write_set_format_zip(writer);
  }
  ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
  for (const auto& [name, bytes] : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(writer, entry);
    archive_write_data(writer, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
}

inline void PutSignature(std::vector<uint8_t>& image, uint64_t lba, const recognition::SignatureRecord& record) {
  for (std::size_t i = 0; i < record.Signature.size(); ++i) image[lba * 512 + record.Offset + i] = record.Signature[i];
}

class ScanFolder {
 public:
  ScanFolder() {
    std::string pattern = (fs::temp_directory_path() / "zv-scan-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~ScanFolder() {
    std::error_code error;
    fs::remove_all(folder_, error);
    fs::remove_all(Machine(), error);
  }
  ScanFolder(const ScanFolder&) = delete;
  ScanFolder& operator=(const ScanFolder&) = delete;

  const fs::path& path() const { return folder_; }
  fs::path operator/(const std::string& name) const { return folder_ / name; }

  // The hard disk and the diskette of a new machine, as bytes.
  std::vector<uint8_t> NewHardDisk() { return MachineImage("hdd.img"); }
  std::vector<uint8_t> NewDiskette() { return MachineImage("floppy.img"); }

 private:
  std::vector<uint8_t> MachineImage(const std::string& name) {
    const fs::path machine = Machine();
    if (!fs::exists(machine)) machine::MakeNewMachine(machine, std::nullopt);
    return ReadBytes(machine / "disks" / name);
  }

  // Beside the folder, so that a scan of the folder does not see it.
  fs::path Machine() const { return fs::path(folder_.string() + "-machine"); }

  fs::path folder_;
};

}  // namespace zv::scan::testing
