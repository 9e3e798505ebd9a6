// A search of find first / find next as it lives in the DTA's reserved
// bytes: drive, pattern, attribute mask, the folder's id and the next entry
// to look at. Host-folder and image drives keep it the same way, so a DTA
// means the same on both.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {

struct DtaSearch {
  int drive = 0;
  FcbName pattern{};
  uint8_t mask = 0;
  uint32_t index = 0;
  uint32_t folder = dta::NoFolder;
};

void StoreSearch(GuestMemory& m, FarAddress at, const DtaSearch& search);
DtaSearch LoadSearch(const GuestMemory& m, FarAddress at);
// What a step found: attribute, stamp, size and name, NUL-padded. The name
// is its own: a listing makes the text of a name when it is asked for.
struct FoundEntry {
  uint8_t attributes = 0;
  DosStamp stamp;
  uint32_t size = 0;
  std::string name;
};
void StoreFound(GuestMemory& m, FarAddress at, uint8_t attributes, DosStamp stamp, uint32_t size,
                std::string_view name);
// A step that found an entry: the search and the entry in one write.
void StoreStep(GuestMemory& m, FarAddress at, const DtaSearch& search, const FoundEntry& found);

// Normal files always match; hidden, system and directory entries only
// when the mask asks for each of their bits.
inline bool SearchWants(uint8_t attributes, uint8_t mask) { return (attributes & attr::Special & ~mask) == 0; }

}  // namespace zv::pc::dos
