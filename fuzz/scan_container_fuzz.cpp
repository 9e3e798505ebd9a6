// The scan's own reader of container formats over any bytes: the format
// told by content as the scan tells it, the container opened from memory,
// then sectors read at its start, its end, across its units and past its
// end, and the disk judged and written as a record. Nothing may crash,
// the disk may be no larger than any container can describe, and a read
// past the end must fail.
//
// Input: the container file's bytes. What the reader leaves to qemu-nbd
// (descriptor files, encryption) is not opened: no process runs here.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/machine/container_format.h"
#include "scan/container_reader.h"
#include "scan/mapped_disk.h"
#include "scan/report_text.h"
#include "scan/scan_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zv::scan;
  const std::span<const uint8_t> bytes(data, size);
  const std::size_t probe = std::min<std::size_t>(size, 512);
  const auto format = zv::machine::DetectContainer({bytes.first(probe), bytes.last(probe)});
  if (format == zv::machine::ContainerFormat::Raw || format == zv::machine::ContainerFormat::Unsupported) return 0;
  const auto file = MemoryBytes(std::vector<uint8_t>(data, data + size));
  const ContainerOpening opening = ReadContainer(format, *file);
  if (!opening.disk) {
    if (opening.error.empty() && !opening.elsewhere) __builtin_trap();
    return 0;
  }
  const ImageBytes& disk = *opening.disk;
  const uint64_t length = disk.Size();
  if (length > LargestDisk) __builtin_trap();
  std::vector<uint8_t> sector(512);
  std::vector<uint8_t> span(70000);
  for (const uint64_t at : {uint64_t{0}, uint64_t{512}, length / 2, length / 3 + 7, length - std::min<uint64_t>(length, 512)}) {
    if (at <= length) (void)disk.ReadAt(at, std::span(sector).first(std::min<uint64_t>(512, length - at)));
    if (at <= length && length - at >= span.size()) (void)disk.ReadAt(at, span);
  }
  if (disk.ReadAt(length, std::span(sector).first(1))) __builtin_trap();
  ImageReport report;
  report.path = "fuzz";
  report.container = format;
  ScanDisk(disk, report);
  if (nlohmann::json::parse(JsonRecord(report), nullptr, false).is_discarded()) __builtin_trap();
  (void)HumanLine(report);
  return 0;
}
