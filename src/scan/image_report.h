// Everything the scan finds out about one image, and the verdict drawn from
// it. The JSON record and the line for people are both written from this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/container_format.h"
#include "recognition/classification.h"
#include "scan/image_kind.h"

namespace zv::scan {

// One sector and what the program's own classification says of it.
struct SectorFinding {
  uint64_t lba = 0;
  std::string sha256;  // lower-case hexadecimal
  recognition::MbrKind kind = recognition::MbrKind::NotRecognised;
  std::string text;    // the classification's text, code page 866, with its leading blank
  std::string virus;   // the virus base's match, empty for none
  std::string loader;  // the loader base's match (master boot records only)
};

struct PartitionFinding {
  PrimaryPartition entry;
  std::optional<SectorFinding> boot_record;  // at the partition's first sector
  std::string error;                         // why it could not be read
};

// What booting the image on a virtual PC showed.
struct BootFinding {
  std::string ended;             // where and why the boot stage ended, for people
  bool int13_vector_changed = false;
  uint16_t memory_taken_kb = 0;  // from 0040:0013
  bool mbr_hidden = false;       // int 13h returned another MBR than the disk holds
  bool boot_record_hidden = false;
};

// NotAnImage is a file that holds no disk at all (a text, a picture in the
// collection): nothing to find there, and nothing that failed to be read.
enum class Verdict { Clean, KnownVirus, Stealth, Resident, NotStandard, Unreadable, NotAnImage };

// "clean", "known-virus", ... (records) and "clean", "known virus", ... (people).
std::string_view VerdictName(Verdict verdict);
std::string_view VerdictText(Verdict verdict);

struct ImageReport {
  std::string path;
  // Inside an archive: the member's name there, after the names of the
  // archives it lies in when the archive was itself a member.
  std::vector<std::string> members;
  std::optional<machine::ContainerFormat> container;
  uint64_t size = 0;                  // of the disk, as the guest would see it
  std::optional<ImageKind> kind;
  uint16_t sectors_per_track = 0;     // hard disks: the geometry the walk assumed
  // Hard disks (and lone sectors with a partition table): the MBR, judged
  // as the program judges the first hard disk's.
  std::optional<SectorFinding> mbr;
  // Diskettes and lone boot sectors: judged as the drive A: check does.
  std::optional<SectorFinding> boot_sector;
  std::vector<PartitionFinding> partitions;
  // The boot record where the program reads it: cylinder 0, head 1, sector 1.
  std::optional<SectorFinding> boot_record;
  std::optional<BootFinding> boot;  // none when the boot stage did not run
  Verdict verdict = Verdict::Unreadable;
  std::string virus;                  // Verdict::KnownVirus: the name
  std::vector<std::string> reasons;   // code page 866 where they quote a classification
  std::string error;                  // Verdict::Unreadable: why
  std::string not_an_image;           // Verdict::NotAnImage: why (kind none)
};

// A classification's text without the blanks around it: the name alone.
std::string TrimmedText(std::string_view text);

// Fills verdict, virus and reasons from the findings.
void DrawVerdict(ImageReport& report);

}  // namespace zv::scan
