// The check of the protected files against the file table, run by the
// "Check files" step of a control pass. Without a usable table it offers to
// build one; otherwise it fingerprints every file of the table again, in
// table order, and writes the list of changed files for the results review.
// Esc interrupts it, after a question.
//
// Its window lies below the control pass's windows and goes again before
// the check returns; screen, cursor and text window are then as they were.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit/rect.h"
#include "files/files_part.h"

namespace zv::files {

// The check window, frame included; its one text row is the progress line.
inline constexpr toolkit::Rect CheckWindowRect{2, 20, 79, 22};
inline constexpr uint8_t CheckWindowColour = 0x1B;
inline constexpr uint8_t CheckHeaderColour = 0x1F;

// The progress line, at the start of the window's text row; a longer text
// is cut at the window's edge.
inline constexpr int ProgressRow = 21;
inline constexpr int ProgressColumn = 3;
inline constexpr int ProgressWidth = 76;
// The CRC field, on the window's bottom frame line.
inline constexpr int CrcFieldRow = 22;
inline constexpr int CrcFieldColumn = 63;
inline constexpr uint8_t CrcFieldColour = 0x1E;

// The key hint under the interrupt question.
inline constexpr int InterruptHintRow = 24;
inline constexpr uint8_t InterruptHintColour = 0x1F;

// Esc, then Cancel: the run ends with this exit code.
inline constexpr uint16_t CheckCancelledExit = 20;

void CheckFiles(FilesPart& program);

// " [CRC16: 1A2B] ".
std::string CrcFieldText(uint16_t crc);

}  // namespace zv::files
