// The configuration record C:\ZV\VI98.CFG: any bytes, read at start-up by
// a whole automatic pass. The program's own exit code, whatever it is, and
// the machine's halt are answers; a crash, undefined behaviour, a hang or
// a write outside the machine folder is not.
#include <cstdint>
#include <span>

#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::RunWithRecord(zv::fuzz::RecordsMachine().OnC("ZV/VI98.CFG"), std::span(data, size), {}, "");
  return 0;
}
