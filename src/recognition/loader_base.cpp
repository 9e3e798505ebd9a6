/*
 * Looks a sector up in LoaderBase through the shared base search.
 */
#include "recognition/loader_base.h"

namespace zv::recognition {

bool FindBootLoader(SectorBytes sector, std::string& name) { return FindInBase(sector, LoaderBase, name); }

}  // namespace zv::recognition
