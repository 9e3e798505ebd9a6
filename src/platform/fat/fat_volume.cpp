// Mounting, the sectors and the FAT.
#include "platform/fat/fat_volume.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zv::fat {
namespace {

// Kept FAT and directory sectors: enough for the FATs and directories of
// a large FAT16 volume; past it they are all let go and read again.
constexpr size_t CachedSectors = 16384;

// FSInfo sector fields.
constexpr size_t FsInfoLead = 0x000;       // dword 41615252h
constexpr size_t FsInfoStruct = 0x1E4;     // dword 61417272h
constexpr size_t FsInfoFree = 0x1E8;       // dword: free clusters, FFFFFFFFh unknown
constexpr size_t FsInfoNext = 0x1EC;       // dword: where to look for one
constexpr uint32_t Unknown = 0xFFFFFFFF;

// FAT fields are little-endian; putting the bytes together one by one works on any host and at any
// alignment.
uint32_t Dword(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void PutDword(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// The pointer leads into `entries` and does not survive AddEntry on this directory, which may move
// the vector; keep the index where it must last.
const Entry* Directory::Find(const ShortName& name) const {
  auto index = IndexOf(name);
  return index ? &entries[*index] : nullptr;
}

// Removed entries have left by_name, so an index found here is one still in use.
std::optional<size_t> Directory::IndexOf(const ShortName& name) const {
  auto it = by_name.find(std::string(name.begin(), name.end()));
  if (it == by_name.end()) return std::nullopt;
  return it->second;
}

Volume::Volume(SectorDevice& disk, uint64_t first_sector, VolumeLayout layout)
    : disk_(disk), first_sector_(first_sector), layout_(layout) {}

// Reads the boot sector, then takes the free cluster hints from FSInfo if there are any. An
// unreadable FSInfo sector or wrong signatures do not stop the mount: its number is set to 0, and
// WriteFsInfo then does nothing.
FatResult<std::unique_ptr<Volume>> Volume::Mount(SectorDevice& disk, uint64_t first_sector, uint64_t sectors) {
  std::array<uint8_t, SectorBytes> boot{};
  if (!disk.ReadSectors(first_sector, boot)) return FatError::ReadFailed;
  auto layout = ReadBootParameters(boot, sectors);
  if (!layout) return FatError::Damaged;
  std::unique_ptr<Volume> volume(new Volume(disk, first_sector, *layout));
  if (layout->fsinfo_sector != 0) {
    auto info = volume->Sector(layout->fsinfo_sector);
    if (info.Ok() && Dword(*info + FsInfoLead) == 0x41615252 && Dword(*info + FsInfoStruct) == 0x61417272) {
      const uint32_t next = Dword(*info + FsInfoNext);
      // A hint outside the volume is ignored; Allocate needs only a place to start looking.
      if (volume->InRange(next)) volume->next_free_ = next;
      // The count is taken as it stands and kept up by what this mount
      // changes: counting the FAT of a large volume would read all of it.
      const uint32_t free = Dword(*info + FsInfoFree);
      // A count above the number of clusters is not believed either. fsinfo_count_ also decides
      // whether WriteFsInfo puts a count back.
      volume->fsinfo_count_ = free != Unknown && free <= layout->clusters;
      if (volume->fsinfo_count_) volume->free_clusters_ = free;
    } else {
      volume->layout_.fsinfo_sector = 0;
    }
  }
  return volume;
}

// Returns a sector from the cache, reading it on first use; numbers count from the start of the
// volume. The pointer lasts until the cache is emptied, which a later call for another sector can
// do, so callers copy what they need before asking for more.
FatResult<const uint8_t*> Volume::Sector(uint64_t sector) {
  if (auto it = cache_.find(sector); it != cache_.end()) return static_cast<const uint8_t*>(it->second->bytes.data());
  if (sector >= layout_.sectors) return FatError::Damaged;
  auto cached = std::make_unique<Cached>();
  if (!disk_.ReadSectors(first_sector_ + sector, cached->bytes)) return FatError::ReadFailed;
  if (cache_.size() >= CachedSectors) {
    // Emptying the cache would lose the changes that wait in it, so they go to the disk first; if
    // that fails, the cache is kept.
    FatStatus flushed = Flush();
    if (!flushed.Ok()) return flushed.Error();
    cache_.clear();
  }
  const uint8_t* data = cached->bytes.data();
  cache_.emplace(sector, std::move(cached));
  return data;
}

// Changes a sector in the cache without writing to the disk. on_disk holds what the disk has and
// exists only while a change waits; waiting_ counts such sectors. `due` marks those Commit writes,
// while the others stay for Flush.
FatStatus Volume::PutSector(uint64_t sector, std::span<const uint8_t> bytes, bool later) {
  auto old = Sector(sector);
  if (!old.Ok()) return old.Error();
  Cached& cached = *cache_.at(sector);
  // Compared with the disk's contents, not the last change: a sector changed from A to B and back
  // to A has nothing left to write.
  const uint8_t* disk = cached.on_disk ? cached.on_disk->data() : cached.bytes.data();
  if (std::memcmp(disk, bytes.data(), SectorBytes) == 0) {
    // Back to what the disk holds: nothing to write.
    if (cached.on_disk) --waiting_;
    cached.on_disk.reset();
    cached.due = false;
  } else {
    if (!cached.on_disk) {
      // Saved before the copy below overwrites the bytes, and only at the first change; later ones
      // must not replace it.
      cached.on_disk = std::make_unique<std::array<uint8_t, SectorBytes>>(cached.bytes);
      ++waiting_;
    }
    // `later` does not take the mark away: a sector already due stays due.
    if (!later) cached.due = true;
  }
  std::memcpy(cached.bytes.data(), bytes.data(), SectorBytes);
  return Success();
}

// Writes the waiting sectors, or just the due ones. On a failure those already written are settled
// and the rest keep waiting, so a later call goes on from there.
FatStatus Volume::WriteBack(bool all) {
  if (waiting_ == 0) return Success();
  for (auto& [sector, cached] : cache_) {
    if (!cached->on_disk || (!all && !cached->due)) continue;
    if (!disk_.WriteSectors(first_sector_ + sector, cached->bytes)) return FatError::WriteFailed;
    cached->on_disk.reset();
    cached->due = false;
    --waiting_;
  }
  return Success();
}

// Leaves changes put off with `later` waiting, unless their sector is due for another reason.
FatStatus Volume::Commit() { return WriteBack(false); }

FatStatus Volume::Flush() { return WriteBack(true); }

// Reads file data past the cache, so large files do not crowd out FAT and directory sectors.
// `into` must be a whole number of sectors.
FatStatus Volume::ReadData(uint64_t sector, std::span<uint8_t> into) {
  const uint64_t count = into.size() / SectorBytes;
  // Written as a subtraction so that a huge sector number cannot wrap around.
  if (sector >= layout_.sectors || count > layout_.sectors - sector) return FatError::Damaged;
  if (!disk_.ReadSectors(first_sector_ + sector, into)) return FatError::ReadFailed;
  // A FAT or directory sector whose change waits is newer than the disk's.
  if (waiting_ != 0) {
    for (uint64_t i = 0; i < count; ++i) {
      if (auto it = cache_.find(sector + i); it != cache_.end() && it->second->on_disk) {
        std::memcpy(into.data() + i * SectorBytes, it->second->bytes.data(), SectorBytes);
      }
    }
  }
  return Success();
}

// Writes straight to the disk, without waiting for Commit. `from` must be a whole number of
// sectors.
FatStatus Volume::WriteData(uint64_t sector, std::span<const uint8_t> from) {
  const uint64_t count = from.size() / SectorBytes;
  if (sector >= layout_.sectors || count > layout_.sectors - sector) return FatError::Damaged;
  if (!disk_.WriteSectors(first_sector_ + sector, from)) return FatError::WriteFailed;
  // A damaged FAT may hand a directory's cluster to a file: what is kept
  // must still be what the disk holds.
  for (uint64_t i = 0; i < count; ++i) {
    if (auto it = cache_.find(sector + i); it != cache_.end()) {
      std::memcpy(it->second->bytes.data(), from.data() + i * SectorBytes, SectorBytes);
      // The disk now holds newer bytes than the waiting change, so that change is dropped and no
      // longer counted.
      if (it->second->on_disk) --waiting_;
      it->second->on_disk.reset();
      it->second->due = false;
    }
  }
  return Success();
}

// A whole range of values ends a chain, so links are tested here and not compared with EndMark,
// which is just the value this code writes.
bool Volume::IsEnd(uint32_t value) const {
  switch (layout_.type) {
    case FatType::Fat12: return value >= 0xFF8;
    case FatType::Fat16: return value >= 0xFFF8;
    case FatType::Fat32: return value >= 0x0FFFFFF8;
  }
  return true;
}

uint32_t Volume::EndMark() const {
  switch (layout_.type) {
    case FatType::Fat12: return 0xFFF;
    case FatType::Fat16: return 0xFFFF;
    case FatType::Fat32: return 0x0FFFFFFF;
  }
  return 0xFFFF;
}

// Reads a cluster's entry from the active FAT copy. The caller must have checked the cluster
// number.
FatResult<uint32_t> Volume::FatEntry(uint32_t cluster) {
  const uint64_t fat = layout_.reserved_sectors + uint64_t{layout_.active_fat} * layout_.fat_sectors;
  switch (layout_.type) {
    case FatType::Fat12: {
      // Entries take one and a half bytes. Cluster 4 starts at byte 6 and uses the low 12 bits of
      // the pair; cluster 5 starts at byte 7 and uses the high 12.
      const uint32_t at = cluster + cluster / 2;
      auto low = Sector(fat + at / SectorBytes);
      if (!low.Ok()) return low.Error();
      // Copied out at once, since the next Sector call may empty the cache and end the pointer.
      const uint8_t first = (*low)[at % SectorBytes];
      // The pair can cross sectors: with 512-byte sectors, cluster 341 has its bytes at 511 and
      // 512.
      auto high = Sector(fat + (at + 1) / SectorBytes);
      if (!high.Ok()) return high.Error();
      const uint32_t pair = first | uint32_t{(*high)[(at + 1) % SectorBytes]} << 8;
      return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }
    case FatType::Fat16: {
      const uint32_t at = cluster * 2;
      auto s = Sector(fat + at / SectorBytes);
      if (!s.Ok()) return s.Error();
      return uint32_t{(*s)[at % SectorBytes]} | uint32_t{(*s)[at % SectorBytes + 1]} << 8;
    }
    case FatType::Fat32: {
      const uint32_t at = cluster * 4;
      auto s = Sector(fat + at / SectorBytes);
      if (!s.Ok()) return s.Error();
      return Dword(*s + at % SectorBytes) & 0x0FFFFFFF;
    }
  }
  return FatError::Damaged;
}

// Changes the entry in each FAT copy when they are mirrored, otherwise in the active one alone.
// The changes go through PutSector and wait in the cache.
FatStatus Volume::SetFatEntry(uint32_t cluster, uint32_t value) {
  for (uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    if (!layout_.mirrored && copy != layout_.active_fat) continue;
    const uint64_t fat = layout_.reserved_sectors + uint64_t{copy} * layout_.fat_sectors;
    std::array<uint8_t, SectorBytes> bytes{};
    // Edits a single byte, so a FAT12 entry that crosses a sector boundary needs no case of its
    // own.
    auto change = [&](uint32_t at, auto edit) -> FatStatus {
      auto s = Sector(fat + at / SectorBytes);
      if (!s.Ok()) return s.Error();
      std::memcpy(bytes.data(), *s, SectorBytes);
      edit(bytes[at % SectorBytes]);
      return PutSector(fat + at / SectorBytes, bytes);
    };
    FatStatus done = Success();
    switch (layout_.type) {
      case FatType::Fat12: {
        const uint32_t at = cluster + cluster / 2;
        const bool odd = (cluster & 1) != 0;
        // Two entries share the middle byte, so the neighbour's half is kept. Writing ABCh to an
        // odd cluster puts C in the first byte's high half and ABh in the second; to an even one,
        // BCh and then A in the low half.
        done = change(at, [&](uint8_t& b) {
          b = odd ? static_cast<uint8_t>((b & 0x0F) | (value & 0x0F) << 4) : static_cast<uint8_t>(value & 0xFF);
        });
        if (done.Ok()) {
          done = change(at + 1, [&](uint8_t& b) {
            b = odd ? static_cast<uint8_t>(value >> 4) : static_cast<uint8_t>((b & 0xF0) | ((value >> 8) & 0x0F));
          });
        }
        break;
      }
      case FatType::Fat16:
        done = change(cluster * 2, [&](uint8_t& b) { b = static_cast<uint8_t>(value); });
        if (done.Ok()) done = change(cluster * 2 + 1, [&](uint8_t& b) { b = static_cast<uint8_t>(value >> 8); });
        break;
      case FatType::Fat32: {
        const uint32_t at = cluster * 4;
        auto s = Sector(fat + at / SectorBytes);
        if (!s.Ok()) return s.Error();
        std::memcpy(bytes.data(), *s, SectorBytes);
        uint8_t* p = bytes.data() + at % SectorBytes;
        // The top four bits are reserved and stay as they are.
        PutDword(p, (Dword(p) & 0xF0000000) | (value & 0x0FFFFFFF));
        done = PutSector(fat + at / SectorBytes, bytes);
        break;
      }
    }
    if (!done.Ok()) return done;
  }
  return Success();
}

// Follows one link. 0 means the chain ends here, which is unambiguous because cluster numbers
// start at 2; other values outside the volume's clusters are Damaged.
FatResult<uint32_t> Volume::NextCluster(uint32_t cluster) {
  if (!InRange(cluster)) return FatError::Damaged;
  auto value = FatEntry(cluster);
  if (!value.Ok()) return value.Error();
  if (IsEnd(*value)) return 0u;
  if (!InRange(*value)) return FatError::Damaged;
  return *value;
}

// Finds cluster number `index` of the chain, counting from 0. Past the end it returns 0 and leaves
// the cursor on the last cluster with that cluster's index, which Write relies on to append.
FatResult<uint32_t> Volume::ClusterAt(uint32_t first, uint32_t index, ChainCursor& cursor) {
  if (!InRange(first)) return FatError::Damaged;
  // Links lead forward only. From index 5, asking for 7 takes two steps; asking for 3 starts over
  // at the first cluster and takes three.
  if (cursor.first != first || cursor.cluster == 0 || cursor.index > index) cursor = {first, 0, first};
  // No chain is longer than the volume has clusters; a loop ends here.
  if (index >= layout_.clusters) return FatError::Damaged;
  while (cursor.index < index) {
    auto next = NextCluster(cursor.cluster);
    if (!next.Ok()) return next.Error();
    if (*next == 0) return 0u;
    cursor.cluster = *next;
    ++cursor.index;
  }
  return cursor.cluster;
}

// Counts the FAT once if the number is not known, which a negative value stands for; after that
// NoteFreeChange keeps it current.
FatResult<uint32_t> Volume::FreeClusters() {
  if (free_clusters_ < 0) {
    int64_t count = 0;
    for (uint32_t c = 2; c <= layout_.LastCluster(); ++c) {
      auto value = FatEntry(c);
      if (!value.Ok()) return value.Error();
      if (*value == 0) ++count;
    }
    // Set after the whole FAT was read, so a failed count leaves the number unknown and not too
    // low.
    free_clusters_ = count;
  }
  return static_cast<uint32_t>(free_clusters_);
}

void Volume::NoteFreeChange(int64_t delta) {
  // An unknown number stays unknown; a later count reads the changes from the FAT itself.
  if (free_clusters_ >= 0) free_clusters_ += delta;
}

// Puts the hints into the cached FSInfo sector. The count is written only if Mount found a usable
// one, the next cluster in either case.
FatStatus Volume::WriteFsInfo() {
  if (layout_.fsinfo_sector == 0) return Success();
  auto s = Sector(layout_.fsinfo_sector);
  if (!s.Ok()) return s.Error();
  std::array<uint8_t, SectorBytes> bytes{};
  std::memcpy(bytes.data(), *s, SectorBytes);
  if (fsinfo_count_ && free_clusters_ >= 0) PutDword(bytes.data() + FsInfoFree, static_cast<uint32_t>(free_clusters_));
  PutDword(bytes.data() + FsInfoNext, next_free_);
  return PutSector(layout_.fsinfo_sector, bytes);
}

// Takes the first free cluster from next_free_ on and marks it as a chain's end. `previous` must
// be the last cluster of its chain, as its entry is overwritten; 0 starts a new chain.
FatResult<uint32_t> Volume::Allocate(uint32_t previous) {
  const uint32_t count = layout_.clusters;
  uint32_t cluster = InRange(next_free_) ? next_free_ : 2;
  for (uint32_t tried = 0; tried < count; ++tried) {
    auto value = FatEntry(cluster);
    if (!value.Ok()) return value.Error();
    if (*value == 0) {
      // Marked before it is linked, so the chain does not lead to an entry that still reads as
      // free.
      FatStatus marked = SetFatEntry(cluster, EndMark());
      if (!marked.Ok()) return marked.Error();
      if (previous != 0) {
        FatStatus linked = SetFatEntry(previous, cluster);
        if (!linked.Ok()) return linked.Error();
      }
      NoteFreeChange(-1);
      next_free_ = cluster < layout_.LastCluster() ? cluster + 1 : 2;
      FatStatus info = WriteFsInfo();
      if (!info.Ok()) return info.Error();
      return cluster;
    }
    // Wraps from the last cluster to 2, so each cluster is tried once before the disk counts as
    // full.
    cluster = cluster < layout_.LastCluster() ? cluster + 1 : 2;
  }
  return FatError::DiskFull;
}

// Frees `first` and what follows it. An entry before `first` is not touched; Resize sets the new
// end mark itself.
FatStatus Volume::FreeChain(uint32_t first) {
  uint32_t cluster = first;
  // Each link is cleared as it is passed, so a loop meets a free entry.
  for (uint32_t steps = 0; cluster != 0 && steps < layout_.clusters; ++steps) {
    if (!InRange(cluster)) return FatError::Damaged;
    // The link is read before it is cleared, or the rest of the chain would be lost.
    auto value = FatEntry(cluster);
    if (!value.Ok()) return value.Error();
    // In a loop 5, 6, 5 the second visit to 5 reads 0 and stops, so no cluster is counted as freed
    // twice.
    if (*value == 0) break;
    FatStatus freed = SetFatEntry(cluster, 0);
    if (!freed.Ok()) return freed;
    NoteFreeChange(+1);
    cluster = IsEnd(*value) ? 0 : *value;
  }
  return WriteFsInfo();
}

// Goes through WriteData, so sectors kept from the cluster's earlier use become zeros in the cache
// as well.
FatStatus Volume::ZeroCluster(uint32_t cluster) {
  std::vector<uint8_t> zeros(layout_.ClusterBytes(), 0);
  return WriteData(layout_.ClusterSector(cluster), zeros);
}

}  // namespace zv::fat
