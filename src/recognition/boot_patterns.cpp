#include "recognition/boot_patterns.h"

#include "recognition/bytes_equal.h"

namespace zv::recognition {

// The sector comes by value: the classification works on its own copy.
Classification ClassifyBootRecord(SectorBytes sector) {
  Classification result;
  for (const BootRecordPattern& pattern : StandardBootPatterns) {
    if (BytesEqual(sector.data(), pattern.Bytes.data(), BootPatternLength)) {
      result.Text.assign(pattern.Text);
      result.Kind = MbrKind::Known;
    }
  }
  if (result.Kind != MbrKind::Known) {
    result.Text.assign(BootNotStandardText);
    result.Kind = MbrKind::NotRecognised;
  }
  return result;
}

}  // namespace zv::recognition
