#include "platform/pc/dos/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/pc/dos/dos_layout.h"

namespace zv::pc::dos {
namespace fs = std::filesystem;
namespace {

// Files without a line in the attribute file have the archive bit, as a
// file freshly copied onto a DOS disk would; folders have none.
uint8_t DefaultAttributes(bool directory) { return directory ? 0 : attr::Archive; }

struct Candidate {
  std::string dos_name;
  std::string host_name;
  bool directory;
  bool via_link;
};

// What an entry of the listing is, following a link only when it stays
// inside the drive. nullopt for anything DOS must not see. The type the
// listing itself reported is used where the host gave one, so that a
// folder of a thousand files is not a thousand stat calls.
std::optional<std::pair<bool, bool>> Kind(const fs::directory_entry& entry, const fs::path& canonical_root) {
  std::error_code ec;
  const bool link = entry.is_symlink(ec);
  if (ec) return std::nullopt;
  if (link) {
    fs::path target = fs::weakly_canonical(entry.path(), ec);
    if (ec || !PathWithin(canonical_root, target)) return std::nullopt;
    fs::file_status real = fs::status(target, ec);
    if (ec) return std::nullopt;
    if (fs::is_regular_file(real)) return std::pair{false, true};
    if (fs::is_directory(real)) return std::pair{true, true};
    return std::nullopt;
  }
  if (entry.is_regular_file(ec)) return std::pair{false, false};
  if (!ec && entry.is_directory(ec)) return std::pair{true, false};
  return std::nullopt;
}

// The folder's entries as the host lists them, in no particular order.
// The kind comes from the listing itself where the host gives it, so that a
// folder of a thousand files is not a thousand stat calls; links, and hosts
// that do not say, are looked at one by one. nullopt when the folder cannot
// be listed; a folder we may not read lists as empty.
// `attribute_file` tells whether the folder holds one, so that a folder
// without (most of them) is not asked for it.
std::optional<std::vector<Candidate>> Candidates(int dir_fd, bool readable, const fs::path& host_path,
                                                 const fs::path& canonical_root, bool& attribute_file) {
  std::vector<Candidate> found;
  attribute_file = !readable;  // a folder we may not list may still hold one
  if (!readable) return found;
  // Straight from the folder's own handle, a block of entries a call: no
  // second descriptor, no stat of the folder.
  alignas(dirent64) char block[32 * 1024];
  for (;;) {
    const ssize_t got = ::getdents64(dir_fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* listed = reinterpret_cast<const dirent64*>(block + at);
      at += listed->d_reclen;
      std::string host_name = listed->d_name;
      if (host_name == AttributeFile::FileName) attribute_file = true;
      auto dos_name = DosNameOfHost(host_name);
      if (!dos_name) continue;
      std::optional<std::pair<bool, bool>> kind;
      if (listed->d_type == DT_REG) {
        kind = std::pair{false, false};
      } else if (listed->d_type == DT_DIR) {
        kind = std::pair{true, false};
      } else if (listed->d_type == DT_LNK || listed->d_type == DT_UNKNOWN) {
        std::error_code ec;
        const fs::directory_entry entry(host_path / host_name, ec);
        if (!ec) kind = Kind(entry, canonical_root);
      }
      if (!kind) continue;
      found.push_back({std::move(*dos_name), std::move(host_name), kind->first, kind->second});
    }
  }
  return found;
}

}  // namespace

bool PathWithin(const fs::path& root, const fs::path& path) {
  auto [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (root_end == root.end()) return true;
  // "/a/b/" against "/a/b": a trailing empty element of the root does not count.
  return std::next(root_end) == root.end() && root_end->empty() && path_at == path.end();
}

HostFolder::HostFolder(fs::path host_path, fs::path canonical_root, uint32_t id)
    : host_path_(std::move(host_path)), canonical_root_(std::move(canonical_root)), id_(id) {
  host_prefix_ = host_path_.native();
  if (host_prefix_.empty() || host_prefix_.back() != fs::path::preferred_separator) {
    host_prefix_.push_back(fs::path::preferred_separator);
  }
}

std::unique_ptr<HostFolder> HostFolder::List(const fs::path& host_path, const fs::path& canonical_root,
                                             uint32_t id, const HostFolder* parent, const HostEntry* entry) {
  std::unique_ptr<HostFolder> folder(new HostFolder(host_path, canonical_root, id));
  const bool relative = parent != nullptr && entry != nullptr && !entry->via_link && parent->dir_fd_ >= 0;
  if (!folder->Load(relative ? parent->dir_fd_ : -1, relative ? &entry->host_name : nullptr)) return nullptr;
  return folder;
}

HostFolder::~HostFolder() { CloseHandle(); }

void HostFolder::CloseHandle() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
}

bool HostFolder::OpenHandle(int parent_fd, const std::string* name) {
  CloseHandle();
  int base = parent_fd;
  std::string place;
  int flags = O_DIRECTORY | O_CLOEXEC;
  if (parent_fd >= 0 && name != nullptr) {
    place = *name;
    flags |= O_NOFOLLOW;
  } else {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(host_path_, ec);
    if (ec || !PathWithin(canonical_root_, real)) return false;
    // The place just checked, not whatever the path leads to later.
    base = AT_FDCWD;
    place = real.native();
  }
  dir_fd_ = ::openat(base, place.c_str(), flags | O_RDONLY);
  readable_ = dir_fd_ >= 0;
  // One we may not list still holds files that can be opened by name.
  if (dir_fd_ < 0 && errno == EACCES) dir_fd_ = ::openat(base, place.c_str(), flags | O_PATH);
  return dir_fd_ >= 0;
}

bool HostFolder::Load(int parent_fd, const std::string* name) {
  if (!OpenHandle(parent_fd, name)) return false;
  writable_.reset();
  bool attribute_file = false;
  auto found = Candidates(dir_fd_, readable_, host_path_, canonical_root_, attribute_file);
  if (!found) {
    CloseHandle();
    return false;
  }
  // Their places are sorted, not the candidates: moving two strings at
  // every step of the sort cost more than the listing itself.
  std::vector<uint32_t> order(found->size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::vector<Candidate>& all = *found;
  std::sort(order.begin(), order.end(), [&all](uint32_t x, uint32_t y) {
    const Candidate& a = all[x];
    const Candidate& b = all[y];
    if (const int by_dos = a.dos_name.compare(b.dos_name); by_dos != 0) return by_dos < 0;
    return a.host_name < b.host_name;
  });

  entries_.clear();
  added_.clear();
  sorted_ = 0;
  entries_.reserve(found->size());
  for (const uint32_t place : order) {
    Candidate& candidate = (*found)[place];
    if (!entries_.empty() && entries_.back().dos_name == candidate.dos_name) continue;
    entries_.push_back(
        MakeEntry(std::move(candidate.dos_name), std::move(candidate.host_name), candidate.directory, candidate.via_link));
  }
  // In name order: found by a binary search, with no index beside them.
  sorted_ = entries_.size();
  entries_.shrink_to_fit();
  attributes_ = attribute_file ? AttributeFile::Read(dir_fd_) : AttributeFile();
  // Lines for files that went away between runs must not pass to a new
  // file of the same name.
  attributes_.KeepOnly([&](const std::string& name) { return IndexOf(name).has_value(); });
  loaded_ = true;
  changed_ = false;
  appended_ = false;
  return true;
}

void HostFolder::Unload() {
  CompactAttributes();
  std::vector<HostEntry>().swap(entries_);
  std::unordered_map<std::string, size_t>().swap(added_);
  sorted_ = 0;
  attributes_ = AttributeFile();
  CloseHandle();
  loaded_ = false;
}

std::optional<std::string> HostFolder::ContentPath(const HostEntry& entry) const {
  if (!entry.via_link) return HostPathText(entry.host_name);
  std::error_code ec;
  fs::path target = fs::weakly_canonical(HostPathOf(entry), ec);
  if (ec || !PathWithin(canonical_root_, target)) return std::nullopt;
  return target.native();
}

DosResult<HostOpened> HostFolder::Open(const HostEntry& entry, HostOpen how) const {
  if (!entry.via_link) return OpenHostFile(dir_fd_, entry.host_name.c_str(), how);
  auto content = ContentPath(entry);
  if (!content) return DosError::FileNotFound;
  return OpenHostFile(AT_FDCWD, content->c_str(), how);
}

DosResult<HostOpened> HostFolder::CreateNew(const std::string& host_name) const {
  return OpenHostFile(dir_fd_, host_name.c_str(), HostOpen::CreateNew);
}

std::optional<size_t> HostFolder::IndexOf(const std::string& dos_name) const {
  const auto listed = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto at = std::lower_bound(entries_.begin(), listed, dos_name,
                             [](const HostEntry& entry, const std::string& name) { return entry.dos_name < name; });
  if (at != listed && at->dos_name == dos_name && !at->removed) return static_cast<size_t>(at - entries_.begin());
  auto it = added_.find(dos_name);
  if (it == added_.end()) return std::nullopt;
  return it->second;
}

const HostEntry* HostFolder::Find(const std::string& dos_name) const {
  auto index = IndexOf(dos_name);
  return index ? &entries_[*index] : nullptr;
}

HostEntry HostFolder::MakeEntry(std::string dos_name, std::string host_name, bool directory, bool via_link) {
  HostEntry entry;
  entry.fcb = ToFcb(dos_name);
  entry.dos_name = std::move(dos_name);
  entry.host_name = std::move(host_name);
  entry.directory = directory;
  entry.via_link = via_link;
  return entry;
}

const HostEntry& HostFolder::Add(std::string dos_name, std::string host_name, bool directory, bool via_link) {
  HostEntry entry = MakeEntry(std::move(dos_name), std::move(host_name), directory, via_link);
  added_[entry.dos_name] = entries_.size();
  entries_.push_back(std::move(entry));
  if (loaded_) changed_ = true;
  return entries_.back();
}

void HostFolder::Remove(const std::string& dos_name) {
  auto index = IndexOf(dos_name);
  if (!index) return;
  entries_[*index].removed = true;
  added_.erase(dos_name);
  changed_ = true;
}

uint8_t HostFolder::Attributes(const HostEntry& entry) const {
  uint8_t stored = attributes_.Find(entry.dos_name).value_or(DefaultAttributes(entry.directory));
  return entry.directory ? static_cast<uint8_t>(stored | attr::Directory) : stored;
}

bool HostFolder::SetAttributes(const HostEntry& entry, uint8_t attributes) {
  attributes &= attr::Settable;
  auto previous = attributes_.Find(entry.dos_name);
  const uint8_t before = previous.value_or(DefaultAttributes(entry.directory));
  if (before == attributes) return true;
  HoldAttributes(entry, attributes);
  if (WriteAttributes(entry)) return true;
  // What the host did not take, DOS did not do either.
  HoldAttributes(entry, before);
  return false;
}

void HostFolder::HoldAttributes(const HostEntry& entry, uint8_t attributes) {
  attributes &= attr::Settable;
  if (attributes == DefaultAttributes(entry.directory)) {
    attributes_.Erase(entry.dos_name);
  } else {
    attributes_.Set(entry.dos_name, attributes);
  }
}

bool HostFolder::WriteAttributes(const HostEntry& entry) {
  const uint8_t attributes = attributes_.Find(entry.dos_name).value_or(DefaultAttributes(entry.directory));
  if (AttributeFile::Append(dir_fd_, entry.dos_name, attributes)) {
    appended_ = true;
    return true;
  }
  // A file grown too big for a line more is written whole instead.
  if (!attributes_.Write(host_path_)) return false;
  appended_ = false;
  return true;
}

bool HostFolder::Writable() const {
  if (!writable_) writable_ = ::faccessat(dir_fd_, ".", W_OK, AT_EACCESS) == 0;
  return *writable_;
}

void HostFolder::CompactAttributes() {
  if (!appended_) return;
  if (attributes_.Write(host_path_)) appended_ = false;
}

bool HostFolder::ForgetAttributes(const std::string& dos_name) {
  if (!attributes_.Find(dos_name)) return true;
  attributes_.Erase(dos_name);
  if (!attributes_.Write(host_path_)) return false;
  appended_ = false;
  return true;
}

}  // namespace zv::pc::dos
