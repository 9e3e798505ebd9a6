// Which int 21h calls concern a drive on a disk image, and where they go.
#include "platform/pc/dos/image_calls.h"

#include <algorithm>

#include "platform/pc/dos/dos_layout.h"

namespace zv::pc::dos {
namespace {

// LASTDRIVE=E, or the last mapped drive when that lies further.
constexpr int LeastDriveCount = 5;
constexpr size_t CurrentDirectoryBytes = 64;

// DL counts from 1 here, with 0 for the current drive: 3 gives index 2, drive C. Function 0Eh
// differs, taking DL as the index itself.
int DriveOfRegister(const KernelState& k, uint8_t dl) { return dl == 0 ? k.current_drive : dl - 1; }

// The path at `at` when it lies on an image drive.
std::optional<DosPath> ImagePath(KernelState& k, FarAddress at, PathUse use) {
  auto path = k.ReadPath(at, use);
  // A path that does not parse gives nullopt too, so Dispatch reports the call as not handled
  // instead of failing it here.
  if (!path.Ok() || k.ImageDriveOf(path->drive) == nullptr) return std::nullopt;
  return *path;
}

// Finds the image file behind a handle; nullptr for an unknown handle or one that is open on
// something else. *index_out is written only on success.
ImageFile* ImageFileOf(KernelState& k, uint16_t handle, uint8_t* index_out) {
  auto index = k.handles.IndexOf(handle);
  if (!index) return nullptr;
  OpenFile* file = k.handles.File(*index);
  if (file == nullptr || !file->image) return nullptr;
  *index_out = *index;
  return file->image.get();
}

// Answers for drives of every kind, so Dispatch never passes function 0Eh on. A drive that does
// not exist leaves the current one as it was, and AL still gets the count.
void SelectAnyDrive(KernelState& k, Registers& regs) {
  if (k.DriveExists(regs.dl())) k.current_drive = regs.dl();
  int count = LeastDriveCount;
  for (int d = 0; d < DriveLetters; ++d) {
    // The count is the highest existing index plus one, gaps included: with only A, C and F
    // present, F has index 5 and the result is 6; with only A and C it stays at 5.
    if (k.DriveExists(d)) count = std::max(count, d + 1);
  }
  regs.set_al(static_cast<uint8_t>(count));
}

// Joins the components with backslashes and puts none in front, so the root comes out as an empty
// string.
void CurrentDirectory(KernelState& k, Registers& regs, int drive) {
  std::string text;
  for (const std::string& component : k.current_directories[drive]) {
    if (!text.empty()) text.push_back('\\');
    text += component;
  }
  // Cut to 63 characters, so that the text and its closing zero fit the 64 bytes the caller
  // provides.
  if (text.size() >= CurrentDirectoryBytes) text.resize(CurrentDirectoryBytes - 1);
  k.memory.SetAsciiz({regs.ds, regs.si}, text);
  regs.ax = 0x0100;
  Succeed(regs);
}

bool Dispatch(KernelState& k, Registers& regs);

}  // namespace

// False means the call does not concern an image drive and nothing was committed. True means it
// was answered, whether with success or with an error in the registers.
bool CallOnImageDrive(KernelState& k, Registers& regs) {
  if (!Dispatch(k, regs)) return false;
  // What the call changed in the FATs and directories goes to the disk
  // before it returns; a disk that refuses makes the call fail.
  bool committed = true;
  for (auto& drive : k.image_drives) {
    // The loop goes on after a refusal, so one failing disk does not keep the other drives from
    // being committed.
    if (drive && !drive->Commit()) committed = false;
  }
  // A call that has already failed keeps its own error.
  if (!committed && !regs.Carry()) Fail(regs, DosError::WriteFault);
  return true;
}

namespace {

// Decides by function number, then by the drive in DL, the path, the DTA or the handle, whether an
// image drive is meant. It returns false before changing any register, so the call can still be
// answered elsewhere.
bool Dispatch(KernelState& k, Registers& regs) {
  const FarAddress name{regs.ds, regs.dx};
  uint8_t index = 0;
  switch (regs.ah()) {
    case 0x0E: SelectAnyDrive(k, regs); return true;
    case 0x36:
    case 0x47: {
      const int drive = DriveOfRegister(k, regs.dl());
      ImageDrive* image = k.ImageDriveOf(drive);
      if (image == nullptr) return false;
      if (regs.ah() == 0x36) {
        ImageFreeSpace(k, regs, *image);
      } else {
        CurrentDirectory(k, regs, drive);
      }
      return true;
    }
    case 0x39:
    case 0x3A:
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x41:
    case 0x43:
    case 0x5B: {
      auto path = ImagePath(k, name, PathUse::Name);
      if (!path) return false;
      switch (regs.ah()) {
        case 0x39: ImageMakeDirectory(k, regs, *path); break;
        case 0x3A: ImageRemoveDirectory(k, regs, *path); break;
        case 0x3B: ImageChangeDirectory(k, regs, *path); break;
        case 0x3C: ImageCreate(k, regs, *path, true); break;
        case 0x3D: ImageOpen(k, regs, *path); break;
        case 0x41: ImageDelete(k, regs, *path); break;
        case 0x43: ImageAttributes(k, regs, *path); break;
        case 0x5B: ImageCreate(k, regs, *path, false); break;
      }
      return true;
    }
    case 0x4E: {
      auto path = ImagePath(k, name, PathUse::Pattern);
      if (!path) return false;
      ImageFindFirst(k, regs, *path);
      return true;
    }
    case 0x4F: {
      // Find next has no path, so the drive comes from the search record in the DTA. It is stored
      // counting from 1: a byte of 3 means index 2.
      ImageDrive* image = k.ImageDriveOf(k.memory.Byte(At(k.dta, dta::Drive)) - 1);
      if (image == nullptr) return false;
      ImageFindNext(k, regs, *image);
      return true;
    }
    case 0x56: {
      auto from = ImagePath(k, name, PathUse::Name);
      if (!from) return false;
      // Read with ReadPath and not ImagePath: once the source is on an image drive the call is
      // answered here, and a target on a host drive must give NotSameDevice, not fall through as
      // unhandled.
      auto to = k.ReadPath({regs.es, regs.di}, PathUse::Name);
      if (!to.Ok()) {
        Fail(regs, DosError::PathNotFound);
      } else if (to->drive != from->drive) {
        Fail(regs, DosError::NotSameDevice);
      } else {
        ImageRename(k, regs, *from, *to);
      }
      return true;
    }
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x42:
    case 0x57: {
      ImageFile* file = ImageFileOf(k, regs.bx, &index);
      if (file == nullptr) return false;
      switch (regs.ah()) {
        case 0x3E: ImageClose(k, regs, index, *file); break;
        case 0x3F: ImageRead(k, regs, index, *file); break;
        case 0x40: ImageWrite(k, regs, index, *file); break;
        case 0x42: ImageSeek(k, regs, index, *file); break;
        case 0x57: ImageDateTime(k, regs, *file); break;
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

void SetImageStartDirectory(KernelState& k) {
  CurrentDirectories none;
  // Parsed against empty current directories, so that the setting does not build on any directory
  // already chosen.
  auto path = ParseDosPath(k.settings.current_directory, k.current_drive, none, false);
  if (!path.Ok()) return;
  ImageDrive* drive = k.ImageDriveOf(path->drive);
  if (drive == nullptr) return;
  k.current_drive = path->drive;
  // The drive stays selected even when the folder cannot be opened; only its current directory is
  // then left unchanged.
  if (drive->Folder(path->components).Ok()) k.current_directories[path->drive] = path->components;
}

DosResult<ImageLocation> LocateOnImage(KernelState& k, const DosPath& path) {
  ImageLocation where;
  where.drive = k.ImageDriveOf(path.drive);
  // The root has no last component to locate. The check also keeps size() - 1 below from wrapping
  // around.
  if (where.drive == nullptr || path.components.empty()) return DosError::PathNotFound;
  auto volume = where.drive->Volume();
  if (!volume.Ok()) return volume.Error();
  where.volume = *volume;
  // For A\B\C.TXT the parent is A, B and the name C.TXT; with a single component the parent is
  // empty and Folder() gives the root.
  std::span<const std::string> parent(path.components.data(), path.components.size() - 1);
  auto folder = where.drive->Folder(parent);
  if (!folder.Ok()) return folder.Error();
  where.folder = *folder;
  where.name = path.components.back();
  where.short_name = fat::ShortNameOf(where.name);
  where.index = where.folder->IndexOf(where.short_name);
  // A missing last component is no error: index is then empty, and the caller decides whether that
  // suits it, as when creating.
  return where;
}

}  // namespace zv::pc::dos
