/*
 * Hands out the script's events in order; once they run out, NextInput returns nothing without
 * waiting.
 */
#include "platform/frontend/headless_console.h"

#include <utility>

namespace zv::frontend {

HeadlessConsole::HeadlessConsole(std::vector<pc::InputEvent> script) : script_(std::move(script)) {}

std::optional<pc::InputEvent> HeadlessConsole::NextInput(int) {
  if (Exhausted()) return std::nullopt;
  return script_[next_++];
}

}  // namespace zv::frontend
