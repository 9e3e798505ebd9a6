#include "support/fat_images.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace zv::testing {
namespace fs = std::filesystem;
namespace {

void PutDword(std::vector<uint8_t>& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutSlot(std::vector<uint8_t>& sector, int slot, uint8_t type, uint32_t first, uint32_t count) {
  const size_t at = 0x1BE + 16 * slot;
  sector[at + 4] = type;
  // CHS fields say "beyond CHS", as partitioning tools write for large disks.
  sector[at + 1] = 0xFE;
  sector[at + 2] = 0xFF;
  sector[at + 3] = 0xFF;
  sector[at + 5] = 0xFE;
  sector[at + 6] = 0xFF;
  sector[at + 7] = 0xFF;
  PutDword(sector, at + 8, first);
  PutDword(sector, at + 12, count);
}

void WriteSectorAt(const fs::path& image, uint64_t lba, const std::vector<uint8_t>& bytes) {
  std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(lba * 512));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + image.string());
}

std::string MtoolsImage(const fs::path& image, uint64_t first_sector) {
  std::string spec = image.string();
  if (first_sector != 0) spec += "@@" + std::to_string(first_sector * 512);
  return Quote(spec);
}

}  // namespace

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  std::array<char, 4096> chunk{};
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) text.append(chunk.data(), got);
  const int status = ::pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MakePartitionedDisk(const fs::path& image, uint64_t sectors, const std::vector<PartitionSpec>& partitions) {
  {
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot make " + image.string());
  }
  fs::resize_file(image, sectors * 512);
  std::vector<uint8_t> mbr(512, 0);
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  int slot = 0;
  std::vector<PartitionSpec> logical;
  for (const PartitionSpec& p : partitions) {
    if (p.logical) {
      logical.push_back(p);
    } else {
      PutSlot(mbr, slot++, p.type, p.first_sector, p.sectors);
    }
  }
  if (!logical.empty()) {
    const uint32_t base = logical.front().first_sector - 1;
    const uint32_t end = logical.back().first_sector + logical.back().sectors;
    PutSlot(mbr, slot++, 0x05, base, end - base);
    for (size_t i = 0; i < logical.size(); ++i) {
      std::vector<uint8_t> ebr(512, 0);
      ebr[510] = 0x55;
      ebr[511] = 0xAA;
      const uint32_t record = logical[i].first_sector - 1;
      PutSlot(ebr, 0, logical[i].type, 1, logical[i].sectors);
      if (i + 1 < logical.size()) {
        const uint32_t next = logical[i + 1].first_sector - 1;
        PutSlot(ebr, 1, 0x05, next - base, logical[i + 1].sectors + 1);
      }
      WriteSectorAt(image, record, ebr);
    }
  }
  WriteSectorAt(image, 0, mbr);
}

void FormatFat(const fs::path& image, uint64_t first_sector, uint64_t sectors, int fat_bits, const std::string& options) {
  std::string command = "mkfs.fat -F " + std::to_string(fat_bits) + " --invariant " + options;
  if (first_sector != 0) command += " --offset=" + std::to_string(first_sector) + " -h " + std::to_string(first_sector);
  command += " " + Quote(image.string()) + " " + std::to_string(sectors / 2);
  std::string output;
  if (RunCommand(command, &output) != 0) throw std::runtime_error(command + ": " + output);
}

std::string Mtools(const std::string& command, const fs::path& image, uint64_t first_sector, const std::string& arguments) {
  const std::string line =
      "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + command + " -i " + MtoolsImage(image, first_sector) + " " + arguments;
  std::string output;
  if (RunCommand(line, &output) != 0) throw std::runtime_error(line + ": " + output);
  return output;
}

void PutFile(const fs::path& image, uint64_t first_sector, const std::string& dos_path, const std::string& content) {
  const fs::path source = fs::temp_directory_path() / ("zv-fat-put-" + std::to_string(::getpid()));
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out << content;
  }
  Mtools("mcopy -o -m", image, first_sector, Quote(source.string()) + " " + Quote(dos_path));
  fs::remove(source);
}

std::string GetFile(const fs::path& image, uint64_t first_sector, const std::string& dos_path) {
  return Mtools("mtype", image, first_sector, Quote(dos_path));
}

int CheckFat(const fs::path& image, uint64_t first_sector, uint64_t sectors, std::string* report) {
  const fs::path copy = fs::temp_directory_path() / ("zv-fat-fsck-" + std::to_string(::getpid()) + ".img");
  const std::string extract = "dd status=none if=" + Quote(image.string()) + " of=" + Quote(copy.string()) +
                              " bs=512 skip=" + std::to_string(first_sector) + " count=" + std::to_string(sectors);
  if (RunCommand(extract) != 0) throw std::runtime_error("cannot copy the partition out of " + image.string());
  const int code = RunCommand("fsck.fat -n " + Quote(copy.string()), report);
  fs::remove(copy);
  return code;
}

ImageDevice::ImageDevice(const fs::path& image) : fd_(::open(image.c_str(), O_RDWR)) {
  if (fd_ < 0) throw std::runtime_error("cannot open " + image.string());
}

ImageDevice::~ImageDevice() { ::close(fd_); }

bool ImageDevice::ReadSectors(uint64_t lba, std::span<uint8_t> into) {
  ++reads_;
  return ::pread(fd_, into.data(), into.size(), static_cast<off_t>(lba * 512)) == static_cast<ssize_t>(into.size());
}

bool ImageDevice::WriteSectors(uint64_t lba, std::span<const uint8_t> from) {
  for (uint64_t i = 0; i < from.size() / 512; ++i) written_.push_back(lba + i);
  return ::pwrite(fd_, from.data(), from.size(), static_cast<off_t>(lba * 512)) == static_cast<ssize_t>(from.size());
}

}  // namespace zv::testing
