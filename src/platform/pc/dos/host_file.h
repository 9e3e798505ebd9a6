// Host files behind DOS handles, by POSIX descriptor. Links are resolved
// and checked before a path gets here (HostFolder::ContentPath); here the
// last step is never followed and anything that is not a plain file is
// refused, so that no open blocks on a pipe or escapes through a link
// swapped in after the listing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/pc/dos/dos_errors.h"
#include "platform/pc/dos/dos_time.h"

namespace zv::pc::dos {

enum class HostOpen {
  Read,       // read only: a check that only reads leaves no write-close behind
  ReadWrite,  // read and write; a host that will not let us write refuses
  Truncate,   // read and write, cut to 0 bytes
  CreateNew,  // read and write; refused when any host entry of that name exists
};

struct HostFacts {
  uint32_t size = 0;  // larger files show as 4 GiB - 1
  DosStamp stamp;
};

// What the program was told had been written that may not be on the host,
// for the user to hear of: bytes the host refused when they went out where
// the program could no longer hear of it (its handle was let go at the end
// of the run or at a reset), or a file whose last close the host failed.
struct LostWrite {
  enum class Kind {
    Refused,         // the host refused `bytes` of them
    NotStored,       // the host took them, then failed to store the file
    EntryNotStored,  // the file is new; the host failed to store its folder entry
  };
  std::string host_path;
  uint64_t bytes = 0;  // how many were refused; not known for the others
  int host_errno = 0;  // what the host said
  Kind kind = Kind::Refused;
};

struct HostOpened {
  int fd = -1;
  bool writable = false;
  HostFacts facts;  // as the open found the file
};

// `missing` is the DOS error for a host entry that is not there.
DosError DosErrorOfHost(int host_errno, DosError missing);

// `name` relative to the folder `dir_fd` (AT_FDCWD for a path). Never
// follows a link at the last step.
DosResult<HostOpened> OpenHostFile(int dir_fd, const char* name, HostOpen how, LocalStamps& stamps);

std::optional<HostFacts> FactsOfHostFile(int fd, LocalStamps& stamps);
// The size alone, without the local-time conversion of the stamp.
std::optional<uint32_t> SizeOfHostFile(int fd);
// An entry that has become a link since it was listed counts as gone.
std::optional<HostFacts> FactsOfHostPath(const std::string& path, LocalStamps& stamps);
bool StampHostFile(int fd, DosStamp stamp);

}  // namespace zv::pc::dos
