/*
 * Matches a sector against VirusBase: one call goes through FindInBase, the other tests the single
 * ResidentProtectorRecord entry and leaves name untouched without a match.
 */
#include "recognition/virus_base.h"

namespace zv::recognition {

bool FindBootVirus(SectorBytes sector, std::string& name) { return FindInBase(sector, VirusBase, name); }

bool FindResidentProtector(SectorBytes sector, std::string& name) {
  const SignatureRecord& protector = VirusBase[ResidentProtectorRecord];
  if (!MatchSignature(sector, protector)) return false;
  name.assign(protector.Name);
  return true;
}

}  // namespace zv::recognition
