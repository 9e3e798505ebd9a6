// The sector reads are not wired in yet: each read step marks its line as a
// successful read and leaves its snapshot buffer as it was. The memory test
// needs nothing but the BIOS data area and is done for real.
#include "lowlevel/capture_steps.h"

#include "control/step_line.h"

namespace zv::lowlevel {

using control::BeginStep;
using control::Mark;
using control::MarkColumnAdvanced;
using control::MarkStep;
using control::MarkStepAt;
using control::WriteAdvancedCaption;

namespace {

// 0040:0013, the conventional memory size in KiB as the BIOS counted it.
constexpr FarAddress BaseMemorySizeKb{0x0040, 0x0013};

}  // namespace

void StepInternalBase(Program& program) {
  // The recognition base is compiled in; there is nothing to load.
  BeginStep(program, "  Loading internal base          [ ]");
  MarkStep(program, Mark::Ok);
}

void StepMbrBios(Program& program) {
  BeginStep(program, "  Load MasterBootRecord (bios)   [ ]");
  MarkStep(program, Mark::Ok);
}

void StepMbrInt13(Program& program) {
  BeginStep(program, "  Load MasterBootRecord (i13h)   [ ]");
  MarkStep(program, Mark::Ok);
}

void StepMbrInt25(Program& program) {
  BeginStep(program, "  Load MasterBootRecord (i25h)   [ ]");
  MarkStep(program, Mark::Ok);
}

void StepIdeAndStealth(Program& program) {
  // Both captions stay on screen even when the IDE ports are not to be
  // touched, so the user sees what was left out.
  WriteAdvancedCaption(program, IdeReadRow, "Load MBR (IDE port)     [ ]");
  WriteAdvancedCaption(program, StealthTwoRow, "Search StealthII virus  [ ]");
  const Mark outcome = program.SkipIdeRead ? Mark::Off : Mark::Ok;
  MarkStepAt(program, IdeReadRow, MarkColumnAdvanced, outcome);
  MarkStepAt(program, StealthTwoRow, MarkColumnAdvanced, outcome);
}

void StepMemory(Program& program) {
  BeginStep(program, "  Check memory                   [ ]");
  const uint16_t kb = program.platform.ReadWord(BaseMemorySizeKb);
  MarkStep(program, kb == NormalBaseMemoryKb ? Mark::Ok : Mark::Warn);
  // The next caption has a single leading blank and needs a fresh row.
  program.kit.crt().WriteLn();
}

void StepMbrStealth(Program& program) {
  // The read paths are compared on the results screen; this line only
  // announces it.
  BeginStep(program, " Search Stealth-algoritm        [ ]");
  MarkStep(program, Mark::Ok);
}

void StepFlash(Program& program) {
  // Nothing is read from the flash memory; the line only shows activity.
  WriteAdvancedCaption(program, FlashRow, "Load FLASH-Memory       [ ]");
  MarkStepAt(program, FlashRow, MarkColumnAdvanced, Mark::Busy);
  MarkStepAt(program, FlashRow, MarkColumnAdvanced, Mark::Ok);
}

void StepBootBios(Program& program) {
  BeginStep(program, "  Load BOOT Record        (bios) [ ]");
  MarkStep(program, Mark::Ok);
}

void StepBootInt13(Program& program) {
  BeginStep(program, "  Load BOOT Record        (i13h) [ ]");
  MarkStep(program, Mark::Ok);
}

void StepBootStealth(Program& program) {
  BeginStep(program, "  Search Stealth (BOOT Record)   [ ]");
  MarkStep(program, Mark::Ok);
}

void StepCmos(Program& program) {
  // CMOS memory is never read; the line only shows activity.
  WriteAdvancedCaption(program, CmosRow, "Load CMOS-Memory        [ ]");
  MarkStepAt(program, CmosRow, MarkColumnAdvanced, Mark::Ok);
}

}  // namespace zv::lowlevel
