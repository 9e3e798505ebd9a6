// Rename (56h): a file to a new name or into another folder of the same
// drive, a directory to a new name in its own folder.
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/host/host_io.h"
#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {
namespace {

// Never over an existing host entry, not even one DOS cannot see.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

}  // namespace

void Rename(KernelState& k, Registers& regs) {
  auto old_path = k.ReadPath({regs.ds, regs.dx}, PathUse::Name);
  if (!old_path.Ok()) return Fail(regs, old_path.Error());
  auto new_path = k.ReadPath({regs.es, regs.di}, PathUse::Name);
  if (!new_path.Ok()) return Fail(regs, DosError::PathNotFound);
  if (old_path->drive != new_path->drive) return Fail(regs, DosError::NotSameDevice);
  auto from = k.Locate(*old_path);
  if (!from.Ok()) return Fail(regs, from.Error());
  if (from->entry == nullptr) return Fail(regs, DosError::FileNotFound);
  auto to = k.Locate(*new_path);
  if (!to.Ok()) return Fail(regs, to.Error());
  if (to->entry != nullptr) return Fail(regs, DosError::AccessDenied);

  const HostEntry old = *from->entry;
  if (old.directory && from->folder != to->folder) return Fail(regs, DosError::AccessDenied);
  std::filesystem::path old_host = from->folder->HostPathOf(old);
  std::filesystem::path new_host = to->folder->HostPath() / to->name;
  if (RenameNoReplace(old_host, new_host) != 0) return Fail(regs, DosErrorOfHost(errno, DosError::FileNotFound));

  uint8_t attributes = from->folder->Attributes(old);
  const std::string old_name = old.DosName();
  from->folder->Remove(old_name);
  from->folder->ForgetAttributes(old_name);
  const HostEntry& renamed = to->folder->Add(to->name, old.directory, old.via_link);
  to->folder->SetAttributes(renamed, attributes);
  if (old.directory) from->drive->ForgetFolder(old_path->components);
  k.handles.Renamed(old_host, new_host);
  // A file put in place by its name is there after a crash of the host too.
  host::SyncFolder(to->folder->HostPath());
  if (from->folder != to->folder) host::SyncFolder(from->folder->HostPath());
  Succeed(regs);
}

}  // namespace zv::pc::dos
