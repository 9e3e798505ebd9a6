// What the file check costs when nothing stands between it and the host:
// for every regular file below a folder, stat it, open it, read its first
// 2,049 bytes, run CRC-16/ARC over them and close it. bench/file_check/run
// times this beside a headless control pass over the same files.
//
//   file_check_baseline FOLDER
//
// Prints the number of files and the xor of their fingerprints, so that a
// compiler cannot drop the work and two runs can be compared.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t CrcSpanBytes = 2049;

using CrcTable = std::array<uint16_t, 256>;

constexpr CrcTable MakeTable() {
  CrcTable table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t value = 0;
    unsigned a = i;
    for (int bit = 0; bit < 8; ++bit) {
      value = ((value ^ a) & 1) != 0 ? static_cast<uint16_t>((value >> 1) ^ 0xA001) : static_cast<uint16_t>(value >> 1);
      a >>= 1;
    }
    table[i] = value;
  }
  return table;
}

constexpr CrcTable Table = MakeTable();

uint16_t Crc(const uint8_t* bytes, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = static_cast<uint16_t>(Table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

struct Totals {
  uint64_t files = 0;
  uint64_t failed = 0;
  uint16_t crc_xor = 0;
};

void FingerprintFile(const std::string& path, Totals& totals) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  ++totals.files;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ++totals.failed;
    return;
  }
  std::array<uint8_t, CrcSpanBytes> head;
  ssize_t got = 0;
  do {
    got = ::read(fd, head.data(), head.size());
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 0) {
    ++totals.failed;
    return;
  }
  totals.crc_xor ^= Crc(head.data(), static_cast<size_t>(got));
}

// Folders first listed, then walked in name order of the listing; dot
// files (the attribute files beside the DOS files) are not DOS files.
void Walk(const std::string& folder, Totals& totals) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string path = folder + '/' + entry->d_name;
    struct stat info {};
    const bool is_folder = entry->d_type == DT_DIR ||
                           (entry->d_type == DT_UNKNOWN && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    if (is_folder) {
      folders.push_back(std::move(path));
    } else {
      files.push_back(std::move(path));
    }
  }
  ::closedir(dir);
  for (const std::string& path : files) FingerprintFile(path, totals);
  for (const std::string& path : folders) Walk(path, totals);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 64;
  }
  Totals totals;
  Walk(argv[1], totals);
  std::printf("files %llu failed %llu crc-xor %04X\n", static_cast<unsigned long long>(totals.files),
              static_cast<unsigned long long>(totals.failed), totals.crc_xor);
  return totals.failed == 0 ? 0 : 1;
}
