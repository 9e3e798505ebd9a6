// One input of the scan, whatever it is: an image file (raw or in a
// container), or a .zip or .7z archive of them. Gives one report per image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "scan/image_bytes.h"
#include "scan/image_report.h"
#include "scan/scan_inputs.h"

namespace zv::scan {

// The boot stage, when one can run: boots the disk on a virtual PC whose
// writes stay in memory and tells what it saw; nothing when the image does
// not boot. One job's: it is not called from two threads at once.
using BootStage = std::function<std::optional<BootFinding>(const ImageBytes& disk, const ImageReport& report)>;

// Opens the disk inside a container file other than raw; nothing and
// `error` set when it cannot. `file` is the container's own bytes and
// `path` a name the host can open it by, empty for an archive's member.
using ContainerOpener = std::function<std::unique_ptr<ImageBytes>(
    machine::ContainerFormat format, const ImageBytes& file, const std::string& path, std::string& error)>;

// What unpacking one input may produce, the archives inside it included:
// well above a collection of diskettes (10,000 unpack to 14 GiB), well
// below what a bomb would fill.
inline constexpr uint64_t UnpackedBytesAnInput = uint64_t{64} << 30;

struct ScanSettings {
  BootStage boot;           // empty: no boot stage
  ContainerOpener containers;  // empty: only raw images can be read
  uint64_t unpacked_bytes = UnpackedBytesAnInput;
};

std::vector<ImageReport> ScanInputReports(const ScanInput& input, const ScanSettings& settings);

// An image's bytes, already open, under the name a report gives it.
ImageReport ScanImageBytes(const ImageBytes& file, const std::string& host_path, ImageReport report,
                           const ScanSettings& settings);

}  // namespace zv::scan
