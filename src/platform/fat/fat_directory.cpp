// Directories: listing, and the slots behind creates, deletes and renames.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "platform/fat/fat_volume.h"

namespace zv::fat {
namespace {

constexpr uint32_t SlotsPerSector = SectorBytes / slot::Bytes;
// DOS lets a directory grow to 65536 slots (2 MiB); a chain longer than
// that is no directory.
constexpr uint32_t MostSlots = 65536;
// A long name has at most 20 parts in front of its short entry.
constexpr uint32_t MostLongNameSlots = 20;

// All 11 bytes go in, padding included; Directory::IndexOf builds its key the same way, and the
// two must stay alike or lookups miss.
std::string Key(const ShortName& name) { return std::string(name.begin(), name.end()); }

}  // namespace

// Gathers the directory's sectors first, then decodes slots up to the end mark. Key 0 on FAT12 and
// FAT16 means the fixed root area; otherwise the key is a first cluster whose chain is followed.
FatResult<std::unique_ptr<Directory>> Volume::List(uint32_t key) {
  auto dir = std::make_unique<Directory>();
  dir->cluster = key;
  if (key == 0 && layout_.type != FatType::Fat32) {
    const uint32_t sectors = (layout_.root_entries + SlotsPerSector - 1) / SlotsPerSector;
    for (uint32_t i = 0; i < sectors; ++i) dir->sectors.push_back(layout_.root_sector + i);
  } else {
    if (!InRange(key)) return FatError::Damaged;
    // With 4 KiB clusters a cluster holds 128 slots, so the chain may have 65536 / 128 = 512
    // clusters. The max keeps one cluster allowed where a single one holds more than 65536 slots.
    const uint32_t most_clusters = std::max<uint32_t>(1, MostSlots / (layout_.ClusterBytes() / slot::Bytes));
    uint32_t cluster = key;
    for (uint32_t count = 0; cluster != 0; ++count) {
      if (count >= most_clusters) return FatError::Damaged;  // a loop, or far too long
      for (uint32_t i = 0; i < layout_.sectors_per_cluster; ++i) {
        dir->sectors.push_back(layout_.ClusterSector(cluster) + i);
      }
      auto next = NextCluster(cluster);
      if (!next.Ok()) return next.Error();
      cluster = *next;
    }
  }
  const bool fat32 = layout_.type == FatType::Fat32;
  // Stands if no end mark turns up: the directory is then used to its last slot, and FreeSlot has
  // to grow it once no deleted slot is left.
  dir->end_slot = dir->Slots();
  for (uint32_t s = 0; s < dir->Slots(); ++s) {
    const uint64_t sector = dir->sectors[s / SlotsPerSector];
    auto bytes = Sector(sector);
    if (!bytes.Ok()) return bytes.Error();
    const uint16_t offset = static_cast<uint16_t>((s % SlotsPerSector) * slot::Bytes);
    std::span<const uint8_t> slot_bytes(*bytes + offset, slot::Bytes);
    const SlotKind kind = KindOfSlot(slot_bytes);
    if (kind == SlotKind::End) {
      dir->end_slot = s;
      break;
    }
    // Slots are visited in rising order, so the list starts out sorted; MarkSlotFree keeps it so.
    if (kind == SlotKind::Free) dir->free_slots.push_back(s);
    if (kind != SlotKind::Used) continue;
    Entry entry = DecodeSlot(slot_bytes, fat32);
    // The position is kept with the entry so that WriteSlot can go straight to the slot without a
    // search.
    entry.slot = s;
    entry.sector = sector;
    entry.offset = offset;
    // Of two entries with one name DOS finds the first.
    if (dir->by_name.emplace(Key(entry.name), dir->entries.size()).second) dir->entries.push_back(entry);
  }
  return dir;
}

// Lists a directory once and hands out the same object for that key afterwards, so changes made
// through one caller are seen by the others. The pointer belongs to directories_ and ends when
// Remove erases the directory.
FatResult<Directory*> Volume::OpenDirectory(uint32_t key) {
  if (auto it = directories_.find(key); it != directories_.end()) return it->second.get();
  auto listed = List(key);
  if (!listed.Ok()) return listed.Error();
  // Taken before the move below, which leaves `listed` without the object.
  Directory* dir = listed->get();
  directories_.emplace(key, std::move(*listed));
  return dir;
}

FatResult<Directory*> Volume::OpenSubdirectory(const Entry& entry) {
  if (!entry.IsDirectory() || !InRange(entry.cluster)) return FatError::Damaged;
  // A subdirectory that leads back to the root would make paths endless.
  if (entry.cluster == RootKey()) return FatError::Damaged;
  return OpenDirectory(entry.cluster);
}

// Rewrites one slot inside a copy of its sector, so its neighbours stay as they are. With `later`
// set, PutSector keeps the change but does not make the sector due for the next Commit.
FatStatus Volume::WriteSlot(const Directory& dir, const Entry& entry, bool later) {
  (void)dir;
  auto s = Sector(entry.sector);
  if (!s.Ok()) return s.Error();
  std::array<uint8_t, SectorBytes> bytes{};
  std::memcpy(bytes.data(), *s, SectorBytes);
  EncodeSlot(entry, std::span<uint8_t>(bytes).subspan(entry.offset, slot::Bytes), layout_.type == FatType::Fat32);
  return PutSector(entry.sector, bytes, later);
}

// Changes the slot's first byte on the volume and notes the slot as free. The entry list and
// by_name are left to the caller.
FatStatus Volume::MarkSlotFree(Directory& dir, uint32_t slot_number) {
  const uint64_t sector = dir.sectors[slot_number / SlotsPerSector];
  auto s = Sector(sector);
  if (!s.Ok()) return s.Error();
  std::array<uint8_t, SectorBytes> bytes{};
  std::memcpy(bytes.data(), *s, SectorBytes);
  // With 16 slots to a sector, slot 35 is in the directory's sector 2 at offset 3 * 32 = 96.
  bytes[(slot_number % SlotsPerSector) * slot::Bytes] = slot::Deleted;
  FatStatus put = PutSector(sector, bytes);
  if (!put.Ok()) return put;
  // Inserted in order, so that FreeSlot keeps handing out the lowest free slot first.
  dir.free_slots.insert(std::lower_bound(dir.free_slots.begin(), dir.free_slots.end(), slot_number), slot_number);
  return Success();
}

// Frees the long name parts in front of a short entry, walking back from slot_number, which is
// itself left alone. The walk ends at the first slot of another kind, at the directory's start or
// after 20 parts.
FatStatus Volume::DropLongName(Directory& dir, uint32_t slot_number) {
  for (uint32_t n = 0; n < MostLongNameSlots && slot_number > 0; ++n) {
    const uint32_t before = --slot_number;
    auto s = Sector(dir.sectors[before / SlotsPerSector]);
    if (!s.Ok()) return s.Error();
    std::span<const uint8_t> bytes(*s + (before % SlotsPerSector) * slot::Bytes, slot::Bytes);
    if (KindOfSlot(bytes) != SlotKind::LongName) break;
    FatStatus freed = MarkSlotFree(dir, before);
    if (!freed.Ok()) return freed;
  }
  return Success();
}

// Picks the slot for a new entry: the lowest deleted one, else the one at the end mark, adding a
// cluster when the directory has no room left. Nothing is written into the chosen slot here;
// AddEntry does that.
FatResult<uint32_t> Volume::FreeSlot(Directory& dir) {
  if (!dir.free_slots.empty()) {
    const uint32_t s = dir.free_slots.front();
    dir.free_slots.erase(dir.free_slots.begin());
    return s;
  }
  if (dir.end_slot >= dir.Slots()) {
    // The FAT12 and FAT16 root is a fixed run of sectors with no chain to extend.
    if (dir.cluster == 0 && layout_.type != FatType::Fat32) return FatError::DirectoryFull;
    if (dir.Slots() + layout_.ClusterBytes() / slot::Bytes > MostSlots) return FatError::DirectoryFull;
    const uint64_t last_sector = dir.sectors.back();
    // Turns the directory's last sector back into its cluster number, which Allocate needs for
    // linking. With data_sector 100 and 8 sectors to a cluster, sector 123 gives 23 / 8 = 2, plus
    // 2 because cluster numbers start at 2: cluster 4.
    const auto last = static_cast<uint32_t>((last_sector - layout_.data_sector) / layout_.sectors_per_cluster + 2);
    auto added = Allocate(last);
    if (!added.Ok()) return added.Error() == FatError::DiskFull ? FatError::DirectoryFull : added.Error();
    // Old contents of the cluster would otherwise be read as entries; a slot of zeros is an end
    // mark.
    FatStatus zeroed = ZeroCluster(*added);
    if (!zeroed.Ok()) return zeroed.Error();
    for (uint32_t i = 0; i < layout_.sectors_per_cluster; ++i) {
      dir.sectors.push_back(layout_.ClusterSector(*added) + i);
    }
  }
  // Takes the slot that held the end mark, so the mark has to move one slot on.
  const uint32_t s = dir.end_slot++;
  // The slot after the last used one must mark the end, or whatever lies
  // there would show up as entries.
  if (dir.end_slot < dir.Slots()) {
    const uint64_t sector = dir.sectors[dir.end_slot / SlotsPerSector];
    auto bytes = Sector(sector);
    if (!bytes.Ok()) return bytes.Error();
    const size_t at = (dir.end_slot % SlotsPerSector) * slot::Bytes;
    // A slot that already starts with zero needs no write, as in a cluster just zeroed above.
    if ((*bytes)[at] != slot::EndMark) {
      std::array<uint8_t, SectorBytes> copy{};
      std::memcpy(copy.data(), *bytes, SectorBytes);
      std::fill_n(copy.begin() + at, slot::Bytes, 0);
      FatStatus put = PutSector(sector, copy);
      if (!put.Ok()) return put.Error();
    }
  }
  return s;
}

// Writes `entry` into a free slot and then adds it to the lists, returning its index in
// dir.entries. The slot, sector and offset it came with are replaced. The name must not be in use
// yet; Create, MakeDirectory and Move check that beforehand.
FatResult<size_t> Volume::AddEntry(Directory& dir, Entry entry) {
  auto s = FreeSlot(dir);
  if (!s.Ok()) return s.Error();
  entry.slot = *s;
  entry.sector = dir.sectors[*s / SlotsPerSector];
  entry.offset = static_cast<uint16_t>((*s % SlotsPerSector) * slot::Bytes);
  entry.removed = false;
  // Fetched after FreeSlot, which may have just moved the end mark within this same sector.
  auto sector = Sector(entry.sector);
  if (!sector.Ok()) return sector.Error();
  std::array<uint8_t, SectorBytes> bytes{};
  std::memcpy(bytes.data(), *sector, SectorBytes);
  std::span<uint8_t> fresh = std::span<uint8_t>(bytes).subspan(entry.offset, slot::Bytes);
  // A reused slot still holds the old entry, and EncodeSlot leaves the creation stamp, access date
  // and reserved byte alone, so they are cleared first.
  std::fill(fresh.begin(), fresh.end(), 0);
  EncodeSlot(entry, fresh, layout_.type == FatType::Fat32);
  fresh[slot::CreateTime] = static_cast<uint8_t>(entry.time);
  fresh[slot::CreateTime + 1] = static_cast<uint8_t>(entry.time >> 8);
  fresh[slot::CreateDate] = fresh[slot::AccessDate] = static_cast<uint8_t>(entry.date);
  fresh[slot::CreateDate + 1] = fresh[slot::AccessDate + 1] = static_cast<uint8_t>(entry.date >> 8);
  // The lists change only once this has worked, so on failure they do not show an entry that has
  // no slot.
  FatStatus put = PutSector(entry.sector, bytes);
  if (!put.Ok()) return put.Error();
  const size_t index = dir.entries.size();
  dir.by_name[Key(entry.name)] = index;
  dir.entries.push_back(entry);
  return index;
}

// Cluster and size stay 0, the form of an empty file; the first Write with data allocates its
// first cluster.
FatResult<size_t> Volume::Create(Directory& dir, const ShortName& name, uint8_t attributes, uint16_t time,
                                 uint16_t date) {
  if (dir.Find(name) != nullptr) return FatError::Exists;
  Entry entry;
  entry.name = name;
  entry.attributes = attributes;
  entry.time = time;
  entry.date = date;
  return AddEntry(dir, entry);
}

// Fills the new cluster before the parent gets its entry, so the entry does not lead to leftover
// data. If either step fails, the cluster is given back.
FatResult<size_t> Volume::MakeDirectory(Directory& dir, const ShortName& name, uint16_t time, uint16_t date) {
  if (dir.Find(name) != nullptr) return FatError::Exists;
  auto cluster = Allocate(0);
  if (!cluster.Ok()) return cluster.Error();
  // All zeros, so the slot after "." and ".." is the end mark.
  std::vector<uint8_t> first(layout_.ClusterBytes(), 0);
  const bool fat32 = layout_.type == FatType::Fat32;
  Entry dot;
  dot.name.fill(' ');
  dot.name[0] = '.';
  dot.attributes = attribute::Directory;
  dot.time = time;
  dot.date = date;
  dot.cluster = *cluster;
  EncodeSlot(dot, std::span<uint8_t>(first).subspan(0, slot::Bytes), fat32);
  Entry dotdot = dot;
  dotdot.name[1] = '.';
  // A parent that is the root is written as 0 in "..", on FAT32 too, where the root has a cluster
  // of its own.
  dotdot.cluster = dir.cluster == RootKey() ? 0 : dir.cluster;
  EncodeSlot(dotdot, std::span<uint8_t>(first).subspan(slot::Bytes, slot::Bytes), fat32);
  FatStatus written = WriteData(layout_.ClusterSector(*cluster), first);
  if (written.Ok()) {
    Entry entry = dot;
    entry.name = name;
    auto added = AddEntry(dir, entry);
    if (added.Ok()) return added;
    written = added.Error();
  }
  FreeChain(*cluster);
  return written.Error();
}

FatStatus Volume::Remove(Directory& dir, size_t index) {
  if (index >= dir.entries.size() || dir.entries[index].removed) return FatError::NotFound;
  const Entry entry = dir.entries[index];
  if (entry.IsDirectory()) {
    auto sub = OpenSubdirectory(entry);
    if (sub.Ok()) {
      // Removed entries remain in the list, so an empty list is not the test; one entry still in
      // use is enough to refuse.
      if (std::any_of((*sub)->entries.begin(), (*sub)->entries.end(), [](const Entry& e) { return !e.removed; })) {
        return FatError::NotEmpty;
      }
      // The cluster can soon belong to something else, and a listing kept under its number would
      // then be out of date.
      directories_.erase(entry.cluster);
    } else if (sub.Error() != FatError::Damaged) {
      return sub.Error();
    }
  }
  FatStatus freed = MarkSlotFree(dir, entry.slot);
  if (!freed.Ok()) return freed;
  dir.entries[index].removed = true;
  dir.by_name.erase(Key(entry.name));
  FatStatus dropped = DropLongName(dir, entry.slot);
  if (!dropped.Ok()) return dropped;
  if (entry.cluster != 0) return FreeChain(entry.cluster);
  return Success();
}

// Moves or renames without touching file contents: the new slot names the same chain. Within one
// directory the slot is rewritten and the index stays. Otherwise a slot is added to `to`, and the
// returned index counts there. Renaming to the present name gives Exists, since Find meets the
// entry itself.
FatResult<size_t> Volume::Move(Directory& dir, size_t index, Directory& to, const ShortName& name) {
  if (index >= dir.entries.size() || dir.entries[index].removed) return FatError::NotFound;
  if (to.Find(name) != nullptr) return FatError::Exists;
  Entry entry = dir.entries[index];
  if (&dir == &to) {
    dir.by_name.erase(Key(entry.name));
    entry.name = name;
    dir.entries[index] = entry;
    dir.by_name[Key(name)] = index;
    FatStatus written = WriteSlot(dir, entry);
    if (!written.Ok()) return written.Error();
    // The long name parts belong to the old name and must not stay in front of the new one.
    FatStatus dropped = DropLongName(dir, entry.slot);
    if (!dropped.Ok()) return dropped.Error();
    return index;
  }
  entry.name = name;
  // The new slot comes before the old one is freed, so a full target directory leaves the source
  // as it was.
  auto added = AddEntry(to, entry);
  if (!added.Ok()) return added.Error();
  if (entry.IsDirectory() && InRange(entry.cluster)) {
    // Its ".." names the new parent.
    auto s = Sector(layout_.ClusterSector(entry.cluster));
    if (s.Ok()) {
      std::array<uint8_t, SectorBytes> bytes{};
      std::memcpy(bytes.data(), *s, SectorBytes);
      std::span<uint8_t> dotdot = std::span<uint8_t>(bytes).subspan(slot::Bytes, slot::Bytes);
      if (dotdot[0] == '.' && dotdot[1] == '.') {
        // Decoded and encoded again with a new cluster alone, so the stamps of ".." survive.
        Entry parent = DecodeSlot(dotdot, layout_.type == FatType::Fat32);
        parent.cluster = to.cluster == RootKey() ? 0 : to.cluster;
        EncodeSlot(parent, dotdot, layout_.type == FatType::Fat32);
        FatStatus put = PutSector(layout_.ClusterSector(entry.cluster), bytes);
        if (!put.Ok()) return put.Error();
      }
    }
  }
  // The two directories differ here, so AddEntry has not changed dir.entries and the index still
  // holds.
  FatStatus freed = MarkSlotFree(dir, dir.entries[index].slot);
  if (!freed.Ok()) return freed.Error();
  dir.entries[index].removed = true;
  dir.by_name.erase(Key(dir.entries[index].name));
  FatStatus dropped = DropLongName(dir, dir.entries[index].slot);
  if (!dropped.Ok()) return dropped.Error();
  return added;
}

FatStatus Volume::Update(Directory& dir, size_t index, uint8_t attributes, uint16_t time, uint16_t date) {
  if (index >= dir.entries.size() || dir.entries[index].removed) return FatError::NotFound;
  Entry& entry = dir.entries[index];
  // Compared before the fields are overwritten. A change of attributes alone is passed as `later`,
  // so by itself it waits for Flush; new stamps make the sector due at the next Commit.
  const bool attributes_alone = entry.time == time && entry.date == date;
  entry.attributes = attributes;
  entry.time = time;
  entry.date = date;
  return WriteSlot(dir, entry, attributes_alone);
}

}  // namespace zv::fat
