// The floors the file check is measured against: what a plain program
// costs that walks the same folders and, for every regular file, stats it,
// opens it, reads and closes it, with no fingerprint at all.
//
//   file_check_baseline --read part FOLDER    one read of min(size + 1, 32768) bytes,
//                                             the request the check itself makes
//   file_check_baseline --read span FOLDER    one read of 2,049 bytes, the bytes that count
//
// Prints the number of files and a sum over the bytes read, so that a
// compiler cannot drop the work and two runs can be compared.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t SpanBytes = 2049;
constexpr size_t LargestRead = 32768;

enum class Read { Part, Span };

struct Totals {
  uint64_t files = 0;
  uint64_t failed = 0;
  uint64_t sum = 0;
};

void ReadFile(const std::string& path, Read how, std::vector<uint8_t>& buffer, Totals& totals) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  ++totals.files;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ++totals.failed;
    return;
  }
  const size_t wanted =
      how == Read::Span ? SpanBytes : static_cast<size_t>(std::min<off_t>(info.st_size + 1, LargestRead));
  ssize_t got = 0;
  do {
    got = ::read(fd, buffer.data(), wanted);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 0) {
    ++totals.failed;
    return;
  }
  // One byte of each page read: enough to keep the read, far less than a CRC.
  for (ssize_t i = 0; i < got; i += 4096) totals.sum += buffer[static_cast<size_t>(i)];
}

// Folders first listed, then walked in name order of the listing; dot
// files (the attribute files beside the DOS files) are not DOS files.
void Walk(const std::string& folder, Read how, std::vector<uint8_t>& buffer, Totals& totals) {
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
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const std::string& path : files) ReadFile(path, how, buffer, totals);
  for (const std::string& path : folders) Walk(path, how, buffer, totals);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "--read") != 0 ||
      (std::strcmp(argv[2], "part") != 0 && std::strcmp(argv[2], "span") != 0)) {
    std::fprintf(stderr, "usage: %s --read part|span FOLDER\n", argv[0]);
    return 64;
  }
  const Read how = std::strcmp(argv[2], "part") == 0 ? Read::Part : Read::Span;
  std::vector<uint8_t> buffer(LargestRead);
  Totals totals;
  Walk(argv[3], how, buffer, totals);
  std::printf("files %llu failed %llu sum %llu\n", static_cast<unsigned long long>(totals.files),
              static_cast<unsigned long long>(totals.failed), static_cast<unsigned long long>(totals.sum));
  return totals.failed == 0 ? 0 : 1;
}
