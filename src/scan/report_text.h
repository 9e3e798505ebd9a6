// How a report is written out: one JSON object a line (the schema is in
// README.md, "The scan's records") or one line for people, and the texts
// both share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/image_report.h"

namespace zv::scan {

// Bumped whenever a field changes meaning or goes away; new fields may be
// added within a version. 2: the verdict not-an-image (such files were
// unreadable), archives inside archives opened (member names joined with
// "!/", and members).
inline constexpr int ScanSchemaVersion = 2;

// An archive member's names from the outermost archive in, joined with
// "!/" (as in "games.zip!/disk2.img").
std::string MemberText(const std::vector<std::string>& members);

// Code page 866 (the bases' names and texts) as UTF-8.
std::string Cp866ToUtf8(std::string_view text);

// A host name as UTF-8; bytes that are not UTF-8 become U+FFFD. `valid`
// tells whether anything was replaced.
std::string HostNameToUtf8(std::string_view name, bool& valid);

std::string JsonRecord(const ImageReport& report);

// "PATH[MEMBER]: KIND: VERDICT[ NAME] (reasons)".
std::string HumanLine(const ImageReport& report);

}  // namespace zv::scan
