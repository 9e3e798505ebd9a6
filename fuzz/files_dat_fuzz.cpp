// The user's mask list C:\ZV\FILES.DAT: any bytes (long and empty lines,
// hostile DOS paths, control characters). One pass builds the file table
// from it; a second checks the files that table names.
#include <cstdint>
#include <span>

#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::fuzz::FuzzMachine& machine = zv::fuzz::RecordsMachine();
  zv::fuzz::RunWithRecord(machine.OnC("ZV/FILES.DAT"), std::span(data, size), {"ZV/VI98F.TBL"}, "Enter Esc Esc");
  machine.Run("A NF", "Down End Esc Right Enter Esc");
  machine.CheckNothingOutside();
  return 0;
}
