// Everything one DOS kernel keeps between calls, and the services that work
// on it. Each group of int 21h functions lives in its own file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lowlevel/platform.h"
#include "platform/machine/machine_config.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos/dos_errors.h"
#include "platform/pc/dos/dos_handles.h"
#include "platform/pc/dos/dos_path.h"
#include "platform/pc/dos/guest_memory.h"
#include "platform/pc/dos/host_drive.h"
#include "platform/pc/dos/image_drive.h"

namespace zv::pc::dos {

// Where a path leads: the folder that holds (or would hold) its last
// component, and that component's entry when it exists.
struct Location {
  HostDrive* drive = nullptr;
  HostFolder* folder = nullptr;
  const HostEntry* entry = nullptr;
  std::string name;  // the last component, cleaned
};

enum class PathUse { Name, Pattern };

struct KernelState {
  KernelState(AddressSpace& space, const Clock& clock, const machine::MachineConfig& config,
              std::string command_tail);

  GuestMemory memory;
  const Clock& clock;
  machine::DosSettings settings;
  uint16_t memory_top_segment;
  std::string command_tail;

  std::array<std::unique_ptr<HostDrive>, DriveLetters> drives;
  // Drives on FAT file systems of the BIOS disks, read through `int13`
  // (set by the machine before DOS boots); a letter is either kind.
  std::array<std::unique_ptr<ImageDrive>, DriveLetters> image_drives;
  Int13Call int13;
  CurrentDirectories current_directories;
  int current_drive = 2;
  FarAddress dta;
  // DOS's recorded int 13h pair (int 2Fh AX=1300h): the handler it calls and
  // the one it restores at shutdown.
  FarAddress int13_handler;
  FarAddress int13_restore;
  HandleTable handles;
  std::string console_output;
  // Counts the calls that may change a file's size or stamp as DOS shows
  // them (create, delete, rename, set the date, close a written file
  // reached through a link; the close of any other written file forgets
  // that file's facts alone, and its bytes are taken care of per file,
  // HandleTable::ContentChanged);
  // what DOS remembers of a file's content and facts holds only while this
  // stays the same. Changes made on the host behind DOS's back during a run
  // are not seen meanwhile, as the listings do not see them either.
  uint64_t content_generation = 1;
  // Host file times as DOS stamps, the last local day remembered.
  LocalStamps local_stamps;
  // The drives that exist, for the work done between calls.
  std::vector<HostDrive*> mounted;
  // Whether any drive lies on a disk image: only then is a call looked at
  // for one.
  bool any_image_drive = false;

  HostDrive* Drive(int number);
  ImageDrive* ImageDriveOf(int number);
  bool DriveExists(int number) { return Drive(number) != nullptr || ImageDriveOf(number) != nullptr; }
  // The ASCIIZ path at `at`, parsed against the current drive and directories.
  DosResult<DosPath> ReadPath(FarAddress at, PathUse use);
  // The folder of the path's last component and that component's entry.
  // PathNotFound when the drive or the folder does not exist, or the path
  // names a drive's root.
  DosResult<Location> Locate(const DosPath& path);
  // ReadPath and Locate in one, for the calls that name one entry; a name
  // that ends in a separator is PathNotFound. A program names one file in
  // several calls in a row (attributes, open, search): a name read again
  // costs a comparison of its text, with no parse, no walk and no copy.
  // The place stays until the next call of this.
  DosResult<const Location*> LocateName(FarAddress at, PathUse use);
  // What names lead to may have changed (an entry made, removed or
  // renamed, a listing let go): places found before are looked for again.
  void NamesChanged() { ++names_generation_; }
  void AppendConsole(std::string_view text);
  // Room for one transfer between a host file and memory (at most FFFFh
  // bytes), kept from call to call: a read of every file of a disk must not
  // allocate and clear a buffer for each.
  std::span<uint8_t> TransferBuffer(uint16_t bytes);

 private:
  // The path at `at` parsed: `recent_->path` when it is the recent one,
  // else `scratch`, filled.
  DosResult<const DosPath*> Parse(FarAddress at, PathUse use, DosPath& scratch);
  // Whether the path at `at` is the recent one's text, taken as it was.
  bool IsRecentText(FarAddress at, PathUse use) const;
  // Parse for a text that is not the recent one's.
  DosResult<const DosPath*> ParseText(FarAddress at, PathUse use, DosPath& scratch);

  std::vector<uint8_t> transfer_;
  // The last path read from a drive's root, as parsed, and where it led
  // while names_generation_ stays `where_generation`; and the folder that
  // held its last component, which is also the folder of the paths after
  // it that differ from it in their last component only (the folder is
  // looked up again once any listing was let go, or a name was made,
  // removed or renamed, as NamesChanged says).
  struct Recent {
    std::string text;
    bool pattern = false;
    bool wildcards = false;
    size_t last_at = 0;       // where the last component begins in `text`
    bool plain_last = false;  // that component is a name (no "." or ".."), the last of `path`
    DosPath path;
    std::optional<Location> where;
    uint64_t where_generation = 0;
    struct Folder {
      HostDrive* drive;
      HostFolder* folder;
      uint64_t generation;
    };
    std::optional<Folder> folder;
  };
  std::optional<Recent> recent_;
  Location located_;  // where a path that is not kept led
  DosPath relative_;  // the room such a path is parsed in
  DosPath parsed_;         // the room the next path from a root is parsed in
  std::string last_part_;  // and the room of a last component alone
  uint64_t names_generation_ = 1;
};

// int 21h, by group.
void GetVersion(KernelState& k, Registers& regs);
void GetDate(KernelState& k, Registers& regs);
void SetDate(KernelState& k, Registers& regs);
void GetTime(KernelState& k, Registers& regs);
void SetTime(KernelState& k, Registers& regs);
void SetDta(KernelState& k, Registers& regs);
void GetDta(KernelState& k, Registers& regs);
void GetPsp(KernelState& k, Registers& regs);
void SetVector(KernelState& k, Registers& regs);
void GetVector(KernelState& k, Registers& regs);
void WriteCharacter(KernelState& k, Registers& regs);
void WriteString(KernelState& k, Registers& regs);

void SelectDrive(KernelState& k, Registers& regs);
void GetDrive(KernelState& k, Registers& regs);
void GetCurrentDirectory(KernelState& k, Registers& regs);
void ChangeDirectory(KernelState& k, Registers& regs);
void MakeDirectory(KernelState& k, Registers& regs);
void RemoveDirectory(KernelState& k, Registers& regs);
void GetFreeSpace(KernelState& k, Registers& regs);
void Rename(KernelState& k, Registers& regs);

void CreateFile(KernelState& k, Registers& regs);
void CreateNewFile(KernelState& k, Registers& regs);
void OpenFileByName(KernelState& k, Registers& regs);
void CloseFile(KernelState& k, Registers& regs);
void DeleteFile(KernelState& k, Registers& regs);
void FileAttributes(KernelState& k, Registers& regs);

void ReadFile(KernelState& k, Registers& regs);
void WriteFile(KernelState& k, Registers& regs);
void CommitFile(KernelState& k, Registers& regs);
void SeekFile(KernelState& k, Registers& regs);
void FileDateTime(KernelState& k, Registers& regs);
void DeviceControl(KernelState& k, Registers& regs);

void FindFirst(KernelState& k, Registers& regs);
void FindNext(KernelState& k, Registers& regs);

// Boot: the PSP, the environment and the [dos] current-directory.
void LayOutPsp(KernelState& k);
void LayOutEnvironment(KernelState& k);
void SetStartDirectory(KernelState& k);

// Calls on drives of disk images: true when the call was one and is done.
// Every call asks; most machines have no such drive.
bool CallOnImageDrive(KernelState& k, Registers& regs);
inline bool ImageDriveCall(KernelState& k, Registers& regs) { return k.any_image_drive && CallOnImageDrive(k, regs); }
void SetImageStartDirectory(KernelState& k);

// int 2Fh.
void Multiplex(KernelState& k, Registers& regs);

}  // namespace zv::pc::dos
