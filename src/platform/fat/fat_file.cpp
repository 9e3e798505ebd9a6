// File contents: reading, writing and resizing along the cluster chain.
#include <algorithm>
#include <cstring>

#include "platform/fat/fat_volume.h"

namespace zv::fat {
namespace {

// The most bytes one disk request moves; a read of a whole contiguous
// file goes in pieces this large.
constexpr uint32_t MostRunBytes = 64 * 1024;

}  // namespace

// Copies up to into.size() bytes and returns how many, clipped at the file's size; an offset at or
// past the end gives 0, not an error. The cursor remembers the place in the chain, so reading
// onward does not walk it again from the first cluster.
FatResult<size_t> Volume::Read(const Entry& file, uint32_t offset, std::span<uint8_t> into, ChainCursor& cursor) {
  if (offset >= file.size || into.empty()) return size_t{0};
  // A file of 1000 bytes read from 900 into 512 bytes yields 100.
  const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(into.size(), file.size - offset));
  const uint32_t cluster_bytes = layout_.ClusterBytes();
  std::vector<uint8_t> buffer;
  uint32_t done = 0;
  while (done < wanted) {
    const uint32_t position = offset + done;
    const uint32_t index = position / cluster_bytes;
    auto cluster = ClusterAt(file.cluster, index, cursor);
    if (!cluster.Ok()) return cluster.Error();
    if (*cluster == 0) return FatError::Damaged;  // the chain ends before the size does
    // Clusters that follow each other on the disk go in one request.
    uint32_t run = 1;
    const uint32_t within = position % cluster_bytes;
    // The run grows while it falls short of what is wanted and one more cluster still fits in 64
    // KiB: up to 16 clusters of 4 KiB. A cluster larger than that goes alone.
    while (uint64_t{run} * cluster_bytes - within < wanted - done && uint64_t{run + 1} * cluster_bytes <= MostRunBytes) {
      ChainCursor ahead = cursor;
      auto next = ClusterAt(file.cluster, index + run, ahead);
      // A gap, an error or the chain's end just ends the run here; more bytes are still wanted, so
      // the next round asks for the same cluster and deals with it.
      if (!next.Ok() || *next != *cluster + run) break;
      cursor = ahead;
      ++run;
    }
    const uint32_t take = std::min<uint32_t>(wanted - done, run * cluster_bytes - within);
    const uint32_t first_sector = within / SectorBytes;
    // Counts the sectors touched, partial ones included. With 512-byte sectors, 100 bytes from 500
    // on end at 600 and touch two.
    const uint32_t sectors = (within + take + SectorBytes - 1) / SectorBytes - first_sector;
    buffer.resize(size_t{sectors} * SectorBytes);
    FatStatus read = ReadData(layout_.ClusterSector(*cluster) + first_sector, buffer);
    if (!read.Ok()) return read.Error();
    std::memcpy(into.data() + done, buffer.data() + within % SectorBytes, take);
    done += take;
  }
  return size_t{done};
}

// Gathers data for neighbouring clusters into `run`, extending the chain as needed, then updates
// size and slot. Returns the bytes that reached the disk, which may be fewer than given. With
// `from` empty it only fills the gap up to `offset`; Resize grows files that way.
FatResult<size_t> Volume::Write(Directory& dir, size_t index, uint32_t offset, std::span<const uint8_t> from,
                                ChainCursor& cursor) {
  if (index >= dir.entries.size() || dir.entries[index].removed) return FatError::NotFound;
  // A write past the end fills the gap with zeros first.
  if (offset > dir.entries[index].size) {
    std::vector<uint8_t> zeros(std::min<uint32_t>(offset - dir.entries[index].size, MostRunBytes), 0);
    while (dir.entries[index].size < offset) {
      const uint32_t at = dir.entries[index].size;
      const uint32_t gap = std::min<uint32_t>(offset - at, static_cast<uint32_t>(zeros.size()));
      // Starts exactly at the present size, so the inner call finds no gap and goes no deeper.
      auto filled = Write(dir, index, at, std::span<const uint8_t>(zeros).first(gap), cursor);
      if (!filled.Ok()) return filled.Error();
      if (*filled < gap) return size_t{0};  // the disk is full
    }
  }
  const uint32_t cluster_bytes = layout_.ClusterBytes();
  const uint32_t old_size = dir.entries[index].size;
  std::vector<uint8_t> run;  // data for sectors from run_sector on, not yet written
  uint64_t run_sector = 0;
  uint32_t run_done = 0;     // bytes of `from` done before the run
  // Keeps the end within the 32-bit size field: at offset FFFFFFF0h, 15 more bytes fit.
  const auto wanted = static_cast<uint32_t>(std::min<uint64_t>(from.size(), 0xFFFFFFFFull - offset));
  uint32_t done = 0;
  FatError stop = FatError::None;
  while (done < wanted) {
    Entry& file = dir.entries[index];
    const uint32_t position = offset + done;
    const uint32_t chain_index = position / cluster_bytes;
    uint32_t cluster = 0;
    if (file.cluster == 0) {
      auto first = Allocate(0);
      if (!first.Ok()) {
        stop = first.Error();
        break;
      }
      file.cluster = *first;
      cursor = {file.cluster, 0, file.cluster};
      cluster = *first;
      // The gap is filled by now, so needing a later cluster when the entry has none means its
      // size and chain disagree.
      if (chain_index != 0) {
        stop = FatError::Damaged;
        break;
      }
    } else {
      auto at = ClusterAt(file.cluster, chain_index, cursor);
      if (!at.Ok()) {
        stop = at.Error();
        break;
      }
      cluster = *at;
      // Past the chain's end: the cursor stands on its last cluster.
      while (cluster == 0 && cursor.index < chain_index) {
        // ClusterAt left the cursor on the last cluster, which is the one Allocate has to link
        // from.
        auto added = Allocate(cursor.cluster);
        if (!added.Ok()) break;
        cursor = {file.cluster, cursor.index + 1, *added};
        if (cursor.index == chain_index) cluster = *added;
      }
      if (cluster == 0) {
        stop = FatError::DiskFull;
        break;
      }
    }
    const uint32_t within = position % cluster_bytes;
    const uint32_t take = std::min<uint32_t>(wanted - done, cluster_bytes - within);
    const uint32_t first_sector = within / SectorBytes;
    const uint32_t sectors = (within + take + SectorBytes - 1) / SectorBytes - first_sector;
    const uint64_t sector = layout_.ClusterSector(cluster) + first_sector;
    // Clusters that follow each other on the disk go in one request.
    if (!run.empty() && (run_sector + run.size() / SectorBytes != sector || run.size() + cluster_bytes > MostRunBytes)) {
      // The run ends because the next piece is not adjacent or might take it past 64 KiB.
      FatStatus written = WriteData(run_sector, run);
      if (!written.Ok()) {
        stop = written.Error();
        // The bytes gathered in this run are not on the disk, so they do not count as done.
        done = run_done;
        run.clear();
        break;
      }
      run.clear();
    }
    if (run.empty()) {
      run_sector = sector;
      run_done = done;
    }
    const size_t at = run.size();
    run.resize(at + size_t{sectors} * SectorBytes);
    std::span<uint8_t> piece = std::span<uint8_t>(run).subspan(at);
    // Pieces after the first start on a cluster boundary, so what is read here never overlaps data
    // still waiting in `run`.
    if (within % SectorBytes != 0 || take % SectorBytes != 0) {
      // Only part of a sector changes: the rest stays what it was.
      FatStatus read = ReadData(sector, piece);
      if (!read.Ok()) {
        stop = read.Error();
        // Drops the piece that could not be read; earlier pieces of the run are still written
        // after the loop.
        run.resize(at);
        break;
      }
    }
    std::memcpy(piece.data() + within % SectorBytes, from.data() + done, take);
    done += take;
    if (position + take > file.size) file.size = position + take;
  }
  // Also reached when the loop stopped early, so data gathered before a full disk is still
  // written.
  if (!run.empty()) {
    FatStatus written = WriteData(run_sector, run);
    if (!written.Ok()) {
      if (stop == FatError::None) stop = written.Error();
      done = run_done;
    }
  }
  // The size never counts bytes that did not reach the disk.
  dir.entries[index].size = std::max(old_size, std::min(dir.entries[index].size, offset + done));
  // Written even after a failure, since the entry may have gained its first cluster or a larger
  // size.
  FatStatus entry = WriteSlot(dir, dir.entries[index]);
  if (!entry.Ok()) return entry.Error();
  // An error is returned only if no byte was written; otherwise the short count tells. A full disk
  // shows as a short count even at 0.
  if (stop != FatError::None && stop != FatError::DiskFull && done == 0) return stop;
  return size_t{done};
}

// Grows through Write, which fills with zeros, or shrinks by cutting the chain behind the last
// cluster kept. The cursor is reset when shrinking.
FatStatus Volume::Resize(Directory& dir, size_t index, uint32_t size, ChainCursor& cursor) {
  if (index >= dir.entries.size() || dir.entries[index].removed) return FatError::NotFound;
  if (size > dir.entries[index].size) {
    auto grown = Write(dir, index, size, {}, cursor);
    if (!grown.Ok()) return grown.Error();
    // Write reports a full disk as 0 bytes, not as an error, so the size reached is what tells.
    return dir.entries[index].size == size ? Success() : FatStatus(FatError::DiskFull);
  }
  Entry& file = dir.entries[index];
  // It may stand on a cluster that is about to be freed.
  cursor = {};
  const uint32_t keep = (size + layout_.ClusterBytes() - 1) / layout_.ClusterBytes();
  if (file.cluster != 0) {
    if (keep == 0) {
      FatStatus freed = FreeChain(file.cluster);
      if (!freed.Ok()) return freed;
      file.cluster = 0;
    } else {
      auto last = ClusterAt(file.cluster, keep - 1, cursor);
      if (!last.Ok()) return last.Error();
      // 0 means the chain is already shorter than the clusters to keep, so there is nothing to
      // cut.
      if (*last != 0) {
        // The link has to be read before the end mark replaces it. If it cannot be followed, the
        // mark is still set and the chain ends here.
        auto rest = NextCluster(*last);
        if (rest.Ok() && *rest != 0) {
          FatStatus freed = FreeChain(*rest);
          if (!freed.Ok()) return freed;
        }
        FatStatus ended = SetFatEntry(*last, EndMark());
        if (!ended.Ok()) return ended;
      }
    }
  }
  file.size = size;
  cursor = {};
  return WriteSlot(dir, file);
}

}  // namespace zv::fat
