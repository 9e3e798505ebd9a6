// One host folder as DOS sees it: its visible 8.3 entries, listed on first
// use and kept up to date by the program's own creates, deletes and renames,
// with the attributes stored beside them. A listing the program has not
// changed may be let go and made again later: it comes out the same, in the
// same order, so a search that stood in it goes on where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/pc/dos/dos_attributes.h"
#include "platform/pc/dos/dos_layout.h"
#include "platform/pc/dos/dos_names.h"
#include "platform/pc/dos/host_file.h"

namespace zv::pc::dos {

// One entry of a listing, in 13 bytes: a folder of forty thousand
// subfolders is listed whole to find one of them. A name DOS can see is an
// 8.3 name of plain ASCII, so the host's spelling differs from the DOS name
// only in which letters are lower case; those are kept as one bit a letter.
struct HostEntry {
  FcbName fcb{};  // the DOS name blank-padded, upper case, for wildcard matching
  uint8_t lower_name = 0;   // bit i: fcb[i] is a lower-case letter on the host
  uint8_t lower_ext : 3 = 0;  // bit i: fcb[8 + i] is
  bool directory : 1 = false;
  bool via_link : 1 = false;  // a symbolic link that stays inside the drive
  bool removed : 1 = false;   // deleted or renamed away this run
  bool lined : 1 = false;     // the attribute file may have a line for it, default or not

  // "NAME.EXT", upper case.
  std::string DosName() const;
  // The name as the host spells it.
  std::string HostName() const;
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
  // `canonical_root` must outlive the folder (the drive keeps it).
  static std::unique_ptr<HostFolder> List(std::string host_path, const std::filesystem::path& canonical_root,
                                          uint32_t id, const HostFolder* parent = nullptr,
                                          const HostEntry* entry = nullptr);

  uint32_t Id() const { return id_; }
  std::filesystem::path HostPath() const;
  std::filesystem::path HostPathOf(const HostEntry& entry) const { return HostPathText(entry.HostName()); }
  // The same as text, for the calls made once per file opened or searched,
  // which have no use for a path taken apart into its elements.
  std::string HostPathText(std::string_view host_name) const {
    std::string path;
    path.reserve(host_prefix_.size() + host_name.size());
    path.append(host_prefix_).append(host_name);
    return path;
  }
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
  DosResult<HostOpened> Open(const HostEntry& entry, HostOpen how, LocalStamps& stamps) const;
  // Makes the file `host_name` here, refused when any host entry of that
  // name exists.
  DosResult<HostOpened> CreateNew(const std::string& host_name, LocalStamps& stamps) const;

  // Entries by position; removed ones keep their place so that a search
  // that stands after them goes on where it was.
  size_t Size() const { return entries_.size(); }
  const HostEntry& At(size_t index) const { return entries_[index]; }
  // The position of `entry`, nullopt for a copy of one.
  std::optional<size_t> PlaceOf(const HostEntry& entry) const {
    const std::less<const HostEntry*> before;
    const HostEntry* first = entries_.data();
    if (before(&entry, first) || !before(&entry, first + entries_.size())) return std::nullopt;
    return static_cast<size_t>(&entry - first);
  }
  std::optional<size_t> IndexOf(const std::string& dos_name) const;
  const HostEntry* Find(const std::string& dos_name) const;

  // An entry the program made, under its DOS name.
  const HostEntry& Add(const std::string& dos_name, bool directory, bool via_link = false);
  void Remove(const std::string& dos_name);

  // The size and stamp the last open or search of `entry` found, while the
  // drive's content generation is still `generation`: a check that opens a
  // file and then searches for it asks the host once. nullptr otherwise.
  const HostFacts* KnownFacts(const HostEntry& entry, uint64_t generation) const;
  void KeepFacts(const HostEntry& entry, const HostFacts& facts, uint64_t generation) const;
  void ForgetFacts(const HostEntry& entry) const;

  // The id the drive gave the folder `entry` names when it listed it, for
  // as long as this listing stays: met again, it goes on with that id.
  std::optional<uint32_t> ChildId(const HostEntry& entry) const;
  void KeepChildId(const HostEntry& entry, uint32_t id);

  // Files without a line in the attribute file have the archive bit, as a
  // file freshly copied onto a DOS disk would; folders have none.
  static uint8_t DefaultAttributes(bool directory) { return directory ? 0 : attr::Archive; }
  // The entry's DOS attributes; directories carry 10h. Asked at every file
  // a check reads: an index, or no look at all in a folder without lines.
  uint8_t Attributes(const HostEntry& entry) const {
    uint8_t stored = DefaultAttributes(entry.directory);
    if (!attributes_.empty()) {
      if (auto place = PlaceOf(entry)) {
        stored = attributes_[*place];
      } else {
        stored = AttributesOfCopy(entry);
      }
    }
    return entry.directory ? static_cast<uint8_t>(stored | attr::Directory) : stored;
  }
  // Stores the settable bits; a change is on the host (a line appended to
  // the attribute file) before this returns, so that a run killed later
  // keeps it. False when the host refuses the write; nothing changes then.
  bool SetAttributes(const HostEntry& entry, uint8_t attributes);
  // Stores them in memory only; the caller writes them through later with
  // WriteAttributes, or holds the value the host has again.
  void HoldAttributes(const HostEntry& entry, uint8_t attributes) {
    auto place = PlaceOf(entry);
    if (place && !attributes_.empty()) {
      attributes_[*place] = attributes & attr::Settable;
    } else {
      HoldAttributesFirst(entry, attributes);
    }
  }
  bool WriteAttributes(const HostEntry& entry);
  bool ForgetAttributes(const std::string& dos_name);
  // Writes the attribute file whole when lines were appended to it since
  // it was read: done when the listing is let go and at the end of the run.
  void CompactAttributes();
  // Whether the host lets us write into the folder, as it was listed:
  // asked once, then at every change a check holds.
  bool Writable() const {
    if (!writable_) writable_ = AskWritable();
    return *writable_;
  }

  // Set when the folder itself was removed or renamed away: searches that
  // still point here find nothing more.
  bool gone = false;

  // An entry added or removed by the program since the listing was made:
  // listing again would give other positions.
  bool Changed() const { return changed_; }

  // Lets go of the listing: what the attribute file has appended is
  // written whole.
  ~HostFolder();
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

 private:
  HostFolder(std::string host_path, const std::filesystem::path& canonical_root, uint32_t id);
  // Through `parent_fd` when it is given and `name` is no link, else by
  // the path, checked.
  bool Load(int parent_fd, const std::string* name);
  bool OpenHandle(int parent_fd, const std::string* name);
  // Reads the entries straight from the folder's handle into entries_.
  bool ReadEntries(bool& attribute_file);
  void AddListed(std::string_view host_name, unsigned char type);
  // Where `name` is or would be among the listed entries (sorted_ when
  // after them all), removed ones included.
  size_t ListedPlace(const FcbName& name) const;
  // The stored bits of a copy of an entry, found by its name.
  uint8_t AttributesOfCopy(const HostEntry& entry) const;
  // HoldAttributes for a copy, or the first value of the folder that is
  // not a default one.
  void HoldAttributesFirst(const HostEntry& entry, uint8_t attributes);
  void TakeAttributes(const std::vector<AttributeFile::Line>& lines);
  bool TakeAttributesInOrder(std::string_view text);
  void TakeLine(size_t at, uint8_t attributes);
  void StoreAttributes(size_t place, uint8_t attributes);
  // The attribute file made again from the entries.
  bool WriteAttributeFile() const;
  void ForgetVanished(const FcbName& name);
  bool AskWritable() const;

  struct Facts {
    uint64_t generation = 0;  // 0: none known
    HostFacts facts;
  };

  std::string host_prefix_;  // the folder's host path, ending in a separator
  const std::filesystem::path& canonical_root_;
  uint32_t id_;
  std::vector<HostEntry> entries_;
  size_t sorted_ = 0;  // entries_ up to here came from the listing, in name order
  mutable size_t next_found_ = 0;  // the entry after the one IndexOf found last
  std::unordered_map<std::string, size_t> added_;  // the program's own, after them
  // Beside entries_, made when the first facts are kept: a folder that is
  // only passed through on the way to its subfolders has none.
  mutable std::vector<Facts> facts_;
  std::vector<uint32_t> child_ids_;  // the same, at the first subfolder listed
  // The settable attribute bits of each entry, beside entries_; empty while
  // every entry has its default, as in most folders. A question is an
  // index, which a check asks at every file.
  std::vector<uint8_t> attributes_;
  // Names the attribute file has lines for and the listing has not.
  std::vector<FcbName> vanished_;
  // The folder itself, kept open while listed: files open relative to it.
  int dir_fd_ = -1;
  bool readable_ = false;
  mutable std::optional<bool> writable_;  // asked of the host when first needed
  bool appended_ = false;  // the attribute file has lines to fold together
  bool changed_ = false;
};

}  // namespace zv::pc::dos
