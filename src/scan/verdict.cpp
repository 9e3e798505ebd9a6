#include <string>

#include "scan/image_report.h"

namespace zv::scan {
using recognition::MbrKind;

std::string TrimmedText(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string_view VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Clean: return "clean";
    case Verdict::KnownVirus: return "known-virus";
    case Verdict::Stealth: return "stealth";
    case Verdict::Resident: return "resident";
    case Verdict::NotStandard: return "not-standard";
    case Verdict::Unreadable: return "unreadable";
    case Verdict::NotAnImage: return "not-an-image";
  }
  return "unreadable";
}

std::string_view VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Clean: return "clean";
    case Verdict::KnownVirus: return "known virus";
    case Verdict::Stealth: return "stealth";
    case Verdict::Resident: return "resident";
    case Verdict::NotStandard: return "not standard";
    case Verdict::Unreadable: return "unreadable";
    case Verdict::NotAnImage: return "not an image";
  }
  return "unreadable";
}

// The strongest finding decides: a name from the base, then what the boot
// showed, then boot code the bases do not know. Reasons list every finding
// that counts, so a record says why as well as what.
void DrawVerdict(ImageReport& report) {
  report.reasons.clear();
  report.virus.clear();
  if (!report.error.empty()) {
    report.verdict = Verdict::Unreadable;
    report.reasons.push_back(report.error);
    return;
  }
  if (!report.not_an_image.empty()) {
    report.verdict = Verdict::NotAnImage;
    report.reasons.push_back(report.not_an_image);
    return;
  }
  bool not_standard = false;
  if (report.mbr) {
    const SectorFinding& mbr = *report.mbr;
    if (mbr.kind == MbrKind::Infected) {
      report.virus = mbr.virus;
      report.reasons.push_back("MBR:" + mbr.text);
    } else if (mbr.kind == MbrKind::NotRecognised) {
      not_standard = true;
      report.reasons.push_back("MBR:" + mbr.text);
    } else if (!mbr.virus.empty()) {
      // The loader base wins over the virus base, as in the program; the
      // record still says that both matched.
      report.reasons.push_back("MBR: " + TrimmedText(mbr.text) + " (also matches " + mbr.virus + ")");
    }
  }
  if (report.boot_record && report.boot_record->kind != MbrKind::Known) {
    not_standard = true;
    report.reasons.push_back("boot record at cylinder 0, head 1, sector 1:" + report.boot_record->text);
  }
  // A diskette or a lone boot sector raises an alarm only for a virus by
  // name, as the drive A: check does: its boot code is anyone's.
  if (report.boot_sector && report.boot_sector->kind == MbrKind::Infected) {
    report.virus = report.boot_sector->virus;
    report.reasons.push_back("boot sector:" + report.boot_sector->text);
  }
  bool stealth = false;
  bool resident = false;
  if (report.boot) {
    const BootFinding& boot = *report.boot;
    if (boot.mbr_hidden) report.reasons.push_back("int 13h returns another MBR than the disk holds");
    if (boot.boot_record_hidden) report.reasons.push_back("int 13h returns another boot record than the disk holds");
    if (boot.int13_vector_changed) report.reasons.push_back("the int 13h vector was changed");
    if (boot.memory_taken_kb != 0) {
      report.reasons.push_back(std::to_string(boot.memory_taken_kb) + " KB taken from 0040:0013");
    }
    stealth = boot.mbr_hidden || boot.boot_record_hidden;
    resident = boot.int13_vector_changed || boot.memory_taken_kb != 0;
  }
  if (!report.virus.empty()) {
    report.verdict = Verdict::KnownVirus;
  } else if (stealth) {
    report.verdict = Verdict::Stealth;
  } else if (resident) {
    report.verdict = Verdict::Resident;
  } else if (not_standard) {
    report.verdict = Verdict::NotStandard;
  } else {
    report.verdict = Verdict::Clean;
  }
}

}  // namespace zv::scan
