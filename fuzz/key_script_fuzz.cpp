// The key script of a headless run: any bytes. The parser gives events or
// a KeyScriptError with its line and column; nothing else may leave it. A
// script that parses then drives the program's menu on a machine that has
// all its records, until the keys run out or the program ends.
#include <cstdint>
#include <string_view>

#include "fuzz_machine.h"
#include "platform/frontend/key_script.h"

namespace {

// A longer script only takes longer; the menu has been everywhere by then.
constexpr size_t MostEventsRun = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  size_t events = 0;
  try {
    events = zv::frontend::ParseKeyScript(script).size();
  } catch (const zv::frontend::KeyScriptError& error) {
    if (error.line() == 0 || error.column() == 0) __builtin_trap();
    return 0;
  }
  if (events == 0 || events > MostEventsRun) return 0;
  zv::fuzz::FuzzMachine& machine = zv::fuzz::RecordsMachine();
  machine.Reset();
  machine.Run("", script);
  machine.CheckNothingOutside();
  return 0;
}
