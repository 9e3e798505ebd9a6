// Open files of image drives: close, read, write, seek, date and time.
#include <algorithm>
#include <vector>

#include "platform/pc/dos/image_calls.h"

namespace zv::pc::dos {
namespace {

// The access code as the SFT holds it now; codes above 2 permit nothing.
bool Permits(uint8_t access, uint8_t wanted) { return access == wanted || access == AccessReadWrite; }

struct Opened {
  fat::Volume* volume;
  fat::Directory* folder;
};

// Looks up volume and directory afresh from the key kept in the file, so an ImageFile holds no
// directory pointer between calls. On success file.index is valid and its entry not removed, which
// the callers rely on when they index entries without a check.
DosResult<Opened> Reach(ImageFile& file) {
  auto volume = file.drive->Volume();
  if (!volume.Ok()) return volume.Error();
  auto folder = (*volume)->OpenDirectory(file.folder);
  if (!folder.Ok()) return DosErrorOfFat(folder.Error(), DosError::AccessDenied);
  if (file.index >= (*folder)->entries.size() || (*folder)->entries[file.index].removed) {
    return DosError::AccessDenied;  // deleted while open
  }
  return Opened{*volume, *folder};
}

}  // namespace

// A written file gets its stamp as it closes: the one set through 5701h,
// or the clock's.
void ImageClose(KernelState& k, Registers& regs, uint8_t index, ImageFile& file) {
  (void)index;
  // A file that was only read keeps its stamp. When the entry can no longer be reached the stamp
  // is dropped and the handle closes all the same.
  if (file.written || file.stamp) {
    auto opened = Reach(file);
    if (opened.Ok()) {
      const fat::Entry& entry = opened->folder->entries[file.index];
      const DosStamp stamp = file.stamp.value_or(StampOfClock(k.clock.Now()));
      opened->volume->Update(*opened->folder, file.index, entry.attributes, stamp.time, stamp.date);
    }
  }
  // Comes last because `file` belongs to the handle's own record and must not be used after this.
  k.handles.Close(regs.bx);
  Succeed(regs);
}

void ImageRead(KernelState& k, Registers& regs, uint8_t index, ImageFile& file) {
  if (!Permits(k.handles.Access(index), AccessRead)) return Fail(regs, DosError::AccessDenied);
  auto opened = Reach(file);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  const uint32_t position = k.handles.Position(index);
  const std::span<uint8_t> buffer = k.TransferBuffer(regs.cx);
  auto got = opened->volume->Read(opened->folder->entries[file.index], position, buffer, file.cursor);
  if (!got.Ok()) return Fail(regs, DosErrorOfFat(got.Error(), DosError::AccessDenied));
  // Only the bytes actually read are copied, and the position moves by the same number: at
  // position 100, with 50 asked for and 30 returned, AX is 30 and the next read starts at 130.
  k.memory.Write({regs.ds, regs.dx}, buffer.first(*got));
  k.handles.SetPosition(index, position + static_cast<uint32_t>(*got));
  regs.ax = static_cast<uint16_t>(*got);
  Succeed(regs);
}

void ImageWrite(KernelState& k, Registers& regs, uint8_t index, ImageFile& file) {
  if (!Permits(k.handles.Access(index), AccessWrite)) return Fail(regs, DosError::AccessDenied);
  auto opened = Reach(file);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  const uint32_t position = k.handles.Position(index);
  if (regs.cx == 0) {
    // A write of nothing sets the size to the position.
    fat::FatStatus sized = opened->volume->Resize(*opened->folder, file.index, position, file.cursor);
    // A full disk does not fail the call; the size recorded for the handle below is then whatever
    // the entry really has.
    if (!sized.Ok() && sized.Error() != fat::FatError::DiskFull) {
      return Fail(regs, DosErrorOfFat(sized.Error(), DosError::AccessDenied));
    }
    regs.ax = 0;
  } else {
    std::vector<uint8_t> data(regs.cx);
    k.memory.Read({regs.ds, regs.dx}, data);
    auto put = opened->volume->Write(*opened->folder, file.index, position, data, file.cursor);
    if (!put.Ok()) return Fail(regs, DosErrorOfFat(put.Error(), DosError::AccessDenied));
    k.handles.SetPosition(index, position + static_cast<uint32_t>(*put));
    // The volume may take fewer bytes than CX asked for; AX tells the program how many, and the
    // position moves only that far.
    regs.ax = static_cast<uint16_t>(*put);
  }
  // Makes ImageClose stamp the file.
  file.written = true;
  k.handles.MarkWritten(index);
  // Taken from the entry after the change, so the handle's size agrees with the directory for
  // growing and cutting alike.
  k.handles.SetSize(index, opened->folder->entries[file.index].size);
  Succeed(regs);
}

// The position is a 32-bit count that wraps, as in DOS.
void ImageSeek(KernelState& k, Registers& regs, uint8_t index, ImageFile& file) {
  if (regs.al() > 2) return Fail(regs, DosError::InvalidFunction);
  uint32_t base = 0;
  if (regs.al() == 1) base = k.handles.Position(index);
  // Only a seek from the end needs the entry, so only this origin fails once the file has been
  // deleted.
  if (regs.al() == 2) {
    auto opened = Reach(file);
    if (!opened.Ok()) return Fail(regs, opened.Error());
    base = opened->folder->entries[file.index].size;
  }
  // Wrapping is what makes negative offsets work: from the end of a file of 100h bytes, CX:DX =
  // FFFF:FFF0 gives F0h, 16 bytes before the end.
  const uint32_t position = base + (uint32_t{regs.cx} << 16 | regs.dx);
  k.handles.SetPosition(index, position);
  regs.dx = static_cast<uint16_t>(position >> 16);
  regs.ax = static_cast<uint16_t>(position & 0xFFFF);
  Succeed(regs);
}

void ImageDateTime(KernelState&, Registers& regs, ImageFile& file) {
  if (regs.al() > 1) return Fail(regs, DosError::InvalidFunction);
  auto opened = Reach(file);
  if (!opened.Ok()) return Fail(regs, opened.Error());
  const fat::Entry& entry = opened->folder->entries[file.index];
  if (regs.al() == 0) {
    // A stamp set through this handle goes before the one in the entry.
    const DosStamp stamp = file.stamp.value_or(DosStamp{entry.time, entry.date});
    regs.cx = stamp.time;
    regs.dx = stamp.date;
    return Succeed(regs);
  }
  // Kept as well as written to the entry, so that ImageClose puts it back after later writes
  // instead of using the clock.
  file.stamp = DosStamp{regs.cx, regs.dx};
  fat::FatStatus set = opened->volume->Update(*opened->folder, file.index, entry.attributes, regs.cx, regs.dx);
  if (!set.Ok()) return Fail(regs, DosErrorOfFat(set.Error(), DosError::AccessDenied));
  Succeed(regs);
}

}  // namespace zv::pc::dos
