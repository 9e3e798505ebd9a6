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

// Whether `key` is KeyOf(components), told without making it.
bool IsKeyOf(const std::string& key, std::span<const std::string> components) {
  size_t at = 0;
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0 && (at >= key.size() || key[at++] != '\\')) return false;
    if (key.compare(at, components[i].size(), components[i]) != 0) return false;
    at += components[i].size();
  }
  return at == key.size();
}

bool Within(const std::string& key, const std::string& folder) {
  return key == folder || (key.size() > folder.size() && key.starts_with(folder) && key[folder.size()] == '\\');
}

}  // namespace

HostDrive::HostDrive(int number, fs::path host_root) : number_(number), root_(std::move(host_root)) {}

HostDrive::~HostDrive() {
  // A change still held was never undone: it stands. The listings write
  // their attribute files whole as they go.
  WriteHeldAttributes();
}

bool HostDrive::SetAttributes(HostFolder& folder, const HostEntry& entry, uint8_t attributes) {
  attributes &= attr::Settable;
  const std::optional<size_t> place = folder.PlaceOf(entry);
  if (held_ && held_->place == place && held_->folder == folder.Id() && attributes == held_->on_host) {
    // The pair undone: the host has this already.
    folder.HoldAttributes(entry, attributes);
    held_.reset();
    return true;
  }
  WriteHeldAttributes();
  const uint8_t current = folder.Attributes(entry) & attr::Settable;
  if (attributes == current) return true;
  if (attributes == attr::Archive && !entry.directory && place && folder.Writable()) {
    folder.HoldAttributes(entry, attributes);
    held_ = Held{folder.Id(), *place, current};
    return true;
  }
  return folder.SetAttributes(entry, attributes);
}

void HostDrive::WriteHeld() {
  Held held = std::move(*held_);
  held_.reset();
  auto it = listings_.find(held.folder);
  if (it == listings_.end()) return;
  // Kept listed while held (LetGoOfListings passes it over).
  HostFolder* folder = it->second.folder.get();
  if (folder->gone || held.place >= folder->Size() || folder->At(held.place).removed) return;
  const HostEntry* entry = &folder->At(held.place);
  // A host that refuses now has the old value, and so has DOS from here.
  if (!folder->WriteAttributes(*entry)) folder->HoldAttributes(*entry, held.on_host);
}

HostFolder* HostDrive::Use(uint32_t id) {
  auto at = std::find_if(recent_.begin(), recent_.end(), [id](const Listing* listing) { return listing->id == id; });
  if (at != recent_.end()) {
    std::rotate(recent_.begin(), at, at + 1);
    return recent_.front()->folder.get();
  }
  // Changed listings are not in recent_: they stay for the run anyway.
  auto it = listings_.find(id);
  return it != listings_.end() ? it->second.folder.get() : nullptr;
}

void HostDrive::TouchLater(const HostFolder* folder) {
  auto at = std::find_if(recent_.begin(), recent_.end(),
                         [folder](const Listing* listing) { return listing->folder.get() == folder; });
  if (at != recent_.end()) std::rotate(recent_.begin(), at, at + 1);
}

HostFolder* HostDrive::Adopt(uint32_t id, std::string key, HostFolder* parent, const HostEntry* entry) {
  std::string host_path;
  if (parent == nullptr) {
    // Taken when the root is first listed, not earlier: the folder may be
    // made between the kernel's construction and its first call.
    std::error_code ec;
    canonical_root_ = fs::weakly_canonical(fs::absolute(root_, ec), ec);
    if (ec) return nullptr;
    host_path = root_.native();
  } else {
    host_path = parent->HostPathText(entry->HostName());
  }
  auto listed = HostFolder::List(std::move(host_path), canonical_root_, id, parent, entry);
  if (!listed) return nullptr;
  if (parent != nullptr) {
    parent->KeepChildId(*entry, id);
  } else {
    root_id_ = id;
  }
  HostFolder* folder = listed.get();
  by_path_[key] = id;
  Listing& listing = listings_[id] = Listing{id, std::move(key), std::move(listed)};
  recent_.insert(recent_.begin(), &listing);
  return folder;
}

std::optional<uint32_t> HostDrive::IdToGoOn(const HostFolder* parent, const HostEntry* entry) const {
  const std::optional<uint32_t> before = parent != nullptr ? parent->ChildId(*entry) : root_id_;
  if (!before || lineage_[*before].parent == Removed || listings_.contains(*before)) return std::nullopt;
  return before;
}

HostFolder* HostDrive::Folder(std::span<const std::string> components) {
  // Nearly every call names the folder the one before it did.
  if (!recent_.empty() && !recent_.front()->folder->gone && IsKeyOf(recent_.front()->key, components)) {
    return recent_.front()->folder.get();
  }
  const std::string key = KeyOf(components);
  // From the deepest folder on the way that is listed, down: `end` is where
  // the key of `depth` ends.
  size_t depth = components.size();
  size_t end = key.size();
  HostFolder* folder = nullptr;
  for (;;) {
    if (auto it = by_path_.find(std::string_view(key).substr(0, end)); it != by_path_.end()) {
      folder = Use(it->second);
      break;
    }
    if (depth == 0) break;
    --depth;
    end = depth == 0 ? 0 : end - components[depth].size() - 1;
  }
  for (depth = folder != nullptr ? depth + 1 : 0; depth <= components.size(); ++depth) {
    HostFolder* parent = folder;
    const HostEntry* entry = nullptr;
    if (depth > 0) {
      entry = parent->Find(components[depth - 1]);
      if (entry == nullptr || !entry->directory) return nullptr;
      end += (depth > 1 ? 1 : 0) + components[depth - 1].size();
    }
    // A folder met again keeps the id it had while its parent stays listed.
    if (auto id = IdToGoOn(parent, entry)) {
      folder = Adopt(*id, key.substr(0, end), parent, entry);
      if (folder == nullptr) return nullptr;
      continue;
    }
    // Ids fill 32 bits of the DTA, and the last values mark a search that
    // is over: four thousand million folders in one run.
    const size_t id = lineage_.size();
    if (id >= Removed) return nullptr;
    folder = Adopt(static_cast<uint32_t>(id), key.substr(0, end), parent, entry);
    if (folder == nullptr) return nullptr;
    lineage_.push_back({parent != nullptr ? parent->Id() : NoParent, depth > 0 ? ToFcb(components[depth - 1]) : FcbName{}});
  }
  return folder;
}

HostFolder* HostDrive::Refind(uint32_t id) {
  if (auto it = listings_.find(id); it != listings_.end()) return it->second.folder->gone ? nullptr : Use(id);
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
  std::string key = listings_.at(parent->Id()).key;
  if (!key.empty()) key.push_back('\\');
  key += name;
  // Listed again meanwhile, under an id of its own: the same listing.
  if (auto it = by_path_.find(key); it != by_path_.end()) return Use(it->second);
  const HostEntry* entry = parent->Find(name);
  if (entry == nullptr || !entry->directory) return nullptr;
  return Adopt(id, std::move(key), parent, entry);
}

void HostDrive::ForgetFacts(uint32_t id, const std::string& dos_name) const {
  auto it = listings_.find(id);
  if (it == listings_.end() || it->second.folder->gone) return;
  const HostFolder& folder = *it->second.folder;
  if (const HostEntry* entry = folder.Find(dos_name)) folder.ForgetFacts(*entry);
}

HostFolder* HostDrive::FolderById(uint32_t id) {
  auto it = listings_.find(id);
  if (it == listings_.end()) return Refind(id);
  // A search in a folder that was removed meanwhile finds nothing more;
  // there is nothing to list again.
  if (it->second.folder->gone) return it->second.folder.get();
  return Use(id);
}

bool HostDrive::LetGoOfListings() {
  bool let_go = false;
  if (gone_listings_ > 0) {
    std::erase_if(recent_, [](const Listing* listing) { return listing->folder->gone; });
    // One whose change is held stays until the change is written.
    const size_t before = listings_.size();
    std::erase_if(listings_, [&](const auto& listing) {
      return listing.second.folder->gone && !(held_ && held_->folder == listing.first);
    });
    let_go = listings_.size() != before;
    gone_listings_ = static_cast<size_t>(
        std::count_if(listings_.begin(), listings_.end(), [](const auto& listing) { return listing.second.folder->gone; }));
  }
  // From the one used longest ago. Listings the program changed move out
  // of the way for the rest of the run; the one whose change is held stays.
  for (size_t at = recent_.size(); recent_.size() > KeptListings && at-- > 0;) {
    const uint32_t id = recent_[at]->id;
    if (held_ && held_->folder == id) continue;
    const bool changed = recent_[at]->folder->Changed();
    recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(at));
    if (changed) continue;
    auto it = listings_.find(id);
    by_path_.erase(it->second.key);
    listings_.erase(it);
    let_go = true;
  }
  return let_go;
}

void HostDrive::ForgetFolder(std::span<const std::string> components) {
  const std::string key = KeyOf(components);
  std::erase_if(by_path_, [&](const auto& listed) {
    if (!Within(listed.first, key)) return false;
    listings_.at(listed.second).folder->gone = true;
    ++gone_listings_;
    return true;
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
