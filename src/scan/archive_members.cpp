/*
 * Recognises zip and 7z data by its first bytes and hands each regular member, unpacked or with an
 * error text, to a visitor. libarchive pulls the packed bytes through the ArchiveSource callbacks,
 * which share one read position. Unpack collects a member in memory or in a spill file and charges
 * each piece to the caller's budget. Trouble with the archive as a whole is reported as a member
 * with no name and no bytes.
 */
#include "scan/archive_members.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace zv::scan {
namespace {

// Members up to this size are unpacked in memory; larger ones go to a
// temporary file, so that the jobs' memory stays flat.
constexpr std::size_t InMemoryBytes = 32u << 20;
// An image larger than any disk of the time is not unpacked at all: it
// would only fill the temporary folder (an archive bomb does just that).
constexpr uint64_t LargestMemberBytes = uint64_t{16} << 30;

constexpr std::size_t ReadBlockBytes = 64u << 10;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive may have no text for an error, and a null pointer must not reach std::string.
std::string ArchiveError(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "damaged archive";
}

// The archive's bytes as libarchive asks for them: read in blocks, with
// seeks for the formats that keep their index at the end (7z).
class ArchiveSource {
 public:
  // Keeps a reference, so the image must outlive the source.
  explicit ArchiveSource(const ImageBytes& bytes) : bytes_(bytes), block_(ReadBlockBytes) {}

  static la_ssize_t Read(archive* a, void* self, const void** buffer) {
    auto& source = *static_cast<ArchiveSource*>(self);
    const uint64_t size = source.bytes_.Size();
    // The inner min keeps the unsigned subtraction from wrapping if the position lies past the
    // end. An archive of 100,000 bytes is handed out as 65,536, then 34,464, then 0, which
    // libarchive takes as the end.
    const auto count = static_cast<std::size_t>(std::min<uint64_t>(source.block_.size(), size - std::min(size, source.at_)));
    *buffer = source.block_.data();
    if (count == 0) return 0;
    if (!source.bytes_.ReadAt(source.at_, std::span(source.block_.data(), count))) {
      archive_set_error(a, EIO, "cannot read the archive");
      return -1;
    }
    source.at_ += count;
    return static_cast<la_ssize_t>(count);
  }
  static la_int64_t Skip(archive*, void* self, la_int64_t request) {
    auto& source = *static_cast<ArchiveSource*>(self);
    const uint64_t size = source.bytes_.Size();
    // A negative request counts as 0 and a long one stops at the end of the image; the return
    // value tells libarchive how far the position really moved.
    const uint64_t skipped = std::min<uint64_t>(static_cast<uint64_t>(std::max<la_int64_t>(request, 0)),
                                                size - std::min(size, source.at_));
    source.at_ += skipped;
    return static_cast<la_int64_t>(skipped);
  }
  static la_int64_t Seek(archive*, void* self, la_int64_t offset, int whence) {
    auto& source = *static_cast<ArchiveSource*>(self);
    const auto size = static_cast<la_int64_t>(source.bytes_.Size());
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<la_int64_t>(source.at_);
    if (whence == SEEK_END) base = size;
    const la_int64_t target = base + offset;
    // The end itself is a valid target, one byte past it is not. With 1,000 bytes, SEEK_END and
    // -22 give 978.
    if (target < 0 || target > size) return ARCHIVE_FATAL;
    source.at_ = static_cast<uint64_t>(target);
    return target;
  }

 private:
  const ImageBytes& bytes_;
  std::vector<uint8_t> block_;
  uint64_t at_ = 0;
};

// Rounds down to whole GiB.
std::string Gib(uint64_t bytes) { return std::to_string(bytes >> 30) + " GiB"; }

// The member's data; null and `error` set when it cannot be read.
std::unique_ptr<ImageBytes> Unpack(archive* a, UnpackBudget& budget, std::string& error) {
  std::vector<uint8_t> memory;
  std::unique_ptr<SpillFile> spill;
  std::vector<uint8_t> block(ReadBlockBytes);
  uint64_t total = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(a, block.data(), block.size());
    if (got == 0) break;
    if (got < 0) {
      error = "cannot unpack: " + ArchiveError(a);
      return nullptr;
    }
    const auto piece = std::span<const uint8_t>(block.data(), static_cast<std::size_t>(got));
    // Counts the bytes that really come out, so the limit does not depend on the size the archive
    // states. It is tested before the budget, so the piece that crosses it is not charged.
    total += piece.size();
    if (total > LargestMemberBytes) {
      error = "larger than " + Gib(LargestMemberBytes) + " unpacked: not scanned";
      return nullptr;
    }
    if (!budget.Take(piece.size())) {
      error = "not unpacked: the archive unpacks to more than " + Gib(budget.Limit()) +
              " with the archives inside it (an archive bomb?)";
      return nullptr;
    }
    // A member of exactly 32 MiB still stays in memory; the first piece beyond that moves it to
    // the file.
    if (!spill && memory.size() + piece.size() > InMemoryBytes) {
      spill = std::make_unique<SpillFile>();
      // What was collected so far goes in first, so that the file keeps the member's byte order.
      if (!spill->Ok() || !spill->Append(memory)) {
        error = "cannot unpack: no room for a temporary file";
        return nullptr;
      }
      // Swapping with an empty vector gives the memory back, where clear() would keep its
      // capacity.
      std::vector<uint8_t>().swap(memory);
    }
    if (spill) {
      if (!spill->Append(piece)) {
        error = "cannot unpack: no room for a temporary file";
        return nullptr;
      }
    } else {
      memory.insert(memory.end(), piece.begin(), piece.end());
    }
  }
  // A member without data never enters the loop's storing part and leaves as an empty MemoryBytes.
  if (spill) return spill->Finish();
  return MemoryBytes(std::move(memory));
}

}  // namespace

ArchiveFormat DetectArchive(std::span<const uint8_t> head) {
  auto starts = [&](std::initializer_list<uint8_t> magic) {
    // The length test comes first, so a head shorter than the signature is never read past its
    // end.
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
  };
  // The second signature is the end record, with which a zip without members begins.
  if (starts({'P', 'K', 0x03, 0x04}) || starts({'P', 'K', 0x05, 0x06})) return ArchiveFormat::Zip;
  if (starts({'7', 'z', 0xBC, 0xAF, 0x27, 0x1C})) return ArchiveFormat::SevenZip;
  return ArchiveFormat::None;
}

void ReadArchiveMembers(const ImageBytes& bytes, UnpackBudget& budget, const std::function<void(ArchiveMember)>& visit) {
  std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
  archive_read_support_format_zip(reader.get());
  archive_read_support_format_7zip(reader.get());
  archive_read_support_filter_all(reader.get());
  ArchiveSource source(bytes);
  archive_read_set_read_callback(reader.get(), ArchiveSource::Read);
  archive_read_set_skip_callback(reader.get(), ArchiveSource::Skip);
  archive_read_set_seek_callback(reader.get(), ArchiveSource::Seek);
  // The callbacks get this pointer as self, so source has to stay in place for as long as members
  // are read.
  archive_read_set_callback_data(reader.get(), &source);
  if (archive_read_open1(reader.get()) != ARCHIVE_OK) {
    visit({{}, nullptr, "cannot open the archive: " + ArchiveError(reader.get())});
    return;
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return;
    // A mere warning is let through, and the entry is handled like any other.
    if (status == ARCHIVE_FATAL || status == ARCHIVE_RETRY) {
      visit({{}, nullptr, "damaged archive: " + ArchiveError(reader.get())});
      return;
    }
    // Directories, links and other special entries are passed over without a call to visit.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* name = archive_entry_pathname(entry);
    ArchiveMember member{name != nullptr ? name : "", nullptr, {}};
    // Reported rather than dropped, so the caller learns that a member went unscanned.
    if (archive_entry_is_encrypted(entry)) {
      member.error = "encrypted: not scanned";
      visit(std::move(member));
      continue;
    }
    // After a member that would not unpack, the next header is still
    // tried: libarchive says so when the stream is lost.
    member.bytes = Unpack(reader.get(), budget, member.error);
    // Called for failures too: bytes is then null and error holds the reason.
    visit(std::move(member));
  }
}

}  // namespace zv::scan
