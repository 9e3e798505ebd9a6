// The diskette formats the drive A: cure knows how to write a boot sector
// for, each with the parameter block that DOS's FORMAT gives it. The
// built-in standard boot sector describes a 1.44 MB diskette; written as it
// is onto any other format it would make DOS misread that diskette's FAT and
// root directory, so the cure writes each format its own block.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "files/files_part.h"

namespace zv::files {

// What int 13h function 08h tells about a diskette drive: the highest
// cylinder, sector and head numbers (cylinders and heads count from 0,
// sectors from 1) and the drive type from the CMOS.
struct DisketteGeometry {
  uint8_t DriveType = 0;
  uint16_t MaxCylinder = 0;
  uint8_t MaxSector = 0;
  uint8_t MaxHead = 0;

  friend constexpr bool operator==(const DisketteGeometry&, const DisketteGeometry&) = default;
};

// One standard format: its geometry and the fields of the boot sector's
// parameter block that differ from format to format. The fields common to
// all of them (512 bytes per sector, one reserved sector, two FATs, no
// hidden sectors) are the standard sector's own.
struct DisketteFormat {
  std::string_view Name;
  uint16_t Cylinders = 0;
  uint8_t Heads = 0;
  uint8_t SectorsPerTrack = 0;
  uint8_t SectorsPerCluster = 0;
  uint16_t RootEntries = 0;
  uint16_t TotalSectors = 0;
  uint8_t MediaDescriptor = 0;
  uint16_t SectorsPerFat = 0;
};

// 360 KB, 720 KB, 1.2 MB, 1.44 MB and 2.88 MB, smallest first.
std::span<const DisketteFormat> StandardDisketteFormats();

// The 1.44 MB format: the one the built-in standard sector describes.
const DisketteFormat& StandardBootFormat();

// The standard format whose cylinders, heads and sectors per track the
// drive reports; null when there is none. The drive type does not decide: it names the
// drive, and a 1.44 MB drive holds 720 KB diskettes as well.
const DisketteFormat* FindDisketteFormat(const DisketteGeometry& geometry);

// The built-in standard boot sector with the parameter block of `format`:
// the same boot program, which takes the diskette's layout from the block.
SectorBuffer StandardBootSectorFor(const DisketteFormat& format);

}  // namespace zv::files
