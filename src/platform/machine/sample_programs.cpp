// Small DOS programs of our own for the sample drive: each prints one line
// through int 21h AH=09h and ends with AX=4C00h. They give the file check
// real executables to fingerprint; nothing on the host runs them.
#include <string>
#include <vector>

#include "platform/machine/new_machine_parts.h"
#include "platform/machine/sector_bytes.h"

namespace zv::machine {
namespace {

constexpr uint16_t ComOrigin = 0x0100;
constexpr std::size_t ComCodeSize = 12;
constexpr std::size_t ExeCodeSize = 14;

// MZ header fields.
constexpr std::size_t MzSignature = 0x00;
constexpr std::size_t MzLastPageBytes = 0x02;
constexpr std::size_t MzPages = 0x04;
constexpr std::size_t MzRelocations = 0x06;
constexpr std::size_t MzHeaderParagraphs = 0x08;
constexpr std::size_t MzMinAlloc = 0x0A;
constexpr std::size_t MzMaxAlloc = 0x0C;
constexpr std::size_t MzStackSegment = 0x0E;
constexpr std::size_t MzStackPointer = 0x10;
constexpr std::size_t MzChecksum = 0x12;
constexpr std::size_t MzEntryOffset = 0x14;
constexpr std::size_t MzEntrySegment = 0x16;
constexpr std::size_t MzRelocationTable = 0x18;
constexpr std::size_t MzOverlay = 0x1A;
constexpr std::size_t MzHeaderSize = 0x20;  // two paragraphs, no relocations
constexpr uint16_t StackBytes = 0x100;

std::vector<uint8_t> PrintAndExit(uint16_t message_address, bool set_ds_from_cs) {
  std::vector<uint8_t> code;
  if (set_ds_from_cs) code.insert(code.end(), {0x0E, 0x1F});  // push cs; pop ds
  code.insert(code.end(), {0xBA, LowByte(message_address), HighByte(message_address),  // mov dx,msg
                           0xB4, 0x09,                   // mov ah,9
                           0xCD, 0x21,                   // int 21h
                           0xB8, 0x00, 0x4C,             // mov ax,4C00h
                           0xCD, 0x21});                 // int 21h
  return code;
}

std::string WithMessage(const std::vector<uint8_t>& code, std::string_view message) {
  std::string image(code.begin(), code.end());
  image.append(message);
  image.append("\r\n$");
  return image;
}

}  // namespace

std::string SampleCom(std::string_view message) {
  return WithMessage(PrintAndExit(ComOrigin + ComCodeSize, false), message);
}

std::string SampleExe(std::string_view message) {
  const std::string body = WithMessage(PrintAndExit(ExeCodeSize, true), message);
  const std::size_t file_size = MzHeaderSize + body.size();
  const uint16_t body_paragraphs = static_cast<uint16_t>((body.size() + 15) / 16);

  std::vector<uint8_t> header(MzHeaderSize, 0);
  PutText(header, MzSignature, "MZ");
  PutWord(header, MzLastPageBytes, static_cast<uint16_t>(file_size % 512));
  PutWord(header, MzPages, static_cast<uint16_t>((file_size + 511) / 512));
  PutWord(header, MzRelocations, 0);
  PutWord(header, MzHeaderParagraphs, MzHeaderSize / 16);
  PutWord(header, MzMinAlloc, StackBytes / 16);
  PutWord(header, MzMaxAlloc, 0xFFFF);
  PutWord(header, MzStackSegment, body_paragraphs);  // the stack follows the code
  PutWord(header, MzStackPointer, StackBytes);
  PutWord(header, MzChecksum, 0);
  PutWord(header, MzEntryOffset, 0);
  PutWord(header, MzEntrySegment, 0);
  PutWord(header, MzRelocationTable, 0x1C);
  PutWord(header, MzOverlay, 0);
  return std::string(header.begin(), header.end()) + body;
}

}  // namespace zv::machine
