#include "platform/pc/nbd_disk.h"

#include <libnbd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zv::pc {
namespace {

std::string LastError() {
  const char* text = nbd_get_error();
  return text != nullptr ? text : "unknown error";
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char Digits[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += Digits[(c >> 4) & 0x0F];
      quoted += Digits[c & 0x0F];
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

}  // namespace

void NbdDisk::HandleCloser::operator()(nbd_handle* handle) const {
  // Closing the handle ends qemu-nbd too; it flushes what it holds first.
  nbd_shutdown(handle, 0);
  nbd_close(handle);
}

NbdDisk::NbdDisk(const machine::DiskSettings& settings, machine::ContainerFormat format, Access access,
                 Backing backing)
    : Disk(settings), handle_(nbd_create()), format_(format) {
  const std::string image = settings.image.string();
  if (!handle_) throw DiskOpenError(image + ": cannot start the disk library: " + LastError());
  // Another file the container names is opened only when it lies beside
  // it: the names are the file's content, which the guest may have written.
  if (format == machine::ContainerFormat::Vmdk) {
    if (const auto extent = machine::VmdkExtentOutsideFolder(settings.image)) {
      throw DiskOpenError(image + ": the VMDK descriptor names \"" + *extent +
                          "\", which is not a file beside it; only extents in its own folder are opened");
    }
  }
  if (format == machine::ContainerFormat::Qcow2 && backing == Backing::Follow) {
    if (const auto file = machine::QcowBackingOutsideFolder(settings.image)) {
      throw DiskOpenError(image + ": the qcow2 image lies over \"" + *file +
                          "\", which is not a file beside it; only backing files in its own folder are opened");
    }
  }
  writable_ = access == Access::ReadWrite && ::access(image.c_str(), W_OK) == 0;
  // An absolute name: qemu reads "protocol:" at the start of a name as
  // something other than a file.
  std::error_code error;
  const std::string file = std::filesystem::absolute(settings.image, error).string();
  // The format is given, never probed: a guest could otherwise write a
  // header into a raw image and have it read as a container next time.
  const std::string driver(machine::QemuDriverName(format));
  std::vector<std::string> words{"qemu-nbd", "--cache=writeback", "--aio=threads"};
  if (!writable_) words.push_back("--read-only");
  if (backing == Backing::Ignore) {
    words.push_back("--");
    words.push_back("json:{\"driver\":" + JsonString(driver) + ",\"backing\":null,\"file\":{\"driver\":\"file\",\"filename\":" +
                    JsonString(file) + "}}");
  } else {
    words.push_back("--format=" + driver);
    words.push_back("--");
    words.push_back(file);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (nbd_connect_systemd_socket_activation(handle_.get(), argv.data()) == -1) {
    throw DiskOpenError(image + ": cannot open it as a " + std::string(machine::ContainerName(format)) +
                        " image through qemu-nbd: " + LastError());
  }
  const int64_t size = nbd_get_size(handle_.get());
  if (size < 0) throw DiskOpenError(image + ": qemu-nbd gives no size: " + LastError());
  size_ = static_cast<uint64_t>(size);
}

NbdDisk::~NbdDisk() = default;

bool NbdDisk::Read(uint64_t lba, std::span<uint8_t> into) {
  if (!Holds(lba, into.size())) return false;
  return nbd_pread(handle_.get(), into.data(), into.size(), lba * SectorBytes, 0) == 0;
}

bool NbdDisk::Write(uint64_t lba, std::span<const uint8_t> from) {
  if (!writable_ || !Holds(lba, from.size())) return false;
  if (nbd_pwrite(handle_.get(), from.data(), from.size(), lba * SectorBytes, 0) != 0) return false;
  return nbd_flush(handle_.get(), 0) == 0;
}

}  // namespace zv::pc
