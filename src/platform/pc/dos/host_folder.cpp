#include "platform/pc/dos/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "platform/pc/dos/dos_layout.h"

namespace zv::pc::dos {
namespace fs = std::filesystem;
namespace {

constexpr size_t NameChars = 8;
constexpr size_t ExtensionChars = 3;
// How far after the entry found last a lookup looks before it searches.
constexpr size_t NearAhead = 8;
static_assert(sizeof(HostEntry) == 13, "a listing's entry stays small: big folders are listed whole");
constexpr uint32_t NoChild = 0xFFFFFFFF;

bool HasExtension(const FcbName& name) { return name[NameChars] != ' '; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Put together in place and made a string once: every open and search of
// a file spells its name.
std::string HostSpelling(const HostEntry& entry) {
  std::array<char, NameChars + 1 + ExtensionChars> text;
  size_t length = 0;
  for (size_t i = 0; i < NameChars && entry.fcb[i] != ' '; ++i) {
    text[length++] = (entry.lower_name >> i & 1) != 0 ? Lower(entry.fcb[i]) : entry.fcb[i];
  }
  if (HasExtension(entry.fcb)) {
    text[length++] = '.';
    for (size_t i = 0; i < ExtensionChars && entry.fcb[NameChars + i] != ' '; ++i) {
      const char c = entry.fcb[NameChars + i];
      text[length++] = (entry.lower_ext >> i & 1) != 0 ? Lower(c) : c;
    }
  }
  return std::string(text.data(), length);
}

// What an entry of the listing is, following a link only when it stays
// inside the drive: {directory, via_link}. nullopt for anything DOS must
// not see.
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

// A block of the folder's entries as the host lists them, in no particular
// order: 0 at the end, negative when the folder cannot be listed.
ssize_t ReadBlock(int dir_fd, char* block, size_t size) {
  for (;;) {
    const ssize_t got = ::getdents64(dir_fd, block, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

size_t CountOf(const char* block, ssize_t got) {
  size_t count = 0;
  for (ssize_t at = 0; at < got; at += reinterpret_cast<const dirent64*>(block + at)->d_reclen) ++count;
  return count;
}

template <typename Each>
void ForEachListed(const char* block, ssize_t got, Each each) {
  for (ssize_t at = 0; at < got;) {
    const auto* listed = reinterpret_cast<const dirent64*>(block + at);
    at += listed->d_reclen;
    each(std::string_view(listed->d_name), listed->d_type);
  }
}

}  // namespace

std::string HostEntry::DosName() const { return DosNameOfFcb(fcb); }
std::string HostEntry::HostName() const { return HostSpelling(*this); }

bool PathWithin(const fs::path& root, const fs::path& path) {
  auto [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (root_end == root.end()) return true;
  // "/a/b/" against "/a/b": a trailing empty element of the root does not count.
  return std::next(root_end) == root.end() && root_end->empty() && path_at == path.end();
}

HostFolder::HostFolder(std::string host_path, const fs::path& canonical_root, uint32_t id)
    : host_prefix_(std::move(host_path)), canonical_root_(canonical_root), id_(id) {
  if (host_prefix_.empty() || host_prefix_.back() != fs::path::preferred_separator) {
    host_prefix_.push_back(fs::path::preferred_separator);
  }
}

fs::path HostFolder::HostPath() const {
  if (host_prefix_.size() == 1) return fs::path(host_prefix_);
  return fs::path(std::string_view(host_prefix_).substr(0, host_prefix_.size() - 1));
}

std::unique_ptr<HostFolder> HostFolder::List(std::string host_path, const fs::path& canonical_root, uint32_t id,
                                             const HostFolder* parent, const HostEntry* entry) {
  std::unique_ptr<HostFolder> folder(new HostFolder(std::move(host_path), canonical_root, id));
  const bool relative = parent != nullptr && entry != nullptr && !entry->via_link && parent->dir_fd_ >= 0;
  const std::string name = relative ? entry->HostName() : std::string();
  if (!folder->Load(relative ? parent->dir_fd_ : -1, relative ? &name : nullptr)) return nullptr;
  return folder;
}

HostFolder::~HostFolder() {
  // A folder renamed away took its attribute file with it; what is at its
  // old place now is another folder's.
  if (!gone) CompactAttributes();
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

bool HostFolder::OpenHandle(int parent_fd, const std::string* name) {
  int base = parent_fd;
  std::string place;
  int flags = O_DIRECTORY | O_CLOEXEC;
  if (parent_fd >= 0 && name != nullptr) {
    place = *name;
    flags |= O_NOFOLLOW;
  } else {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(HostPath(), ec);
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

void HostFolder::AddListed(std::string_view host_name, unsigned char type) {
  auto fcb = FcbOfHost(host_name);
  if (!fcb) return;
  // The type comes from the listing itself where the host gives it, so
  // that a folder of a thousand files is not a thousand stat calls; links,
  // and hosts that do not say, are looked at one by one.
  std::optional<std::pair<bool, bool>> kind;
  if (type == DT_REG) {
    kind = std::pair{false, false};
  } else if (type == DT_DIR) {
    kind = std::pair{true, false};
  } else if (type == DT_LNK || type == DT_UNKNOWN) {
    std::error_code ec;
    const fs::directory_entry entry(fs::path(HostPathText(host_name)), ec);
    if (!ec) kind = Kind(entry, canonical_root_);
  }
  if (!kind) return;
  HostEntry& entry = entries_.emplace_back();
  entry.fcb = *fcb;
  entry.directory = kind->first;
  entry.via_link = kind->second;
  const size_t dot = host_name.find('.');
  for (size_t i = 0; i < host_name.size(); ++i) {
    if (host_name[i] < 'a' || host_name[i] > 'z') continue;
    if (i < dot) {
      entry.lower_name = static_cast<uint8_t>(entry.lower_name | 1u << i);
    } else {
      entry.lower_ext = static_cast<uint8_t>(entry.lower_ext | 1u << (i - dot - 1));
    }
  }
}

bool HostFolder::ReadEntries(bool& attribute_file) {
  attribute_file = !readable_;  // a folder we may not list may still hold one
  if (!readable_) return true;
  auto keep = [this, &attribute_file](std::string_view host_name, unsigned char type) {
    if (host_name == AttributeFile::FileName) attribute_file = true;
    AddListed(host_name, type);
  };
  // Straight from the folder's own handle, a block of entries a call: no
  // second descriptor, no stat of the folder. The listing is made in one
  // piece of the size it needs: a folder whose entries fit in one block
  // (nearly every folder) has them counted first; a bigger one is counted
  // through and read again, rather than grown and copied on the way.
  constexpr size_t BlockBytes = 32 * 1024;
  alignas(dirent64) char first[BlockBytes];
  alignas(dirent64) char next[BlockBytes];
  const ssize_t got = ReadBlock(dir_fd_, first, BlockBytes);
  if (got < 0) return false;
  if (got == 0) return true;
  ssize_t more = ReadBlock(dir_fd_, next, BlockBytes);
  if (more < 0) return false;
  if (more == 0) {
    entries_.reserve(CountOf(first, got));
    ForEachListed(first, got, keep);
    return true;
  }
  size_t count = CountOf(first, got);
  for (; more > 0; more = ReadBlock(dir_fd_, next, BlockBytes)) count += CountOf(next, more);
  if (more < 0 || ::lseek(dir_fd_, 0, SEEK_SET) != 0) return false;
  entries_.reserve(count);
  for (ssize_t block; (block = ReadBlock(dir_fd_, next, BlockBytes)) != 0;) {
    if (block < 0) return false;
    ForEachListed(next, block, keep);
  }
  return true;
}

bool HostFolder::Load(int parent_fd, const std::string* name) {
  if (!OpenHandle(parent_fd, name)) return false;
  bool attribute_file = false;
  if (!ReadEntries(attribute_file)) return false;
  // In name order: found by a binary search, with no index beside them. Of
  // names that differ only in case the one the host spells first stays.
  std::sort(entries_.begin(), entries_.end(), [](const HostEntry& a, const HostEntry& b) {
    if (!FcbSame(a.fcb, b.fcb)) return FcbBefore(a.fcb, b.fcb);
    return a.HostName() < b.HostName();
  });
  auto end = std::unique(entries_.begin(), entries_.end(),
                         [](const HostEntry& a, const HostEntry& b) { return FcbSame(a.fcb, b.fcb); });
  entries_.erase(end, entries_.end());
  sorted_ = entries_.size();
  if (attribute_file) {
    const AttributeFile::Text text = AttributeFile::Text::Read(dir_fd_);
    if (!TakeAttributesInOrder(text.View())) {
      attributes_.clear();
      vanished_.clear();
      for (HostEntry& entry : entries_) entry.lined = false;
      TakeAttributes(AttributeFile::Parse(text.View()));
    }
  }
  return true;
}

// The file as it is written whole: a line for each entry not at its
// default, in the listing's order. A line is first compared with the entry
// the walk stands at, which checks its name too: in a folder whose files
// all carry attributes of their own, that is every line. False at a line
// that is no entry's after the one before (lines appended since the file
// was written whole, a file gone since): the whole file is parsed and
// sorted then.
bool HostFolder::TakeAttributesInOrder(std::string_view text) {
  size_t at = 0;
  for (size_t start = 0; start < text.size();) {
    const auto line = AttributeFile::Next(text, start);
    // A damaged line counts as none, as in the parse.
    if (!line) continue;
    if (at >= sorted_ || !FcbSpells(entries_[at].fcb, line->name)) {
      FcbName name;
      if (line->name.empty() || ScanFcb(line->name, name, true) != line->name.size()) continue;
      while (at < sorted_ && FcbBefore(entries_[at].fcb, name)) ++at;
      if (at == sorted_ || !FcbSame(entries_[at].fcb, name)) return false;
    }
    TakeLine(at++, line->attributes);
  }
  return true;
}

void HostFolder::TakeLine(size_t at, uint8_t attributes) {
  // A line of the default value still counts when the entry goes: it
  // would pass to an entry of the other kind made under its name.
  entries_[at].lined = true;
  if (attributes == DefaultAttributes(entries_[at].directory)) return;
  if (attributes_.empty()) {
    StoreAttributes(at, attributes);
  } else {
    attributes_[at] = attributes;
  }
}

// The file's lines and the listing are both in name order: one walk
// through both puts each line beside its entry.
void HostFolder::TakeAttributes(const std::vector<AttributeFile::Line>& lines) {
  size_t at = 0;
  for (const AttributeFile::Line& line : lines) {
    while (at < sorted_ && FcbBefore(entries_[at].fcb, line.name)) ++at;
    if (at < sorted_ && FcbSame(entries_[at].fcb, line.name)) {
      TakeLine(at, line.attributes);
    } else {
      // A file gone between runs: its line must not pass to a new file of
      // the same name.
      vanished_.push_back(line.name);
    }
  }
}

std::optional<std::string> HostFolder::ContentPath(const HostEntry& entry) const {
  if (!entry.via_link) return HostPathText(entry.HostName());
  std::error_code ec;
  fs::path target = fs::weakly_canonical(HostPathOf(entry), ec);
  if (ec || !PathWithin(canonical_root_, target)) return std::nullopt;
  return target.native();
}

DosResult<HostOpened> HostFolder::Open(const HostEntry& entry, HostOpen how, LocalStamps& stamps) const {
  if (!entry.via_link) return OpenHostFile(dir_fd_, entry.HostName().c_str(), how, stamps);
  auto content = ContentPath(entry);
  if (!content) return DosError::FileNotFound;
  return OpenHostFile(AT_FDCWD, content->c_str(), how, stamps);
}

DosResult<HostOpened> HostFolder::CreateNew(const std::string& host_name, LocalStamps& stamps) const {
  return OpenHostFile(dir_fd_, host_name.c_str(), HostOpen::CreateNew, stamps);
}

std::optional<size_t> HostFolder::IndexOf(const std::string& dos_name) const {
  const FcbName wanted = ToFcb(dos_name);
  const auto listed = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  // A program that goes through a folder in its order (a check of every
  // file, one extension after the other) asks for an entry a little after
  // the one it found last: the blank-padded forms of the listing are all
  // different, so the entry there that has the same is the one the search
  // would find.
  auto at = listed;
  for (size_t i = next_found_; i < std::min(sorted_, next_found_ + NearAhead); ++i) {
    if (FcbSame(entries_[i].fcb, wanted)) {
      at = entries_.begin() + static_cast<std::ptrdiff_t>(i);
      break;
    }
  }
  if (at == listed) at = entries_.begin() + static_cast<std::ptrdiff_t>(ListedPlace(wanted));
  // The blank-padded form drops what does not fit in it: the name itself
  // says whether it is the one found.
  if (at != listed && FcbSame(at->fcb, wanted) && !at->removed && FcbSpells(at->fcb, dos_name)) {
    const auto index = static_cast<size_t>(at - entries_.begin());
    next_found_ = index + 1;
    return index;
  }
  if (added_.empty()) return std::nullopt;
  auto it = added_.find(dos_name);
  if (it == added_.end()) return std::nullopt;
  return it->second;
}

size_t HostFolder::ListedPlace(const FcbName& name) const {
  const auto listed = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  const auto before = [](const HostEntry& entry, const FcbName& wanted) { return FcbBefore(entry.fcb, wanted); };
  const auto found = std::lower_bound(entries_.begin(), listed, name, before);
  return static_cast<size_t>(found - entries_.begin());
}

const HostEntry* HostFolder::Find(const std::string& dos_name) const {
  auto index = IndexOf(dos_name);
  return index ? &entries_[*index] : nullptr;
}

const HostEntry& HostFolder::Add(const std::string& dos_name, bool directory, bool via_link) {
  HostEntry entry;
  entry.fcb = ToFcb(dos_name);
  entry.directory = directory;
  entry.via_link = via_link;
  added_[dos_name] = entries_.size();
  entries_.push_back(entry);
  if (!attributes_.empty()) attributes_.push_back(DefaultAttributes(directory));
  changed_ = true;
  ForgetVanished(entry.fcb);
  return entries_.back();
}

// A line the host still has for a file gone before the listing was made
// would give the new entry its attributes in a later run: the default is
// put after it, on the host at once.
void HostFolder::ForgetVanished(const FcbName& name) {
  auto at = std::find(vanished_.begin(), vanished_.end(), name);
  if (at == vanished_.end()) return;
  vanished_.erase(at);
  HostEntry& entry = entries_.back();
  entry.lined = true;
  if (AttributeFile::Append(dir_fd_, entry.DosName(), DefaultAttributes(entry.directory))) {
    appended_ = true;
  } else {
    // Written whole now, or tried again when the listing is let go.
    appended_ = !WriteAttributeFile();
  }
}

void HostFolder::Remove(const std::string& dos_name) {
  auto index = IndexOf(dos_name);
  if (!index) return;
  entries_[*index].removed = true;
  added_.erase(dos_name);
  changed_ = true;
}

const HostFacts* HostFolder::KnownFacts(const HostEntry& entry, uint64_t generation) const {
  auto place = PlaceOf(entry);
  if (!place || *place >= facts_.size() || facts_[*place].generation != generation) return nullptr;
  return &facts_[*place].facts;
}

void HostFolder::KeepFacts(const HostEntry& entry, const HostFacts& facts, uint64_t generation) const {
  auto place = PlaceOf(entry);
  if (!place) return;
  if (*place >= facts_.size()) facts_.resize(entries_.size());
  facts_[*place] = Facts{generation, facts};
}

void HostFolder::ForgetFacts(const HostEntry& entry) const {
  auto place = PlaceOf(entry);
  if (place && *place < facts_.size()) facts_[*place].generation = 0;
}

std::optional<uint32_t> HostFolder::ChildId(const HostEntry& entry) const {
  auto place = PlaceOf(entry);
  if (!place || *place >= child_ids_.size() || child_ids_[*place] == NoChild) return std::nullopt;
  return child_ids_[*place];
}

void HostFolder::KeepChildId(const HostEntry& entry, uint32_t id) {
  auto place = PlaceOf(entry);
  if (!place) return;
  if (*place >= child_ids_.size()) child_ids_.resize(entries_.size(), NoChild);
  child_ids_[*place] = id;
}

void HostFolder::StoreAttributes(size_t place, uint8_t attributes) {
  if (attributes_.empty()) {
    if (attributes == DefaultAttributes(entries_[place].directory)) return;
    attributes_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) attributes_[i] = DefaultAttributes(entries_[i].directory);
  }
  attributes_[place] = attributes;
}

uint8_t HostFolder::AttributesOfCopy(const HostEntry& entry) const {
  auto place = IndexOf(entry.DosName());
  return place ? attributes_[*place] : DefaultAttributes(entry.directory);
}

void HostFolder::HoldAttributesFirst(const HostEntry& entry, uint8_t attributes) {
  auto place = PlaceOf(entry);
  if (!place) place = IndexOf(entry.DosName());
  if (place) StoreAttributes(*place, attributes & attr::Settable);
}

bool HostFolder::SetAttributes(const HostEntry& entry, uint8_t attributes) {
  attributes &= attr::Settable;
  const uint8_t before = Attributes(entry) & attr::Settable;
  if (before == attributes) return true;
  HoldAttributes(entry, attributes);
  if (WriteAttributes(entry)) return true;
  // What the host did not take, DOS did not do either.
  HoldAttributes(entry, before);
  return false;
}

bool HostFolder::WriteAttributes(const HostEntry& entry) {
  const uint8_t attributes = Attributes(entry) & attr::Settable;
  if (auto place = PlaceOf(entry)) entries_[*place].lined = true;
  if (AttributeFile::Append(dir_fd_, entry.DosName(), attributes)) {
    appended_ = true;
    return true;
  }
  // A file grown too big for a line more is written whole instead.
  if (!WriteAttributeFile()) return false;
  appended_ = false;
  return true;
}

bool HostFolder::WriteAttributeFile() const {
  std::vector<AttributeFile::Line> lines;
  bool added = false;
  for (size_t i = 0; i < attributes_.size(); ++i) {
    const HostEntry& entry = entries_[i];
    if (entry.removed || attributes_[i] == DefaultAttributes(entry.directory)) continue;
    lines.push_back({entry.fcb, attributes_[i]});
    added = added || i >= sorted_;
  }
  // The program's own entries come after the listing's.
  if (added) {
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return FcbBefore(a.name, b.name); });
  }
  return AttributeFile::Write(HostPath(), lines);
}

bool HostFolder::AskWritable() const { return ::faccessat(dir_fd_, ".", W_OK, AT_EACCESS) == 0; }

void HostFolder::CompactAttributes() {
  if (!appended_) return;
  if (WriteAttributeFile()) appended_ = false;
}

bool HostFolder::ForgetAttributes(const std::string& dos_name) {
  // The entry of that name is removed from the listing by now (a file made
  // again under the name has an entry of its own): among the listed ones
  // where the name sorts, or among the program's own.
  const FcbName name = ToFcb(dos_name);
  bool had_line = false;
  const auto forget = [&](size_t i) {
    HostEntry& entry = entries_[i];
    if (!entry.removed || !FcbSame(entry.fcb, name) || !entry.lined) return;
    entry.lined = false;
    if (i < attributes_.size()) attributes_[i] = DefaultAttributes(entry.directory);
    had_line = true;
  };
  if (const size_t found = ListedPlace(name); found < sorted_) forget(found);
  for (size_t i = sorted_; i < entries_.size(); ++i) forget(i);
  if (!had_line) return true;
  // Refused now, tried again when the listing is let go.
  appended_ = !WriteAttributeFile();
  return !appended_;
}

}  // namespace zv::pc::dos
