/*
 * Judges a sector by searching the virus base and then the loader base, a later hit replacing the
 * earlier text and kind.
 */
#include "recognition/classify_mbr.h"

#include "recognition/loader_base.h"
#include "recognition/virus_base.h"

namespace zv::recognition {

Classification ClassifyMbr(SectorBytes sector, std::string& virus_name, std::string& loader_name) {
  Classification result;
  if (FindBootVirus(sector, virus_name)) {
    result.Text.assign(InfectedPrefix);
    result.Text += virus_name;
    result.Kind = MbrKind::Infected;
  }
  if (FindBootLoader(sector, loader_name)) {
    result.Text.assign(" ");
    result.Text += loader_name;
    result.Kind = MbrKind::Known;
  }
  // The kind still has its default only when neither search matched.
  if (result.Kind == MbrKind::NotRecognised) result.Text.assign(MbrNotStandardText);
  return result;
}

}  // namespace zv::recognition
