// The program's PSP and environment block as COMMAND.COM would leave them
// when it starts the program.
#include <string>
#include <string_view>

#include "platform/pc/dos/dos_layout.h"
#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {
namespace {

// Vectors DOS copies into the PSP so that it can restore them at the end.
constexpr uint8_t TerminateVector = 0x22;
constexpr uint16_t PspTerminate = 0x0A;  // then ctrl-break at 0Eh, critical error at 12h

constexpr std::string_view Variables[] = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS", "PROMPT=$P$G"};
constexpr size_t ProgramPathChars = 255;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// COMMAND.COM hands over the tail with the blank that separated it from the
// program name; programs that read 81h count on it.
std::string TailOf(const std::string& words) {
  std::string tail = words;
  if (!tail.empty() && tail.front() != ' ' && tail.front() != '\t') tail.insert(tail.begin(), ' ');
  if (tail.size() > psp::TailMaxChars) tail.resize(psp::TailMaxChars);
  return tail;
}

}  // namespace

void LayOutPsp(KernelState& k) {
  FarAddress psp{k.settings.psp_segment, 0};
  GuestMemory& m = k.memory;
  m.Fill(psp, psp::Bytes, 0);
  m.SetByte(At(psp, psp::Int20), 0xCD);
  m.SetByte(At(psp, psp::Int20 + 1), 0x20);
  m.SetWord(At(psp, psp::MemoryTop), k.memory_top_segment);
  for (uint8_t i = 0; i < 3; ++i) {
    FarAddress vector{0, static_cast<uint16_t>((TerminateVector + i) * 4)};
    m.SetFar(At(psp, static_cast<uint16_t>(PspTerminate + i * 4)), m.Far(vector));
  }
  m.SetWord(At(psp, psp::ParentPsp), k.settings.psp_segment);
  m.SetWord(At(psp, psp::Environment), EnvironmentSegment);
  m.SetFar(At(psp, psp::PreviousPsp), {0xFFFF, 0xFFFF});
  m.SetByte(At(psp, psp::DosCall), 0xCD);
  m.SetByte(At(psp, psp::DosCall + 1), 0x21);
  m.SetByte(At(psp, psp::DosCall + 2), 0xCB);
  for (uint16_t fcb : {psp::Fcb1, psp::Fcb2}) m.Fill(At(psp, fcb + 1), sft::NameBytes, ' ');

  std::string tail = TailOf(k.command_tail);
  m.SetByte(At(psp, psp::TailLength), static_cast<uint8_t>(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) {
    m.SetByte(At(psp, static_cast<uint16_t>(psp::TailText + i)), static_cast<uint8_t>(tail[i]));
  }
  m.SetByte(At(psp, static_cast<uint16_t>(psp::TailText + tail.size())), 0x0D);
}

// The variables, an empty one to end them, the count of strings that follow
// (1) and the program's full path.
void LayOutEnvironment(KernelState& k) {
  FarAddress at{EnvironmentSegment, 0};
  k.memory.Fill(at, EnvironmentBytes, 0);
  for (std::string_view variable : Variables) {
    k.memory.SetAsciiz(at, variable);
    at = At(at, static_cast<uint16_t>(variable.size() + 1));
  }
  k.memory.SetByte(at, 0);
  k.memory.SetWord(At(at, 1), 0x0001);
  std::string program = Upper(k.settings.program);
  if (program.size() > ProgramPathChars) program.resize(ProgramPathChars);
  k.memory.SetAsciiz(At(at, 3), program);
}

}  // namespace zv::pc::dos
