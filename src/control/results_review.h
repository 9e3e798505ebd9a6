// The review that follows a control pass: classifies and compares what the
// pass read, shows the results screen, logs the findings and asks its
// questions (a new number of hard disks, a changed master boot record,
// changed files and whether to renew the file table).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit/rect.h"
#include "control/control_part.h"

namespace zv::control {

// The results window, frame included; its text area is columns 4-76,
// rows 4-21.
inline constexpr toolkit::Rect ResultsWindowRect{3, 3, 77, 22};
inline constexpr uint8_t ResultsWindowColour = 0x70;  // black on grey
inline constexpr uint8_t ResultsHeaderColour = 0x74;  // red on grey

// Where the two verdicts go: just after the captions " (ALL) Search of
// changes" and " (FILE) Files analyze".
inline constexpr int ChangesVerdictRow = 14;
inline constexpr int FilesVerdictRow = 16;
inline constexpr int VerdictColumn = 36;
inline constexpr uint8_t VerdictOkColour = 0x7A;       // light green on grey
inline constexpr uint8_t VerdictChangedColour = 0x74;  // red on grey
inline constexpr std::string_view NoChangesText = "Ok! Changes are not detected...   ";
inline constexpr std::string_view ChangesFoundText = "Changes of data are found!       ";
inline constexpr std::string_view FilesNotCheckedText = "Files are not checked!            ";
static_assert(FilesNotCheckedText.size() == NoChangesText.size());
inline constexpr std::string_view MbrNotReadText = "MBR is not read - not compared!  ";
static_assert(MbrNotReadText.size() == NoChangesText.size() - 1);

// A copy that could not be read in this pass, after its caption; and a
// stealth comparison one of whose copies was not read.
inline constexpr std::string_view NotReadText = " it could not be read!";
inline constexpr std::string_view NotComparedText = " not compared - a copy is not read";

// " Table from:     [We 3 Jun 1998]": the system table's creation date.
std::string TableDateLine(const ControlPart& program);

// The whole review. Closes the results window before it returns; in
// automatic mode it does not wait for Esc.
void ShowResults(ControlPart& program);

}  // namespace zv::control
