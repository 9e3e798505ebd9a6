// One host folder as DOS sees it: its visible 8.3 entries, listed on first
// use and kept up to date by the program's own creates, deletes and renames,
// with the attributes stored beside them. A listing the program has not
// changed may be let go and made again later: it comes out the same, in the
// same order, so a search that stood in it goes on where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/pc/dos/dos_attributes.h"
#include "platform/pc/dos/dos_names.h"
#include "platform/pc/dos/host_file.h"

namespace zv::pc::dos {

struct HostEntry {
  std::string dos_name;   // "NAME.EXT", upper case
  std::string host_name;  // as the host spells it
  FcbName fcb{};          // dos_name blank-padded, for wildcard matching
  bool directory = false;
  bool via_link = false;  // a symbolic link that stays inside the drive
  bool removed = false;   // deleted or renamed away this run
  // Size and stamp as the last open or search of the entry found them, good
  // while KernelState::content_generation stays at `facts_generation`: a
  // check that opens a file and then searches for it asks the host once.
  mutable uint64_t facts_generation = 0;
  mutable HostFacts facts;
};

// True when `path` is `root` or lies below it, element by element.
bool PathWithin(const std::filesystem::path& root, const std::filesystem::path& path);

class HostFolder {
 public:
  // Lists the folder at `host_path`. nullptr when its real place is not
  // inside `canonical_root` or it cannot be read. Host names that are not
  // 8.3 names, entries that are neither files nor folders, and links that
  // lead out of the drive are left out; of names that differ only in case
  // the one that sorts first is kept. A folder met as a plain entry of a
  // listed `parent` is opened relative to it, which needs no look at the
  // whole path: the parent lies inside and the entry is no link.
  static std::unique_ptr<HostFolder> List(const std::filesystem::path& host_path,
                                          const std::filesystem::path& canonical_root, uint32_t id,
                                          const HostFolder* parent = nullptr, const HostEntry* entry = nullptr);

  uint32_t Id() const { return id_; }
  const std::filesystem::path& HostPath() const { return host_path_; }
  std::filesystem::path HostPathOf(const HostEntry& entry) const { return host_path_ / entry.host_name; }
  // The same as text, for the calls made once per file opened or searched,
  // which have no use for a path taken apart into its elements.
  std::string HostPathText(std::string_view host_name) const { return host_prefix_ + std::string(host_name); }
  // The folder's host path as text, ending in a separator.
  const std::string& HostPrefix() const { return host_prefix_; }
  // Where the entry's content is: the entry itself, or for a link the file
  // it leads to, checked again now so that a link changed since the listing
  // cannot lead out. Open it without following links. nullopt when it leads
  // outside the drive.
  std::optional<std::string> ContentPath(const HostEntry& entry) const;
  // Opens the entry's content: a plain file relative to the folder's own
  // handle, so that the host walks one name and not the whole path; a link
  // by its real place, checked again now. FileNotFound when a link leads
  // outside the drive.
  DosResult<HostOpened> Open(const HostEntry& entry, HostOpen how) const;
  // Makes the file `host_name` here, refused when any host entry of that
  // name exists.
  DosResult<HostOpened> CreateNew(const std::string& host_name) const;

  // Entries by position; removed ones keep their place so that a search
  // that stands after them goes on where it was.
  size_t Size() const { return entries_.size(); }
  const HostEntry& At(size_t index) const { return entries_[index]; }
  std::optional<size_t> IndexOf(const std::string& dos_name) const;
  const HostEntry* Find(const std::string& dos_name) const;

  const HostEntry& Add(std::string dos_name, std::string host_name, bool directory, bool via_link = false);
  void Remove(const std::string& dos_name);

  // The entry's DOS attributes; directories carry 10h.
  uint8_t Attributes(const HostEntry& entry) const;
  // Stores the settable bits; a change is on the host (a line appended to
  // the attribute file) before this returns, so that a run killed later
  // keeps it. False when the host refuses the write; nothing changes then.
  bool SetAttributes(const HostEntry& entry, uint8_t attributes);
  // Stores them in memory only; the caller writes them through later with
  // WriteAttributes, or holds the value the host has again.
  void HoldAttributes(const HostEntry& entry, uint8_t attributes);
  bool WriteAttributes(const HostEntry& entry);
  bool ForgetAttributes(const std::string& dos_name);
  // Writes the attribute file whole when lines were appended to it since
  // it was read: done when the listing is let go and at the end of the run.
  void CompactAttributes();
  // Whether the host lets us write into the folder, as it was listed.
  bool Writable() const;

  // Set when the folder itself was removed or renamed away: searches that
  // still point here find nothing more.
  bool gone = false;

  // Whether the entries are in memory; everything above but Id and
  // HostPath needs them.
  bool Loaded() const { return loaded_; }
  // Lists the folder again after Unload; false when it can no longer be.
  bool Reload() { return Load(-1, nullptr); }
  // Frees the entries. Only for a listing not Changed since it was made.
  void Unload();
  // An entry added or removed by the program since the listing was made:
  // listing again would give other positions.
  bool Changed() const { return changed_; }

  ~HostFolder();
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

 private:
  HostFolder(std::filesystem::path host_path, std::filesystem::path canonical_root, uint32_t id);
  // Through `parent_fd` when it is given and `name` is no link, else by
  // the path, checked.
  bool Load(int parent_fd, const std::string* name);
  bool OpenHandle(int parent_fd, const std::string* name);
  static HostEntry MakeEntry(std::string dos_name, std::string host_name, bool directory, bool via_link);
  void CloseHandle();

  std::filesystem::path host_path_;
  std::string host_prefix_;  // host_path_ as text, ending in a separator
  std::filesystem::path canonical_root_;
  uint32_t id_;
  std::vector<HostEntry> entries_;
  size_t sorted_ = 0;  // entries_ up to here came from the listing, in name order
  std::unordered_map<std::string, size_t> added_;  // the program's own, after them
  AttributeFile attributes_;
  // The folder itself, kept open while listed: files open relative to it.
  int dir_fd_ = -1;
  bool readable_ = false;
  mutable std::optional<bool> writable_;  // asked of the host when first needed
  bool appended_ = false;  // the attribute file has lines to fold together
  bool loaded_ = false;
  bool changed_ = false;
};

}  // namespace zv::pc::dos
