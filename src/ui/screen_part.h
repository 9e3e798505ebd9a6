// The text-mode interface's part of a run: the window toolkit, the message
// box's shared frame and replaceable body, and the adapter's font while the
// program's own is loaded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lowlevel/disk_part.h"
#include "platform/toolkit/toolkit.h"

namespace zv::ui {

// The message box's rectangle and colours. The run keeps one shared frame;
// a question that must stand higher or lower passes its own copy.
struct DialogFrame {
  uint8_t Left = 15;
  uint8_t Top = 5;
  uint8_t Right = 65;
  uint8_t Bottom = 15;
  uint8_t WindowColour = 0x1F;
  uint8_t TextColour = 0x1C;

  // The same frame between other rows.
  constexpr DialogFrame WithRows(uint8_t top, uint8_t bottom) const {
    DialogFrame frame = *this;
    frame.Top = top;
    frame.Bottom = bottom;
    return frame;
  }
};

struct ScreenPart;
using DialogBody = std::function<void(ScreenPart&, const std::string& line1, const std::string& line2,
                                      const DialogFrame& frame)>;

inline constexpr size_t FontBytes = 256 * 16;  // 256 characters of 16 rows

struct ScreenPart : lowlevel::DiskPart {
  ScreenPart(Platform& platform_in, toolkit::Toolkit& kit_in) : DiskPart(platform_in), kit(kit_in) {}

  toolkit::Toolkit& kit;

  // Message dialog.
  DialogFrame DefaultDialogFrame;
  DialogBody DialogBodyProc;

  // Screen font: the adapter's, saved before the program's is loaded.
  std::optional<std::array<uint8_t, FontBytes>> SavedFont;
};

}  // namespace zv::ui
