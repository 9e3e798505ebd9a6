// A DOS drive backed by a host folder. Every folder DOS reaches is listed
// through here, and only folders whose real place lies inside the drive's
// folder are ever listed, so no path built from a listing leads outside.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/pc/dos/host_folder.h"

namespace zv::pc::dos {

class HostDrive {
 public:
  HostDrive(int number, std::filesystem::path host_root);
  // The end of the run: what is held is written, attribute files whole.
  ~HostDrive();
  HostDrive(const HostDrive&) = delete;
  HostDrive& operator=(const HostDrive&) = delete;

  int Number() const { return number_; }  // 0 = A:
  const std::filesystem::path& HostRoot() const { return root_; }

  // The folder that the DOS directory `components` names, listed on first
  // use. nullptr when a component is missing or not a folder, or the folder
  // cannot be read. There is no limit to the number of folders a run may
  // go through.
  HostFolder* Folder(std::span<const std::string> components);
  // A folder by the id a search keeps in the DTA, listed again when it was
  // let go; nullptr for an id this drive never gave out, or a folder gone
  // since.
  HostFolder* FolderById(uint32_t id);
  // `folder` was used again without a look-up (the folder of the name
  // before): it becomes the latest used, as Folder would make it.
  void Touch(const HostFolder* folder) {
    if (recent_.empty() || recent_.front()->folder.get() != folder) TouchLater(folder);
  }
  // What an open or a search learnt of the size and stamp of `dos_name` in
  // folder `id` holds no longer. Lists nothing.
  void ForgetFacts(uint32_t id, const std::string& dos_name) const;
  // The folder `components` was removed or renamed: drop its listing and
  // those of the folders below it.
  void ForgetFolder(std::span<const std::string> components);

  // Lets go of the listings used longest ago, the program's own changes
  // aside, until at most KeptListings stay in memory: a check of every
  // file of a big disk holds a few folders, not the whole disk, however
  // many folders it has. Of a folder let go only its name and its parent's
  // id stay (16 bytes), so that a search that stood in it lists it again
  // and goes on where it was; met again by name while its parent is still
  // listed, it keeps its id. Called between DOS calls, when no entry of a
  // listing is in anyone's hands. True when a listing was let go: entries
  // and folders found before may be gone.
  bool TrimListings() {
    if (recent_.size() > KeptListings || gone_listings_) return LetGoOfListings();
    return false;
  }
  static constexpr size_t KeptListings = 8;

  // Sets an entry's attributes (int 21h 4301h). Every change is written
  // through at once, except one: setting a file to archive only, which a
  // program does to open a read-only, hidden or system file and undoes
  // right after. That one is held in memory; its undoing writes nothing,
  // and anything else the program does first writes it through
  // (WriteHeldAttributes). A kill in between leaves the attributes the
  // file had before and after the pair. False when the host refuses.
  bool SetAttributes(HostFolder& folder, const HostEntry& entry, uint8_t attributes);
  // Called before every DOS call but the opens for reading, reads, seeks,
  // closes and attribute calls that make up a read of a file.
  void WriteHeldAttributes() {
    if (held_) WriteHeld();
  }

 private:
  struct Held {
    uint32_t folder;
    size_t place;     // of the entry in the folder's listing
    uint8_t on_host;  // what the host has for it
  };
  void WriteHeld();

  // A folder listing in memory.
  struct Listing {
    uint32_t id;
    std::string key;  // in by_path_ until the folder is gone
    std::unique_ptr<HostFolder> folder;
  };
  bool LetGoOfListings();
  void TouchLater(const HostFolder* folder);
  // The listing `id` when it is in memory, made the latest used.
  HostFolder* Use(uint32_t id);
  // Lists the folder that `entry` of `parent` names (the root when both
  // are null) under `id`, and keeps it as `key`.
  HostFolder* Adopt(uint32_t id, std::string key, HostFolder* parent, const HostEntry* entry);
  // A folder whose listing was let go, found again by its names.
  HostFolder* Refind(uint32_t id);
  // The id the folder `entry` of `parent` (the root when both are null) had
  // when it was listed before, if it may go on with it.
  std::optional<uint32_t> IdToGoOn(const HostFolder* parent, const HostEntry* entry) const;

  // Where each folder id this drive gave out was met: ids run from 0
  // without gaps, so this is indexed by id; in blocks, so that it grows
  // without a copy of itself.
  struct Lineage {
    uint32_t parent;  // NoParent for the root, Removed once it is gone
    FcbName name;
  };
  static constexpr uint32_t NoParent = 0xFFFFFFFF;
  static constexpr uint32_t Removed = 0xFFFFFFFE;
  std::deque<Lineage> lineage_;

  int number_;
  std::filesystem::path root_;
  std::filesystem::path canonical_root_;
  std::unordered_map<uint32_t, Listing> listings_;
  // Looked up by a part of a longer path, without a copy of it.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> by_path_;  // "ZV\SUB" -> id; "" is the root
  // Listed, unchanged by the program, the latest used first (the map's
  // elements stay where they are). The changed ones stay listed for the
  // run, outside this.
  std::vector<Listing*> recent_;
  size_t gone_listings_ = 0;
  std::optional<uint32_t> root_id_;
  std::optional<Held> held_;
};

}  // namespace zv::pc::dos
