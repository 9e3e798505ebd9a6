// File integrity's part of a run: the CRC-16 table and the attribute word
// of the file being fingerprinted, and the names recognition's last finds
// left (the drive A: check and the review both classify).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "run/run_part.h"

namespace zv::files {

struct FilesPart : run::RunPart {
  using RunPart::RunPart;

  // CRC-16 fingerprints of the protected files: the table BuildCrcTable
  // fills at start-up, and the attribute word of the file being
  // fingerprinted, held from FileCrc's start until the word is put back.
  std::array<uint16_t, 256> CrcTable{};
  uint16_t SavedAttribute = 0;

  // The last file check compared every file of the file table, or made the
  // table anew. Without a table (and none made), or when the user broke
  // the check off, the files were not checked, which is not "no change".
  bool FilesChecked = false;

  // Recognition's findings: the names of the last boot virus and the last
  // boot loader that a classification found (code page 866). A look that
  // finds nothing leaves them as they were.
  std::string VirusName;
  std::string LoaderName;
};

}  // namespace zv::files
