#include "platform/pc/dos/host_drive.h"

#include <algorithm>
#include <system_error>

#include "platform/fat/directory_entry.h"
#include "platform/pc/dos/dos_layout.h"

namespace zv::pc::dos {
namespace fs = std::filesystem;
namespace {

std::string KeyOf(std::span<const std::string> components) {
  std::string key;
  for (const std::string& component : components) {
    if (!key.empty()) key.push_back('\\');
    key += component;
  }
  return key;
}

}  // namespace

HostDrive::HostDrive(int number, fs::path host_root) : number_(number), root_(std::move(host_root)) {}

HostDrive::~HostDrive() {
  // A change still held was never undone: it stands.
  WriteHeldAttributes();
  for (const auto& [id, record] : records_) {
    if (record.folder->Loaded()) record.folder->CompactAttributes();
  }
}

bool HostDrive::SetAttributes(HostFolder& folder, const HostEntry& entry, uint8_t attributes) {
  attributes &= attr::Settable;
  if (held_ && held_->folder == folder.Id() && held_->name == entry.dos_name && attributes == held_->on_host) {
    // The pair undone: the host has this already.
    folder.HoldAttributes(entry, attributes);
    held_.reset();
    return true;
  }
  WriteHeldAttributes();
  const uint8_t current = folder.Attributes(entry) & attr::Settable;
  if (attributes == current) return true;
  if (attributes == attr::Archive && !entry.directory && folder.Writable()) {
    folder.HoldAttributes(entry, attributes);
    held_ = Held{folder.Id(), entry.dos_name, current};
    return true;
  }
  return folder.SetAttributes(entry, attributes);
}

void HostDrive::WriteHeld() {
  Held held = std::move(*held_);
  held_.reset();
  auto it = records_.find(held.folder);
  if (it == records_.end()) return;
  HostFolder* folder = it->second.folder.get();
  // Kept listed while held (LetGoOfListings passes it over).
  const HostEntry* entry = folder->Loaded() && !folder->gone ? folder->Find(held.name) : nullptr;
  if (entry == nullptr) return;
  // A host that refuses now has the old value, and so has DOS from here.
  if (!folder->WriteAttributes(*entry)) folder->HoldAttributes(*entry, held.on_host);
}

std::list<uint32_t>& HostDrive::ListOf(Place place) {
  switch (place) {
    case Place::Listed: return listed_;
    case Place::Known: return known_;
    case Place::Pinned: break;
  }
  return pinned_;
}

void HostDrive::MoveTo(Record& record, uint32_t id, Place place) {
  ListOf(record.place).erase(record.at);
  record.place = place;
  record.at = ListOf(place).insert(ListOf(place).begin(), id);
}

HostFolder* HostDrive::Use(uint32_t id) {
  auto it = records_.find(id);
  if (it == records_.end()) return nullptr;
  Record& record = it->second;
  HostFolder* folder = record.folder.get();
  if (!folder->Loaded() && !folder->Reload()) {
    // Gone from the host since it was let go: as if removed.
    folder->gone = true;
    return nullptr;
  }
  if (record.place != Place::Pinned && !(record.place == Place::Listed && record.at == listed_.begin())) {
    MoveTo(record, id, Place::Listed);
  }
  return folder;
}

HostFolder* HostDrive::Adopt(uint32_t id, std::string key, const HostFolder* parent, const HostEntry* entry) {
  fs::path host_path = root_;
  if (parent == nullptr) {
    // Taken when the root is first listed, not earlier: the folder may be
    // made between the kernel's construction and its first call.
    std::error_code ec;
    canonical_root_ = fs::weakly_canonical(fs::absolute(root_, ec), ec);
    if (ec) return nullptr;
  } else {
    host_path = parent->HostPathOf(*entry);
  }
  auto listed = HostFolder::List(host_path, canonical_root_, id, parent, entry);
  if (!listed) return nullptr;
  HostFolder* folder = listed.get();
  Record record;
  record.folder = std::move(listed);
  record.key = key;
  record.place = Place::Listed;
  record.at = listed_.insert(listed_.begin(), id);
  records_.emplace(id, std::move(record));
  by_path_[std::move(key)] = id;
  return folder;
}

HostFolder* HostDrive::Folder(std::span<const std::string> components) {
  if (auto it = by_path_.find(KeyOf(components)); it != by_path_.end()) return Use(it->second);

  HostFolder* folder = nullptr;
  std::string key;
  for (size_t depth = 0; depth <= components.size(); ++depth) {
    if (depth > 0) {
      if (!key.empty()) key.push_back('\\');
      key += components[depth - 1];
    }
    if (auto it = by_path_.find(key); it != by_path_.end()) {
      folder = Use(it->second);
      if (folder == nullptr) return nullptr;
      continue;
    }
    HostFolder* parent = folder;
    const HostEntry* entry = nullptr;
    if (depth > 0) {
      entry = parent->Find(components[depth - 1]);
      if (entry == nullptr || !entry->directory) return nullptr;
    }
    // Ids fill 32 bits of the DTA, and the last values mark a search that
    // is over: four thousand million folders in one run.
    if (next_id_ >= Removed) return nullptr;
    folder = Adopt(next_id_, key, parent, entry);
    if (folder == nullptr) return nullptr;
    lineage_.push_back({parent != nullptr ? parent->Id() : NoParent, depth > 0 ? ToFcb(components[depth - 1]) : FcbName{}});
    ++next_id_;
  }
  return folder;
}

HostFolder* HostDrive::Refind(uint32_t id) {
  if (auto it = records_.find(id); it != records_.end()) return it->second.folder->gone ? nullptr : Use(id);
  if (id >= lineage_.size() || lineage_[id].parent == Removed) return nullptr;
  const Lineage line = lineage_[id];
  if (line.parent == NoParent) {
    if (auto it = by_path_.find(""); it != by_path_.end()) return Use(it->second);
    return Adopt(id, "", nullptr, nullptr);
  }
  // Parents are met before their folders: the chain ends at the root.
  HostFolder* parent = Refind(line.parent);
  if (parent == nullptr) return nullptr;
  const std::string name = fat::NameText(line.name);
  std::string key = records_.at(parent->Id()).key;
  if (!key.empty()) key.push_back('\\');
  key += name;
  // Listed again meanwhile, under an id of its own: the same listing.
  if (auto it = by_path_.find(key); it != by_path_.end()) return Use(it->second);
  const HostEntry* entry = parent->Find(name);
  if (entry == nullptr || !entry->directory) return nullptr;
  return Adopt(id, std::move(key), parent, entry);
}

const HostEntry* HostDrive::ListedEntry(uint32_t id, const std::string& dos_name) const {
  auto it = records_.find(id);
  if (it == records_.end() || !it->second.folder->Loaded() || it->second.folder->gone) return nullptr;
  return it->second.folder->Find(dos_name);
}

HostFolder* HostDrive::FolderById(uint32_t id) {
  auto it = records_.find(id);
  if (it == records_.end()) return Refind(id);
  // A search in a folder that was removed meanwhile finds nothing more;
  // there is nothing to list again.
  if (it->second.folder->gone) return it->second.folder.get();
  return Use(id);
}

bool HostDrive::LetGoOfListings() {
  // From the one used longest ago. Listings the program changed move out
  // of the way for the rest of the run; the one whose change is held stays.
  bool let_go = false;
  auto at = listed_.end();
  while (listed_.size() > KeptListings && at != listed_.begin()) {
    --at;
    const uint32_t id = *at;
    Record& record = records_.at(id);
    if (held_ && held_->folder == id) continue;
    const bool pinned = record.folder->Changed();
    at = listed_.erase(at);
    record.place = pinned ? Place::Pinned : Place::Known;
    std::list<uint32_t>& to = ListOf(record.place);
    record.at = to.insert(to.begin(), id);
    if (!pinned) {
      record.folder->Unload();
      let_go = true;
    }
  }
  while (known_.size() > KeptFolders) {
    const uint32_t id = known_.back();
    known_.pop_back();
    auto it = records_.find(id);
    if (!it->second.key.empty()) by_path_.erase(it->second.key);
    records_.erase(it);
    let_go = true;
  }
  return let_go;
}

void HostDrive::ForgetFolder(std::span<const std::string> components) {
  std::string key = KeyOf(components);
  std::string below = key + '\\';
  std::erase_if(by_path_, [&](const auto& cached) {
    bool hit = cached.first == key || cached.first.starts_with(below);
    if (hit) {
      Record& record = records_.at(cached.second);
      record.folder->gone = true;
      record.key.clear();
    }
    return hit;
  });
  // Ids let go of that stood for the folder must not find a new folder of
  // its name: every id met under that name, level by level from the root.
  std::vector<uint32_t> level;
  for (uint32_t id = 0; id < lineage_.size(); ++id) {
    if (lineage_[id].parent == NoParent) level.push_back(id);
  }
  for (const std::string& component : components) {
    const FcbName name = ToFcb(component);
    std::vector<uint32_t> next;
    for (uint32_t id = 0; id < lineage_.size(); ++id) {
      const Lineage& line = lineage_[id];
      if (line.name == name && std::find(level.begin(), level.end(), line.parent) != level.end()) next.push_back(id);
    }
    level = std::move(next);
  }
  for (uint32_t id : level) lineage_[id].parent = Removed;
}

}  // namespace zv::pc::dos
