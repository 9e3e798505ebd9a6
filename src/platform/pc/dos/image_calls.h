// The int 21h functions on drives of disk images, beside the host-folder
// ones and with the same semantics and errors, each group in its own file.
#pragma once

#include <optional>
#include <string>

#include "platform/fat/fat_volume.h"
#include "platform/pc/dos/kernel_state.h"

namespace zv::pc::dos {

// An open file of an image drive: its entry by directory and index, and
// where its reads stand in its chain.
struct ImageFile {
  ImageDrive* drive = nullptr;
  uint32_t folder = 0;  // the directory's key
  size_t index = 0;     // in the directory's entries
  fat::ChainCursor cursor;
  bool written = false;
  std::optional<DosStamp> stamp;  // set through 5701h
};

// Where a path of an image drive leads: the folder of its last component
// and that component's entry, when there is one.
struct ImageLocation {
  ImageDrive* drive = nullptr;
  fat::Volume* volume = nullptr;
  fat::Directory* folder = nullptr;
  std::optional<size_t> index;
  std::string name;  // the last component, cleaned
  fat::ShortName short_name{};

  const fat::Entry* Entry() const { return index ? &folder->entries[*index] : nullptr; }
};

DosResult<ImageLocation> LocateOnImage(KernelState& k, const DosPath& path);

// Names: create, open, delete, attributes, rename, directories.
void ImageCreate(KernelState& k, Registers& regs, const DosPath& path, bool replace);
void ImageOpen(KernelState& k, Registers& regs, const DosPath& path);
void ImageDelete(KernelState& k, Registers& regs, const DosPath& path);
void ImageAttributes(KernelState& k, Registers& regs, const DosPath& path);
void ImageRename(KernelState& k, Registers& regs, const DosPath& from, const DosPath& to);
void ImageMakeDirectory(KernelState& k, Registers& regs, const DosPath& path);
void ImageRemoveDirectory(KernelState& k, Registers& regs, const DosPath& path);
void ImageChangeDirectory(KernelState& k, Registers& regs, const DosPath& path);
void ImageFreeSpace(KernelState& k, Registers& regs, ImageDrive& drive);

// Handles.
void ImageClose(KernelState& k, Registers& regs, uint8_t index, ImageFile& file);
void ImageRead(KernelState& k, Registers& regs, uint8_t index, ImageFile& file);
void ImageWrite(KernelState& k, Registers& regs, uint8_t index, ImageFile& file);
void ImageSeek(KernelState& k, Registers& regs, uint8_t index, ImageFile& file);
void ImageDateTime(KernelState& k, Registers& regs, ImageFile& file);

// Searches.
void ImageFindFirst(KernelState& k, Registers& regs, const DosPath& path);
void ImageFindNext(KernelState& k, Registers& regs, ImageDrive& drive);

}  // namespace zv::pc::dos
