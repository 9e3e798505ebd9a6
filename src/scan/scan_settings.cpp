#include "scan/scan_settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/pc/nbd_disk.h"
#include "scan/boot_check.h"
#include "scan/container_reader.h"

namespace zv::scan {
namespace {

// The disk inside a container, read through qemu-nbd as the machine's
// disks are; it never writes.
class ContainerBytes final : public ImageBytes {
 public:
  ContainerBytes(std::unique_ptr<pc::Disk> disk, std::filesystem::path scratch)
      : disk_(std::move(disk)), scratch_(std::move(scratch)) {}
  ~ContainerBytes() override {
    disk_.reset();
    std::error_code error;
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, error);
  }
  ContainerBytes(const ContainerBytes&) = delete;
  ContainerBytes& operator=(const ContainerBytes&) = delete;

  uint64_t Size() const override { return disk_->SizeBytes(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> into) const override {
    // The disk reads whole sectors; the scan asks for nothing else.
    if (offset % pc::SectorBytes != 0 || into.size() % pc::SectorBytes != 0) return false;
    return disk_->Read(offset / pc::SectorBytes, into);
  }

 private:
  std::unique_ptr<pc::Disk> disk_;
  std::filesystem::path scratch_;  // a private folder for an archive member's copy
};

// qemu-nbd opens files by name: an archive member is copied into a folder
// of our own first.
std::filesystem::path CopyToScratch(const ImageBytes& file, std::filesystem::path& folder, std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zv-scan-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "no room for a temporary copy of the member";
    return {};
  }
  folder = pattern;
  const std::filesystem::path copy = folder / "image";
  FILE* out = std::fopen(copy.c_str(), "wb");
  std::vector<uint8_t> block(1 << 20);
  bool ok = out != nullptr;
  for (uint64_t at = 0; ok && at < file.Size(); at += block.size()) {
    const auto piece = std::span(block.data(), static_cast<std::size_t>(std::min<uint64_t>(block.size(), file.Size() - at)));
    ok = file.ReadAt(at, piece) && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
  }
  if (out != nullptr && std::fclose(out) != 0) ok = false;
  if (!ok) error = "no room for a temporary copy of the member";
  return ok ? copy : std::filesystem::path();
}

std::unique_ptr<ImageBytes> OpenThroughQemuNbd(machine::ContainerFormat format, const ImageBytes& file,
                                               const std::string& host_path, std::string& error) {
  std::filesystem::path scratch;
  std::filesystem::path path = host_path;
  if (path.empty()) {
    path = CopyToScratch(file, scratch, error);
    if (path.empty()) {
      std::error_code ignored;
      if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
      return nullptr;
    }
  }
  machine::DiskSettings settings;
  settings.image = path;
  try {
    auto disk = std::make_unique<pc::NbdDisk>(settings, format, pc::NbdDisk::Access::ReadOnly,
                                              pc::NbdDisk::Backing::Ignore);
    return std::make_unique<ContainerBytes>(std::move(disk), scratch);
  } catch (const pc::DiskOpenError& failure) {
    std::error_code ignored;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
    // The message names the file; the record names it already.
    const std::string text = failure.what();
    const auto colon = text.find(": ");
    error = colon == std::string::npos ? text : text.substr(colon + 2);
    return nullptr;
  }
}

// The scan's own reader first: a process for each image costs some 50 ms.
// What it leaves to qemu's drivers (descriptor files, encryption, features
// it does not know) still opens the old way.
std::unique_ptr<ImageBytes> OpenContainer(ContainerReading reading, machine::ContainerFormat format,
                                          const ImageBytes& file, const std::string& host_path, std::string& error) {
  if (format == machine::ContainerFormat::Unsupported) {
    error = "not an image format the scan reads (raw, VHD, qcow2, VMDK and VDI it does)";
    return nullptr;
  }
  if (reading == ContainerReading::Ours) {
    ContainerOpening opening = ReadContainer(format, file);
    if (opening.disk) return std::move(opening.disk);
    if (!opening.elsewhere) {
      error = std::move(opening.error);
      return nullptr;
    }
  } else if (auto parent = ParentImage(format, file)) {
    // qemu-nbd is told to follow no backing file and would read the
    // parent's sectors as zeros: not the disk either.
    error = std::move(*parent);
    return nullptr;
  }
  return OpenThroughQemuNbd(format, file, host_path, error);
}

}  // namespace

ScanSettings MakeScanSettings(const ScanOptions& options, ContainerReading reading) {
  ScanSettings settings;
  settings.containers = [reading](machine::ContainerFormat format, const ImageBytes& file, const std::string& path,
                                  std::string& error) { return OpenContainer(reading, format, file, path, error); };
  if (options.boot) {
    auto booter = std::make_shared<ImageBooter>();
    settings.boot = [booter](const ImageBytes& disk, const ImageReport& report) { return booter->Boot(disk, report); };
  }
  return settings;
}

}  // namespace zv::scan
