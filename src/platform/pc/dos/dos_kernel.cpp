#include "platform/pc/dos/dos_kernel.h"

#include <array>

#include "platform/pc/dos/dos_layout.h"
#include "platform/pc/dos/kernel_state.h"

namespace zv::pc {

static_assert(DosKernel::DosDataSegment == dos::SftSegment);
static_assert(dos::SftSegment * 16 + dos::sft::FirstEntry + dos::SftEntryCount * dos::sft::EntryBytes <=
              dos::EnvironmentSegment * 16);
static_assert(dos::EnvironmentSegment * 16 + dos::EnvironmentBytes <= DosKernel::DosDataEndSegment * 16);

namespace {

// What a function is to the work around every call, looked up once a call.
enum CallTrait : uint8_t {
  // One of the calls a program makes to read a file whose attributes it
  // set to archive only for the read: an attribute change held over them
  // is about to be undone (HostDrive::SetAttributes). An open counts only
  // when it is for reading.
  ReadsAFile = 1,
  OpensAFile = 2,
  // Makes, removes or renames entries: what a name leads to may differ
  // after it.
  ChangesNames = 4,
  // May change what a file is: made, removed, renamed, its time set.
  ChangesContent = 8,
};

constexpr std::array<uint8_t, 256> CallTraits = [] {
  std::array<uint8_t, 256> traits{};
  traits[0x3D] = OpensAFile;
  for (uint8_t function : {0x3E, 0x3F, 0x42, 0x43, 0x44}) traits[function] = ReadsAFile;
  for (uint8_t function : {0x39, 0x3A, 0x3C, 0x41, 0x56, 0x5B}) traits[function] |= ChangesNames;
  for (uint8_t function : {0x3C, 0x41, 0x56, 0x57, 0x5B}) traits[function] |= ChangesContent;
  return traits;
}();

bool PartOfAFileRead(const Registers& regs, uint8_t traits) {
  if (traits & OpensAFile) return (regs.al() & dos::AccessMask) == dos::AccessRead;
  return (traits & ReadsAFile) != 0;
}

}  // namespace

struct DosKernel::State : dos::KernelState {
  using KernelState::KernelState;
};

DosKernel::DosKernel(AddressSpace& memory, const Clock& clock, const machine::MachineConfig& config,
                     std::string command_tail)
    : state_(std::make_unique<State>(memory, clock, config, std::move(command_tail))) {}

DosKernel::~DosKernel() = default;

void DosKernel::UseBios(std::function<void(Registers&)> int13) { state_->int13 = std::move(int13); }

void DosKernel::RecordInt13(FarAddress found) {
  if (state_->settings.recorded_int13) return;
  state_->int13_handler = found;
  state_->int13_restore = found;
}

void DosKernel::Flush() {
  for (auto& drive : state_->image_drives) {
    if (drive) drive->Flush();
  }
}

void DosKernel::Boot() {
  dos::KernelState& k = *state_;
  dos::LayOutPsp(k);
  dos::LayOutEnvironment(k);
  k.handles.Boot();
  dos::SetStartDirectory(k);
  dos::SetImageStartDirectory(k);
  k.dta = {k.settings.psp_segment, dos::psp::DefaultDta};
}

namespace {

// The work around every call; true when it was a call on a drive of a
// disk image, which is done then.
bool Prepare(dos::KernelState& k, Registers& regs, uint8_t traits) {
  using namespace dos;
  // Between two calls no listing's entries are in use.
  for (HostDrive* drive : k.mounted) {
    if (drive->TrimListings()) k.NamesChanged();
  }
  if (ImageDriveCall(k, regs)) return true;
  if (!PartOfAFileRead(regs, traits)) {
    for (HostDrive* drive : k.mounted) drive->WriteHeldAttributes();
  }
  if (traits & ChangesContent) ++k.content_generation;
  return false;
}

void Serve(dos::KernelState& k, Registers& regs) {
  using namespace dos;
  switch (regs.ah()) {
    case 0x02: return WriteCharacter(k, regs);
    case 0x09: return WriteString(k, regs);
    case 0x0D:  // disk reset: what the handles hold goes to the host
      k.handles.WriteAllPending();
      return Succeed(regs);
    case 0x0E: return SelectDrive(k, regs);
    case 0x19: return GetDrive(k, regs);
    case 0x1A: return SetDta(k, regs);
    case 0x25: return SetVector(k, regs);
    case 0x2A: return GetDate(k, regs);
    case 0x2B: return SetDate(k, regs);
    case 0x2C: return GetTime(k, regs);
    case 0x2D: return SetTime(k, regs);
    case 0x2F: return GetDta(k, regs);
    case 0x30: return GetVersion(k, regs);
    case 0x35: return GetVector(k, regs);
    case 0x36: return GetFreeSpace(k, regs);
    case 0x39: return MakeDirectory(k, regs);
    case 0x3A: return RemoveDirectory(k, regs);
    case 0x3B: return ChangeDirectory(k, regs);
    case 0x3C: return CreateFile(k, regs);
    case 0x3D: return OpenFileByName(k, regs);
    case 0x3E: return CloseFile(k, regs);
    case 0x3F: return ReadFile(k, regs);
    case 0x40: return WriteFile(k, regs);
    case 0x41: return DeleteFile(k, regs);
    case 0x42: return SeekFile(k, regs);
    case 0x43: return FileAttributes(k, regs);
    case 0x44: return DeviceControl(k, regs);
    case 0x47: return GetCurrentDirectory(k, regs);
    case 0x4E: return FindFirst(k, regs);
    case 0x4F: return FindNext(k, regs);
    case 0x51:
    case 0x62: return GetPsp(k, regs);
    case 0x56: return Rename(k, regs);
    case 0x57: return FileDateTime(k, regs);
    case 0x5B: return CreateNewFile(k, regs);
    case 0x68: return CommitFile(k, regs);
    // Ending the process (4Ch) belongs to the virtual PC, which owns the
    // run; like every function this DOS lacks, it fails here.
    default: return Fail(regs, DosError::InvalidFunction);
  }
}

}  // namespace

void DosKernel::Int21(Registers& regs) {
  dos::KernelState& k = *state_;
  k.handles.Tick();
  const uint8_t traits = CallTraits[regs.ah()];
  if (!Prepare(k, regs, traits)) Serve(k, regs);
  if (traits & ChangesNames) k.NamesChanged();
}

void DosKernel::WriteBuffers() { state_->handles.WriteAllPending(); }

std::vector<LostWrite> DosKernel::CloseFiles() {
  state_->handles.CloseAll();
  return state_->handles.TakeLostWrites();
}

void DosKernel::Int2F(Registers& regs) { dos::Multiplex(*state_, regs); }

std::string_view DosKernel::ConsoleOutput() const { return state_->console_output; }

}  // namespace zv::pc
