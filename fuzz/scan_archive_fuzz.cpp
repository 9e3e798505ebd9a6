// The scan of an archive of any bytes: libarchive reading it through the
// scan's own byte source, the archives inside it opened in turn, every
// member's image judged, then both ways of writing each report. Nothing may
// crash, every input must end in at least one record, each record must be
// JSON, and the archive must be left as it was.
//
// Input: the archive's bytes, as a file in $TMPDIR (the scan opens its
// inputs by name). Containers are not opened (no qemu-nbd) and nothing is
// booted: this target is about the archives.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scan/archive_members.h"
#include "scan/report_text.h"
#include "scan/scan_target.h"

namespace {

std::string InputPath() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/scan_archive_fuzz." +
         std::to_string(::getpid()) + ".zip";
}

bool WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return ::close(fd) == 0 && done == size;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  uint8_t block[65536];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + got);
  ::close(fd);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zv::scan;
  // Only archives go the way this target is about; anything else is the
  // scan_image target's.
  if (DetectArchive({data, size}) == ArchiveFormat::None) return 0;
  const std::string path = InputPath();
  if (!WriteAll(path, data, size)) __builtin_trap();
  // No boot stage, raw images only, and a budget a run can spend in a
  // moment: an input that unpacks to more is a bomb the scan stops.
  ScanSettings settings;
  settings.unpacked_bytes = 64u << 20;
  const std::vector<ImageReport> reports = ScanInputReports({path, {}}, settings);
  if (reports.empty()) __builtin_trap();
  for (const ImageReport& report : reports) {
    if (nlohmann::json::parse(JsonRecord(report), nullptr, false).is_discarded()) __builtin_trap();
    (void)HumanLine(report);
  }
  if (ReadAll(path) != std::vector<uint8_t>(data, data + size)) __builtin_trap();
  ::unlink(path.c_str());
  return 0;
}
