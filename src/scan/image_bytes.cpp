/*
 * Serves an image's bytes from a file descriptor or from memory behind one interface, with the
 * same range check in both. OpenFileBytes and SpillFile::Finish each hand their descriptor to an
 * FdBytes, which closes it when it goes. Reads name their own offset, so they neither use nor move
 * the descriptor's position.
 */
#include "scan/image_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_io.h"

namespace zv::scan {
namespace {

// Loops because pread may return fewer bytes than asked. End of file before the range is full
// counts as failure, as when a file shrinks after it was opened; an empty range succeeds without a
// call.
bool ReadFully(int fd, uint64_t offset, std::span<uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

class FdBytes final : public ImageBytes {
 public:
  FdBytes(int fd, uint64_t size) : fd_(fd), size_(size) {
    // The first sector is asked for again and again (archive test,
    // container test, kind, MBR): read it once.
    head_size_ = static_cast<std::size_t>(std::min<uint64_t>(size_, head_.size()));
    // A failed first read is not reported here: with an empty head, later reads go to the file and
    // report the failure themselves.
    if (!ReadFully(fd_, 0, std::span(head_.data(), head_size_))) head_size_ = 0;
  }
  ~FdBytes() override { ::close(fd_); }
  FdBytes(const FdBytes&) = delete;
  FdBytes& operator=(const FdBytes&) = delete;

  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, std::span<uint8_t> into) const override {
    // Subtracts instead of adding, so that a huge offset cannot wrap round and pass. With 1000
    // bytes, 20 at offset 990 fail because 10 are left.
    if (offset > size_ || into.size() > size_ - offset) return false;
    // The head serves a read that lies wholly inside it: 16 bytes at offset 500 end at 516, past
    // 512, and go to the file.
    if (offset + into.size() <= head_size_) {
      std::memcpy(into.data(), head_.data() + offset, into.size());
      return true;
    }
    return ReadFully(fd_, offset, into);
  }

 private:
  int fd_;
  uint64_t size_;
  std::array<uint8_t, 512> head_{};
  std::size_t head_size_ = 0;
};

class VectorBytes final : public ImageBytes {
 public:
  explicit VectorBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> into) const override {
    if (offset > bytes_.size() || into.size() > bytes_.size() - offset) return false;
    // An empty member has no bytes at all, not even an address to copy from.
    if (!into.empty()) std::memcpy(into.data(), bytes_.data() + offset, into.size());
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<ImageBytes> OpenFileBytes(const std::filesystem::path& path, std::string& error) {
  // O_NONBLOCK: a FIFO that slipped past the walk must not hang the scan.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = std::string("cannot open: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  uint64_t size = 0;
  if (S_ISREG(info.st_mode)) {
    size = static_cast<uint64_t>(info.st_size);
  } else if (S_ISBLK(info.st_mode)) {
    // fstat gives no usable size for a block device, so the end is found by seeking. The moved
    // position does no harm, since pread ignores it.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
      error = std::string("cannot find the device's size: ") + std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    size = static_cast<uint64_t>(end);
  } else {
    error = "not a file or a block device";
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FdBytes>(fd, size);
}

std::unique_ptr<ImageBytes> MemoryBytes(std::vector<uint8_t> bytes) {
  return std::make_unique<VectorBytes>(std::move(bytes));
}

SpillFile::SpillFile() {
  const char* folder = std::getenv("TMPDIR");
  // O_TMPFILE takes a folder and makes a file without a name in it, which the system frees once
  // the descriptor closes. Where that fails fd_ is negative, and Ok() tells the caller before
  // anything is appended.
  fd_ = ::open(folder != nullptr && *folder != '\0' ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

SpillFile::~SpillFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Writes at size_, which moves on only after a full success, so whatever a failed write left
// behind stays outside the counted bytes.
bool SpillFile::Append(std::span<const uint8_t> bytes) {
  if (host::WriteAll(fd_, bytes, size_).error != 0) return false;
  size_ += bytes.size();
  return true;
}

// Comes after the last Append, since FdBytes takes its size and first sector now. Clearing fd_
// keeps the destructor from closing a descriptor that the returned object owns.
std::unique_ptr<ImageBytes> SpillFile::Finish() {
  auto bytes = std::make_unique<FdBytes>(fd_, size_);
  fd_ = -1;
  return bytes;
}

}  // namespace zv::scan
