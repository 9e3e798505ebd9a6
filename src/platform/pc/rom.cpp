#include "platform/pc/rom.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "platform/pc/memory.h"
#include "platform/pc/service_addresses.h"

namespace zv::pc {
namespace {

void Put(std::vector<uint8_t>& rom, uint16_t offset, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) rom[offset + i] = static_cast<uint8_t>(bytes[i]);
}

std::vector<uint8_t> MakeBuiltInRom() {
  // A fixed pseudo-random fill: the ROM sum and any dump of it are the same
  // on every run, and no two regions look alike.
  std::vector<uint8_t> rom(RomSize);
  uint32_t state = 0x2F6B1D47;
  for (auto& byte : rom) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 24);
  }
  Put(rom, 0xE000, "Zelvanic virtual PC BIOS");
  // Each built-in service begins with an IRET, as a real handler ends with one.
  for (FarAddress service : {VideoService, EquipmentService, MemorySizeService, SystemService, KeyboardService,
                             TimeService, TimerTick, KeyboardIrq, Bootstrap, DummyIret}) {
    rom[service.offset] = 0xCF;
  }
  // The power-on jump, the release date and the model byte of an AT.
  Put(rom, 0xFFF0, "\xEA\x5B\xE0\x00\xF0" "01/15/99");
  rom[0xFFFE] = 0xFC;
  return rom;
}

}  // namespace

// Made once a process: every machine's built-in ROM is the same, and
// power-on is made often (the scan starts one a job, the tests many).
std::vector<uint8_t> BuiltInRom() {
  static const std::vector<uint8_t> rom = MakeBuiltInRom();
  return rom;
}

std::vector<uint8_t> SystemRom(const std::optional<std::filesystem::path>& file) {
  if (!file || file->empty()) return BuiltInRom();
  std::ifstream in(*file, std::ios::binary);
  if (!in) throw std::runtime_error("[bios] rom: cannot read " + file->string());
  std::vector<uint8_t> rom((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (rom.size() != RomSize) {
    throw std::runtime_error("[bios] rom: " + file->string() + " holds " + std::to_string(rom.size()) +
                             " bytes, not 65536");
  }
  return rom;
}

}  // namespace zv::pc
