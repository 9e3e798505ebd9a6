/*
 * Matches the geometry a drive reports to a table of formats, and builds the boot sector for a
 * format by patching its fields into a copy of the built-in one. A caller must stop on a null
 * match, because the builder takes a reference to a format.
 */
#include "files/diskette_formats.h"

#include <array>

#include "files/standard_floppy_boot.h"

namespace zv::files {
namespace {

// The values DOS's FORMAT writes for each capacity.
constexpr std::array<DisketteFormat, 5> Formats{{
    {"360 KB", 40, 2, 9, 2, 112, 720, 0xFD, 2},
    {"720 KB", 80, 2, 9, 2, 112, 1440, 0xF9, 3},
    {"1.2 MB", 80, 2, 15, 1, 224, 2400, 0xF9, 7},
    {"1.44 MB", 80, 2, 18, 1, 224, 2880, 0xF0, 9},
    {"2.88 MB", 80, 2, 36, 2, 240, 5760, 0xF0, 9},
}};
// Counts rows of Formats from 0, so it must change if a row is inserted before the 1.44 MB one.
constexpr size_t StandardBootFormatIndex = 3;

void PutByte(SectorBuffer& sector, size_t offset, uint8_t value) { sector[offset] = value; }

// Low byte first, as the boot sector's words are stored: 2880 is 0B40h and goes in as 40 0B.
void PutWord(SectorBuffer& sector, size_t offset, uint16_t value) {
  sector[offset] = static_cast<uint8_t>(value & 0xFF);
  sector[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::span<const DisketteFormat> StandardDisketteFormats() { return Formats; }

const DisketteFormat& StandardBootFormat() { return Formats[StandardBootFormatIndex]; }

const DisketteFormat* FindDisketteFormat(const DisketteGeometry& geometry) {
  for (const DisketteFormat& format : Formats) {
    // Only cylinders and heads need the added 1, as their highest numbers count from 0: 79, 1 and
    // 18 match 80, 2 and 18, the 1.44 MB row.
    if (geometry.MaxCylinder + 1u == format.Cylinders && geometry.MaxHead + 1u == format.Heads &&
        geometry.MaxSector == format.SectorsPerTrack) {
      return &format;
    }
  }
  return nullptr;
}

SectorBuffer StandardBootSectorFor(const DisketteFormat& format) {
  using namespace files::floppy_boot;
  SectorBuffer sector = files::StandardFloppyBoot();
  PutByte(sector, SectorsPerCluster, format.SectorsPerCluster);
  PutWord(sector, RootEntries, format.RootEntries);
  PutWord(sector, TotalSectors, format.TotalSectors);
  PutByte(sector, MediaDescriptor, format.MediaDescriptor);
  PutWord(sector, SectorsPerFat, format.SectorsPerFat);
  PutWord(sector, SectorsPerTrack, format.SectorsPerTrack);
  PutWord(sector, Heads, format.Heads);
  return sector;
}

}  // namespace zv::files
