// A mounted FAT12, FAT16 or FAT32 volume: its directories by first
// cluster, its files by directory entry, read and written through a
// SectorDevice. Every sector it touches lies inside the volume, checked in
// one place, so a damaged boot record or FAT can make a call fail but never
// reach beyond the partition. Chains are followed at most as far as the
// volume has clusters, and directories at most as far as DOS lets them
// grow, so a loop costs an error, not a hang.
//
// FAT and directory sectors are kept once read; their changes wait in
// memory for the next Commit (DOS's end of a call) and go to the disk then,
// only when their bytes differ from the disk's. File data goes to the disk
// at once. A change of attributes alone waits for Flush, so that a program
// that sets attributes and puts them back writes nothing. A user of the
// volume calls Flush before letting it go.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fat/boot_parameters.h"
#include "platform/fat/directory_entry.h"
#include "platform/fat/fat_error.h"
#include "platform/fat/sector_device.h"

namespace zv::fat {

// One directory's entries as they were listed, in slot order, then those
// made since. Entries deleted or moved away keep their place (marked
// removed), so an index into `entries` stays good for the whole mount.
struct Directory {
  uint32_t cluster = 0;            // its key: the first cluster, 0 for a FAT12/16 root
  std::vector<Entry> entries;
  std::unordered_map<std::string, size_t> by_name;  // the 11 name bytes -> index
  std::vector<uint64_t> sectors;   // the volume sectors it holds, in order
  std::vector<uint32_t> free_slots;  // deleted slots, lowest first
  uint32_t end_slot = 0;           // the first slot never used

  const Entry* Find(const ShortName& name) const;
  std::optional<size_t> IndexOf(const ShortName& name) const;
  uint32_t Slots() const { return static_cast<uint32_t>(sectors.size() * (SectorBytes / slot::Bytes)); }
};

// Where a read or write in a file stands in its chain, so that reading a
// file from start to end follows each link once.
struct ChainCursor {
  uint32_t first = 0;
  uint32_t index = 0;    // `cluster` is cluster number `index` of the chain
  uint32_t cluster = 0;
};

class Volume {
 public:
  // Reads the boot record at `first_sector` of `disk` and checks its
  // layout against the partition's `sectors` (0 = not known).
  static FatResult<std::unique_ptr<Volume>> Mount(SectorDevice& disk, uint64_t first_sector, uint64_t sectors);

  const VolumeLayout& Layout() const { return layout_; }
  // The root directory's key for OpenDirectory.
  uint32_t RootKey() const { return layout_.type == FatType::Fat32 ? layout_.root_cluster : 0; }

  // Listed on first use, kept for the mount. The pointer stays good.
  FatResult<Directory*> OpenDirectory(uint32_t key);
  // The subdirectory an entry of `parent` names.
  FatResult<Directory*> OpenSubdirectory(const Entry& entry);

  // A new empty file (or, for MakeDirectory, a directory with its . and ..)
  // in `dir`; its index in dir.entries. Exists when the name is taken.
  FatResult<size_t> Create(Directory& dir, const ShortName& name, uint8_t attributes, uint16_t time, uint16_t date);
  FatResult<size_t> MakeDirectory(Directory& dir, const ShortName& name, uint16_t time, uint16_t date);
  // Deletes a file, or a directory that holds nothing (NotEmpty otherwise),
  // with the long-name slots in front of it, and frees its clusters.
  FatStatus Remove(Directory& dir, size_t index);
  // Gives an entry a new name in `to` (which may be `dir`); its long name
  // goes, as DOS's own rename drops it. Exists when the new name is taken.
  // The entry's new index in to.entries.
  FatResult<size_t> Move(Directory& dir, size_t index, Directory& to, const ShortName& name);
  // New attributes and stamp for the entry at `index`. For the attributes
  // alone the change waits for Flush.
  FatStatus Update(Directory& dir, size_t index, uint8_t attributes, uint16_t time, uint16_t date);
  // Writes the FAT and directory sectors changed since the last Commit,
  // the attribute changes aside.
  FatStatus Commit();
  // Writes everything that waits, the attribute changes too.
  FatStatus Flush();

  // Bytes of the file at `offset` on, at most into.size(), fewer at its end.
  FatResult<size_t> Read(const Entry& file, uint32_t offset, std::span<uint8_t> into, ChainCursor& cursor);
  // Writes `from` at `offset` (the gap from the end to there filled with
  // zeros), growing the chain; on a full disk as much as fits. The entry's
  // size and first cluster are written at once.
  FatResult<size_t> Write(Directory& dir, size_t index, uint32_t offset, std::span<const uint8_t> from,
                          ChainCursor& cursor);
  // Cuts or zero-extends the file to `size`.
  FatStatus Resize(Directory& dir, size_t index, uint32_t size, ChainCursor& cursor);

  FatResult<uint32_t> FreeClusters();

 private:
  Volume(SectorDevice& disk, uint64_t first_sector, VolumeLayout layout);

  // Sectors are numbered from the volume's start.
  FatResult<const uint8_t*> Sector(uint64_t sector);
  // The new bytes of a FAT or directory sector, for the next Commit, or
  // with `later` for the next Flush.
  FatStatus PutSector(uint64_t sector, std::span<const uint8_t> bytes, bool later = false);
  FatStatus WriteBack(bool all);
  FatStatus ReadData(uint64_t sector, std::span<uint8_t> into);
  FatStatus WriteData(uint64_t sector, std::span<const uint8_t> from);

  // The FAT.
  FatResult<uint32_t> FatEntry(uint32_t cluster);
  FatStatus SetFatEntry(uint32_t cluster, uint32_t value);
  bool IsEnd(uint32_t value) const;
  uint32_t EndMark() const;
  bool InRange(uint32_t cluster) const { return cluster >= 2 && cluster <= layout_.LastCluster(); }
  // The cluster after `cluster`; 0 at the end of the chain, Damaged for a
  // free, bad or out-of-range link.
  FatResult<uint32_t> NextCluster(uint32_t cluster);
  // A free cluster, marked as a chain's end and linked after `previous`
  // (0 = none). DiskFull when there is none.
  FatResult<uint32_t> Allocate(uint32_t previous);
  // Frees `first` and what follows it.
  FatStatus FreeChain(uint32_t first);
  FatStatus ZeroCluster(uint32_t cluster);
  void NoteFreeChange(int64_t delta);
  FatStatus WriteFsInfo();
  // Cluster number `index` of the chain from `first`, walking from the
  // cursor where it can; 0 when the chain ends before it.
  FatResult<uint32_t> ClusterAt(uint32_t first, uint32_t index, ChainCursor& cursor);

  // Directories.
  FatResult<std::unique_ptr<Directory>> List(uint32_t key);
  FatResult<uint32_t> FreeSlot(Directory& dir);
  FatStatus WriteSlot(const Directory& dir, const Entry& entry, bool later = false);
  FatStatus MarkSlotFree(Directory& dir, uint32_t slot_number);
  // The slots of long-name parts just in front of `slot_number`.
  FatStatus DropLongName(Directory& dir, uint32_t slot_number);
  FatResult<size_t> AddEntry(Directory& dir, Entry entry);

  SectorDevice& disk_;
  uint64_t first_sector_;
  VolumeLayout layout_;
  struct Cached {
    std::array<uint8_t, SectorBytes> bytes;
    // What the disk holds, while `bytes` holds a change that waits.
    std::unique_ptr<std::array<uint8_t, SectorBytes>> on_disk;
    bool due = false;  // the change is for the next Commit, not only Flush
  };
  std::unordered_map<uint64_t, std::unique_ptr<Cached>> cache_;
  size_t waiting_ = 0;  // cached sectors with an `on_disk`
  std::unordered_map<uint32_t, std::unique_ptr<Directory>> directories_;
  uint32_t next_free_ = 2;
  int64_t free_clusters_ = -1;    // -1 until counted
  bool fsinfo_count_ = false;     // the FSInfo sector holds a count to keep true
};

}  // namespace zv::fat
