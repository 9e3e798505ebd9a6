#include "recognition/virus_base.h"

namespace zv::recognition {

bool FindBootVirus(SectorBytes sector, std::string& name) { return FindInBase(sector, VirusBase, name); }

}  // namespace zv::recognition
