// The file table C:\ZV\VI98F.TBL: any bytes under a whole automatic pass
// that checks every file it names (hostile paths included), browses the
// changed files it reports and declines to renew the table.
#include <cstdint>
#include <span>

#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::RunWithRecord(zv::fuzz::RecordsMachine().OnC("ZV/VI98F.TBL"), std::span(data, size), {},
                          "Down End PgUp Home Esc Right Enter Esc Esc");
  return 0;
}
