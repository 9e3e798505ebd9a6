// The system table C:\ZV\VI98.TBL: any bytes under a whole automatic pass
// that loads it, compares the boot areas with it and answers the review's
// questions (Yes first, then No) until the keys run out.
#include <cstdint>
#include <span>

#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::RunWithRecord(zv::fuzz::RecordsMachine().OnC("ZV/VI98.TBL"), std::span(data, size), {},
                          "Enter Esc Right Enter Esc Right Enter Esc");
  return 0;
}
