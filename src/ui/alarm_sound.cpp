/*
 * Plays a falling run of tones, blocking the caller while each one sounds.
 */
#include "ui/alarm_sound.h"

#include <array>
#include <cstdint>

namespace zv::ui {
namespace {

constexpr std::array<uint32_t, 6> AlarmTonesHz = {800, 600, 400, 200, 100, 50};
constexpr uint32_t AlarmToneMs = 100;

}  // namespace

void AlarmSound(ScreenPart& program) {
  toolkit::Speaker& speaker = program.kit.speaker();
  for (const uint32_t hz : AlarmTonesHz) {
    speaker.Sound(hz);
    program.kit.Delay(AlarmToneMs);
  }
  // Sound only starts a tone, so the last one must be stopped here.
  speaker.NoSound();
}

}  // namespace zv::ui
