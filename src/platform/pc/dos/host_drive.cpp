#include "platform/pc/dos/host_drive.h"

#include <algorithm>
#include <system_error>

#include "platform/pc/dos/dos_layout.h"

namespace zv::pc::dos {
namespace fs = std::filesystem;
namespace {

// Ids are words in the DTA, and FFFFh marks a search that is over.
constexpr size_t MaxFolders = dta::NoFolder;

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
  for (const auto& folder : folders_) {
    if (folder->Loaded()) folder->CompactAttributes();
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
  HostFolder* folder = folders_[held.folder].get();
  // Kept listed while held (LetGoOfListings passes it over).
  const HostEntry* entry = folder->Loaded() && !folder->gone ? folder->Find(held.name) : nullptr;
  if (entry == nullptr) return;
  // A host that refuses now has the old value, and so has DOS from here.
  if (!folder->WriteAttributes(*entry)) folder->HoldAttributes(*entry, held.on_host);
}

HostFolder* HostDrive::Use(uint16_t id) {
  HostFolder* folder = folders_[id].get();
  last_use_[id] = ++uses_;
  if (!folder->Loaded()) {
    // Gone from the host since it was let go: as if removed.
    if (!folder->Reload()) {
      folder->gone = true;
      return nullptr;
    }
    ++loaded_;
  }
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
    fs::path host_path = root_;
    if (depth == 0) {
      // Taken when the root is first listed, not earlier: the folder may be
      // made between the kernel's construction and its first call.
      std::error_code ec;
      canonical_root_ = fs::weakly_canonical(fs::absolute(root_, ec), ec);
      if (ec) return nullptr;
    } else {
      const HostEntry* entry = folder->Find(components[depth - 1]);
      if (entry == nullptr || !entry->directory) return nullptr;
      host_path = folder->HostPathOf(*entry);
    }
    if (folders_.size() >= MaxFolders) return nullptr;
    auto listed = HostFolder::List(host_path, canonical_root_, static_cast<uint16_t>(folders_.size()));
    if (!listed) return nullptr;
    folder = listed.get();
    by_path_[key] = listed->Id();
    folders_.push_back(std::move(listed));
    last_use_.push_back(++uses_);
    ++loaded_;
  }
  return folder;
}

HostFolder* HostDrive::FolderById(uint16_t id) {
  if (id >= folders_.size()) return nullptr;
  // A search in a folder that was removed meanwhile finds nothing more;
  // there is nothing to list again.
  if (folders_[id]->gone) return folders_[id].get();
  return Use(id);
}

void HostDrive::LetGoOfListings() {
  loaded_ = 0;
  std::vector<uint16_t> spare;
  for (const auto& folder : folders_) {
    if (!folder->Loaded()) continue;
    ++loaded_;
    if (!folder->Changed() && !(held_ && held_->folder == folder->Id())) spare.push_back(folder->Id());
  }
  std::sort(spare.begin(), spare.end(), [&](uint16_t a, uint16_t b) { return last_use_[a] < last_use_[b]; });
  for (uint16_t id : spare) {
    if (loaded_ <= KeptListings) break;
    folders_[id]->Unload();
    --loaded_;
  }
  // Listings the program changed stay; with more of them than are kept,
  // the next look waits for one more listing rather than come every call.
  trim_above_ = std::max(KeptListings, loaded_);
}

void HostDrive::ForgetFolder(std::span<const std::string> components) {
  std::string key = KeyOf(components);
  std::string below = key + '\\';
  std::erase_if(by_path_, [&](const auto& cached) {
    bool hit = cached.first == key || cached.first.starts_with(below);
    if (hit) folders_[cached.second]->gone = true;
    return hit;
  });
}

}  // namespace zv::pc::dos
