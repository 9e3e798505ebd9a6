// The alarm: six falling tones on the PC speaker, played before the
// questions about a change and by the start-up checks.
#pragma once

#include "ui/screen_part.h"

namespace zv::ui {

// Takes about 600 ms and leaves the speaker off.
void AlarmSound(ScreenPart& program);

}  // namespace zv::ui
