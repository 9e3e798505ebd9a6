#include "platform/pc/dos/host_folder.h"

#include <algorithm>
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
// inside the drive. nullopt for anything DOS must not see.
std::optional<std::pair<bool, bool>> Kind(const fs::directory_entry& entry, const fs::path& canonical_root) {
  std::error_code ec;
  fs::file_status own = entry.symlink_status(ec);
  if (ec) return std::nullopt;
  if (fs::is_symlink(own)) {
    fs::path target = fs::weakly_canonical(entry.path(), ec);
    if (ec || !PathWithin(canonical_root, target)) return std::nullopt;
    fs::file_status real = fs::status(target, ec);
    if (ec) return std::nullopt;
    if (fs::is_regular_file(real)) return std::pair{false, true};
    if (fs::is_directory(real)) return std::pair{true, true};
    return std::nullopt;
  }
  if (fs::is_regular_file(own)) return std::pair{false, false};
  if (fs::is_directory(own)) return std::pair{true, false};
  return std::nullopt;
}

}  // namespace

bool PathWithin(const fs::path& root, const fs::path& path) {
  auto [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (root_end == root.end()) return true;
  // "/a/b/" against "/a/b": a trailing empty element of the root does not count.
  return std::next(root_end) == root.end() && root_end->empty() && path_at == path.end();
}

std::unique_ptr<HostFolder> HostFolder::List(const fs::path& host_path, const fs::path& canonical_root,
                                             uint16_t id) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(host_path, ec);
  if (ec || !PathWithin(canonical_root, real) || !fs::is_directory(real, ec)) return nullptr;

  std::vector<Candidate> found;
  fs::directory_iterator it(host_path, fs::directory_options::skip_permission_denied, ec);
  if (ec) return nullptr;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string host_name = it->path().filename().string();
    auto dos_name = DosNameOfHost(host_name);
    if (!dos_name) continue;
    auto kind = Kind(*it, canonical_root);
    if (!kind) continue;
    found.push_back({std::move(*dos_name), std::move(host_name), kind->first, kind->second});
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.dos_name != b.dos_name ? a.dos_name < b.dos_name : a.host_name < b.host_name;
  });

  std::unique_ptr<HostFolder> folder(new HostFolder(host_path, canonical_root, id));
  folder->entries_.reserve(found.size());
  for (Candidate& candidate : found) {
    if (folder->by_name_.contains(candidate.dos_name)) continue;
    folder->Add(std::move(candidate.dos_name), std::move(candidate.host_name), candidate.directory,
                candidate.via_link);
  }
  folder->attributes_ = AttributeFile::Read(host_path);
  // Lines for files that went away between runs must not pass to a new
  // file of the same name.
  folder->attributes_.KeepOnly([&](const std::string& name) { return folder->by_name_.contains(name); });
  return folder;
}

std::optional<fs::path> HostFolder::ContentPath(const HostEntry& entry) const {
  if (!entry.via_link) return HostPathOf(entry);
  std::error_code ec;
  fs::path target = fs::weakly_canonical(HostPathOf(entry), ec);
  if (ec || !PathWithin(canonical_root_, target)) return std::nullopt;
  return target;
}

std::optional<size_t> HostFolder::IndexOf(const std::string& dos_name) const {
  auto it = by_name_.find(dos_name);
  if (it == by_name_.end()) return std::nullopt;
  return it->second;
}

const HostEntry* HostFolder::Find(const std::string& dos_name) const {
  auto index = IndexOf(dos_name);
  return index ? &entries_[*index] : nullptr;
}

const HostEntry& HostFolder::Add(std::string dos_name, std::string host_name, bool directory, bool via_link) {
  HostEntry entry;
  entry.fcb = ToFcb(dos_name);
  entry.dos_name = std::move(dos_name);
  entry.host_name = std::move(host_name);
  entry.directory = directory;
  entry.via_link = via_link;
  by_name_[entry.dos_name] = entries_.size();
  entries_.push_back(std::move(entry));
  return entries_.back();
}

void HostFolder::Remove(const std::string& dos_name) {
  auto it = by_name_.find(dos_name);
  if (it == by_name_.end()) return;
  entries_[it->second].removed = true;
  by_name_.erase(it);
}

uint8_t HostFolder::Attributes(const HostEntry& entry) const {
  uint8_t stored = attributes_.Find(entry.dos_name).value_or(DefaultAttributes(entry.directory));
  return entry.directory ? static_cast<uint8_t>(stored | attr::Directory) : stored;
}

bool HostFolder::SetAttributes(const HostEntry& entry, uint8_t attributes) {
  attributes &= attr::Settable;
  auto previous = attributes_.Find(entry.dos_name);
  if (previous.value_or(DefaultAttributes(entry.directory)) == attributes) return true;
  if (attributes == DefaultAttributes(entry.directory)) {
    attributes_.Erase(entry.dos_name);
  } else {
    attributes_.Set(entry.dos_name, attributes);
  }
  if (attributes_.Write(host_path_)) return true;
  // What the host did not take, DOS did not do either.
  if (previous) {
    attributes_.Set(entry.dos_name, *previous);
  } else {
    attributes_.Erase(entry.dos_name);
  }
  return false;
}

bool HostFolder::ForgetAttributes(const std::string& dos_name) {
  if (!attributes_.Find(dos_name)) return true;
  attributes_.Erase(dos_name);
  return attributes_.Write(host_path_);
}

}  // namespace zv::pc::dos
