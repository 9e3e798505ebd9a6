/*
 * Writes a finished report as a JSON object on one line or as a line for people. Both forms draw
 * on the same conversions to UTF-8, and which one applies depends on where a text came from: names
 * and texts of the bases are in code page 866, while paths, member names and the report's error
 * may carry a host file name and are decoded as UTF-8 with replacements. Nothing here changes the
 * report or keeps state between calls, but the verdict and its reasons must be filled in
 * beforehand.
 */
#include "scan/report_text.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/charset/cp866.h"
#include "platform/charset/utf8.h"

namespace zv::scan {
namespace {

using Json = nlohmann::ordered_json;
using recognition::MbrKind;

std::string_view KindOfSector(MbrKind kind) {
  switch (kind) {
    case MbrKind::NotRecognised: return "not-recognised";
    case MbrKind::Infected: return "infected";
    case MbrKind::Known: return "known";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new kind is not handled.
  return "not-recognised";
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    // Through unsigned first: a plain char may be signed, and a byte such as E9h would then index
    // the digits with a negative number. Here it gives "e9".
    const auto byte = static_cast<uint8_t>(c);
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

// An absent text becomes JSON null rather than an empty string. The text must be in code page 866,
// so host names do not go through here.
Json NullOr(const std::string& text) { return text.empty() ? Json(nullptr) : Json(Cp866ToUtf8(text)); }

Json SectorJson(const SectorFinding& finding) {
  Json sector;
  sector["lba"] = finding.lba;
  sector["sha256"] = finding.sha256;
  sector["class"] = KindOfSector(finding.kind);
  sector["text"] = Cp866ToUtf8(finding.text);
  sector["virus"] = NullOr(finding.virus);
  sector["loader"] = NullOr(finding.loader);
  return sector;
}

Json OptionalSector(const std::optional<SectorFinding>& finding) {
  return finding ? SectorJson(*finding) : Json(nullptr);
}

// A name as UTF-8, with its bytes in hexadecimal beside it when it is not
// UTF-8, so that every record names its file exactly.
void PutName(Json& record, const char* key, const std::string& name) {
  bool valid = true;
  record[key] = HostNameToUtf8(name, valid);
  // The extra key, such as "path_hex", appears only when something was replaced, and it holds the
  // original bytes rather than the converted ones.
  if (!valid) record[std::string(key) + "_hex"] = HexBytes(name);
}

}  // namespace

std::string MemberText(const std::vector<std::string>& members) {
  std::string text;
  for (const std::string& name : members) {
    if (!text.empty()) text += "!/";
    text += name;
  }
  return text;
}

std::string Cp866ToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // The lower half of code page 866 is ASCII and already valid UTF-8; only bytes from 80h up go
    // through the glyph table.
    if (byte < 0x80) {
      out += c;
    } else {
      charset::AppendUtf8(out, charset::Cp866Glyphs[byte]);
    }
  }
  return out;
}

std::string HostNameToUtf8(std::string_view name, bool& valid) {
  std::string out;
  valid = true;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::size_t start = pos;
    if (const auto c = charset::NextUtf8(name, pos)) {
      out.append(name.substr(start, pos - start));
    } else {
      valid = false;
      charset::AppendUtf8(out, U'\uFFFD');
      // Moving on by a single byte, wherever the decoder stopped, lets the next valid character be
      // found again: the bytes 61h FFh 62h give "a", one U+FFFD and "b".
      pos = start + 1;
    }
  }
  return out;
}

// Keys come out in the order they are assigned here, since the JSON type is the ordered one.
// Missing values are written as null, or as an empty array for partitions, so that a reader finds
// the same top-level keys whatever the image held; only the "_hex" ones come and go.
std::string JsonRecord(const ImageReport& report) {
  Json record;
  record["schema"] = ScanSchemaVersion;
  PutName(record, "path", report.path);
  if (!report.members.empty()) {
    PutName(record, "member", MemberText(report.members));
    Json members = Json::array();
    bool valid = true;
    // The flag is not looked at here: when a name is not UTF-8, the exact bytes are in
    // "member_hex", for the joined names as a whole.
    for (const std::string& name : report.members) members.push_back(HostNameToUtf8(name, valid));
    record["members"] = std::move(members);
  } else {
    record["member"] = nullptr;
    record["members"] = nullptr;
  }
  record["container"] = report.container ? Json(machine::ContainerName(*report.container)) : Json(nullptr);
  record["size"] = report.size;
  record["kind"] = report.kind ? Json(KindName(*report.kind)) : Json(nullptr);
  record["mbr"] = OptionalSector(report.mbr);
  record["boot_sector"] = OptionalSector(report.boot_sector);
  // An empty kind compares unequal, so an image without one takes the other branch.
  if (report.kind == ImageKind::HardDisk) {
    record["sectors_per_track"] = report.sectors_per_track;
    Json partitions = Json::array();
    for (const PartitionFinding& partition : report.partitions) {
      Json entry;
      entry["number"] = partition.entry.number;
      entry["active"] = partition.entry.Active();
      entry["type"] = partition.entry.type;
      entry["first_lba"] = partition.entry.first_lba;
      entry["sectors"] = partition.entry.sector_count;
      entry["boot_record"] = OptionalSector(partition.boot_record);
      entry["error"] = partition.error.empty() ? Json(nullptr) : Json(partition.error);
      partitions.push_back(std::move(entry));
    }
    record["partitions"] = std::move(partitions);
  } else {
    record["sectors_per_track"] = nullptr;
    record["partitions"] = Json::array();
  }
  record["boot_record"] = OptionalSector(report.boot_record);
  if (report.boot) {
    Json boot;
    boot["ended"] = report.boot->ended;
    boot["int13_vector_changed"] = report.boot->int13_vector_changed;
    boot["memory_taken_kb"] = report.boot->memory_taken_kb;
    boot["mbr_hidden"] = report.boot->mbr_hidden;
    boot["boot_record_hidden"] = report.boot->boot_record_hidden;
    record["boot"] = std::move(boot);
  } else {
    record["boot"] = nullptr;
  }
  record["verdict"] = VerdictName(report.verdict);
  record["virus"] = NullOr(report.virus);
  Json reasons = Json::array();
  for (const std::string& reason : report.reasons) {
    bool valid = true;
    // The error can be repeated among the reasons, and it is host text; decoding it as code page
    // 866 would garble any name in it that is not ASCII. The other reasons may quote a
    // classification and are in that code page.
    reasons.push_back(reason == report.error ? HostNameToUtf8(reason, valid) : Cp866ToUtf8(reason));
  }
  record["reasons"] = std::move(reasons);
  bool valid = true;
  record["error"] = report.error.empty() ? Json(nullptr) : Json(HostNameToUtf8(report.error, valid));
  // An indent of -1 keeps the record on one line, as line breaks inside strings are escaped. The
  // replace handler puts U+FFFD for invalid UTF-8 in a text stored unconverted, where the default
  // would throw and lose the record.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string HumanLine(const ImageReport& report) {
  // Needed by the conversions, but never read: this line shows replacements without the exact
  // bytes.
  bool valid = true;
  std::string line = HostNameToUtf8(report.path, valid);
  if (!report.members.empty()) line += "[" + HostNameToUtf8(MemberText(report.members), valid) + "]";
  line += ": ";
  line += report.kind ? KindText(*report.kind) : std::string_view("-");
  line += ": ";
  line += VerdictText(report.verdict);
  if (!report.virus.empty()) line += " " + Cp866ToUtf8(report.virus);
  // The names the bases gave, then the reasons that are not one of them.
  std::vector<std::string> notes;
  for (const auto* finding : {&report.mbr, &report.boot_record, &report.boot_sector}) {
    // Only recognised sectors add their text. It is trimmed while still in code page 866, before
    // the conversion.
    if (*finding && (*finding)->kind == MbrKind::Known) notes.push_back(Cp866ToUtf8(TrimmedText((*finding)->text)));
  }
  for (const std::string& reason : report.reasons) {
    notes.push_back(reason == report.error ? HostNameToUtf8(reason, valid) : Cp866ToUtf8(reason));
  }
  // Without notes the brackets are left out, as in "a.img: diskette: clean"; two notes are shown
  // as "(first; second)".
  if (!notes.empty()) {
    line += " (";
    for (std::size_t i = 0; i < notes.size(); ++i) {
      if (i != 0) line += "; ";
      line += notes[i];
    }
    line += ")";
  }
  return line;
}

}  // namespace zv::scan
