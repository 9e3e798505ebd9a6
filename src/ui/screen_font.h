// The program's own 8 x 16 screen font, and the adapter's font kept aside
// while it is in use, so that DOS gets its screen back unchanged at the end.
#pragma once

#include <string_view>

#include "ui/screen_part.h"

namespace zv::ui {

// Copies the font the adapter shows now out of plane 2 into
// ScreenPart::SavedFont.
void SaveScreenFont(ScreenPart& program);

// Loads the first 4096 bytes of the font file into the adapter (a shorter
// file leaves the glyphs past its end blank). False, with nothing changed,
// when the file cannot be opened; other file errors are run-time errors.
bool LoadFontFile(ScreenPart& program, std::string_view name);

// Puts the saved font back and forgets it; nothing when none was saved.
void RestoreScreenFont(ScreenPart& program);

}  // namespace zv::ui
