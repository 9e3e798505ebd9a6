// Mounts the FAT partitions of a random disk (and the disk itself, as a
// diskette would be) and works on them the way DOS does: every directory
// listed, every file read, a file made, written, renamed, cut and deleted,
// a directory made and removed. Only FatError may come of it: no crash, no
// hang, and no sector written outside the partition being worked on.
//
// Input: the disk's first sectors; the rest of its 128 MiB read as
// zeros. Writes go to a copy and are seen by later reads.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/fat/fat_volume.h"
#include "platform/fat/partition_table.h"

namespace {

using namespace zv::fat;

constexpr uint64_t DiskSectors = uint64_t{1} << 18;

class FuzzDisk : public SectorDevice {
 public:
  FuzzDisk(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

  bool ReadSectors(uint64_t lba, std::span<uint8_t> into) override {
    const uint64_t count = into.size() / SectorBytes;
    if (lba >= DiskSectors || count > DiskSectors - lba) return false;
    for (uint64_t i = 0; i < count; ++i) {
      uint8_t* to = into.data() + i * SectorBytes;
      if (auto it = written_.find(lba + i); it != written_.end()) {
        std::memcpy(to, it->second.data(), SectorBytes);
        continue;
      }
      const uint64_t at = (lba + i) * SectorBytes;
      std::memset(to, 0, SectorBytes);
      if (at < bytes_.size()) std::memcpy(to, bytes_.data() + at, std::min<uint64_t>(SectorBytes, bytes_.size() - at));
    }
    return true;
  }

  bool WriteSectors(uint64_t lba, std::span<const uint8_t> from) override {
    const uint64_t count = from.size() / SectorBytes;
    if (lba < low_ || lba + count > high_) std::abort();  // outside the partition
    if (lba >= DiskSectors || count > DiskSectors - lba) return false;
    for (uint64_t i = 0; i < count; ++i) {
      auto& sector = written_[lba + i];
      sector.assign(from.data() + i * SectorBytes, from.data() + (i + 1) * SectorBytes);
    }
    return true;
  }

  void Allow(uint64_t first, uint64_t sectors) {
    low_ = first;
    high_ = first + sectors;
  }

 private:
  std::vector<uint8_t> bytes_;
  std::map<uint64_t, std::vector<uint8_t>> written_;
  uint64_t low_ = 0;
  uint64_t high_ = 0;
};

void Walk(Volume& volume, Directory& dir, int depth, size_t& budget) {
  std::vector<uint8_t> buffer(4096);
  for (size_t i = 0; i < dir.entries.size() && budget > 0; ++i, --budget) {
    const Entry entry = dir.entries[i];
    if (entry.removed) continue;
    if (entry.IsDirectory()) {
      if (depth >= 8) continue;
      auto sub = volume.OpenSubdirectory(entry);
      if (sub.Ok()) Walk(volume, **sub, depth + 1, budget);
      continue;
    }
    ChainCursor cursor;
    for (uint32_t at = 0; at < entry.size && at < 64 * 1024;) {
      auto n = volume.Read(entry, at, buffer, cursor);
      if (!n.Ok() || *n == 0) break;
      at += static_cast<uint32_t>(*n);
    }
    volume.Update(dir, i, entry.attributes ^ attribute::ReadOnly, entry.time, entry.date);
    volume.Update(dir, i, entry.attributes, entry.time, entry.date);
  }
}

void Exercise(FuzzDisk& disk, uint64_t first, uint64_t sectors) {
  disk.Allow(first, sectors);
  auto mounted = Volume::Mount(disk, first, sectors);
  if (!mounted.Ok()) return;
  Volume& volume = **mounted;
  auto root = volume.OpenDirectory(volume.RootKey());
  if (!root.Ok()) return;
  size_t budget = 2000;
  Walk(volume, **root, 0, budget);

  Directory& dir = **root;
  std::vector<uint8_t> data(3000, 0x5A);
  auto made = volume.Create(dir, ShortNameOf("FUZZ.DAT"), attribute::Archive, 0, 0x2A21);
  if (made.Ok()) {
    ChainCursor cursor;
    volume.Write(dir, *made, 0, data, cursor);
    volume.Write(dir, *made, 10000, data, cursor);
    volume.Resize(dir, *made, 700, cursor);
    auto moved = volume.Move(dir, *made, dir, ShortNameOf("FUZZ2.DAT"));
    if (moved.Ok()) volume.Remove(dir, *moved);
  }
  auto sub = volume.MakeDirectory(dir, ShortNameOf("FUZZDIR"), 0, 0x2A21);
  if (sub.Ok()) volume.Remove(dir, *sub);
  if (!dir.entries.empty()) volume.Remove(dir, 0);
  volume.FreeClusters();
  volume.Flush();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4 * 1024 * 1024) return 0;
  FuzzDisk disk(data, size);
  for (const Partition& p : ListPartitions(disk)) {
    if (IsFatPartitionType(p.type)) Exercise(disk, p.first_sector, p.sectors);
  }
  FuzzDisk whole(data, size);
  Exercise(whole, 0, DiskSectors);
  return 0;
}
