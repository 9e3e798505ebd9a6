// The changed-file list C:\VI98F.TMP: any bytes left behind in DOS's
// current directory. Without a file table the check of files offers to
// build one; declining it leaves the list as it is for the review, which
// counts, logs and browses its records.
#include <cstdint>
#include <span>

#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::RunWithRecord(zv::fuzz::RecordsMachine().OnC("VI98F.TMP"), std::span(data, size), {"ZV/VI98F.TBL"},
                          "Right Enter Down End PgUp Home PgDn Up Esc Right Enter Esc Esc");
  return 0;
}
