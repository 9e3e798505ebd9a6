// The scan's look at an image of any bytes: the container test, the kind
// detection, the partition walk and the findings drawn from them, then both
// ways of writing the report. Nothing may crash, and what is written must
// be JSON whatever the bytes.
//
// Input: the image's bytes. A size field in the first four bytes (when the
// input is long enough) stretches the image with zeros, so that short
// inputs also reach the diskette sizes and the sectors beyond them.
#include <cstdint>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/machine/container_format.h"
#include "scan/image_kind.h"
#include "scan/report_text.h"
#include "scan/scan_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zv::scan;
  std::vector<uint8_t> image(data, data + size);
  if (size >= 4) {
    uint32_t stretch = 0;
    std::memcpy(&stretch, data, 4);
    stretch %= 3 * 1024 * 1024;
    if (stretch > image.size()) image.resize(stretch);
  }
  const std::span<const uint8_t> bytes(image);
  const auto head = bytes.first(std::min<std::size_t>(bytes.size(), 512));
  const auto tail = bytes.last(std::min<std::size_t>(bytes.size(), 512));
  (void)zv::machine::DetectContainer({head, tail});
  (void)zv::machine::ReadVhdFooter(tail);

  if (bytes.size() >= SectorSize) {
    const std::span<const uint8_t, SectorSize> first(bytes.data(), SectorSize);
    for (const PrimaryPartition& partition : WalkPartitions(first)) {
      if (partition.type == 0 || partition.sector_count == 0) __builtin_trap();
    }
    (void)SectorsPerTrack(WalkPartitions(first));
  }

  ImageReport report;
  report.path = "fuzz.img";
  report.container = zv::machine::ContainerFormat::Raw;
  const auto disk = MemoryBytes(std::move(image));
  ScanDisk(*disk, report);
  const auto record = nlohmann::json::parse(JsonRecord(report), nullptr, false);
  if (record.is_discarded()) __builtin_trap();
  (void)HumanLine(report);
  return 0;
}
