// A DOS drive backed by a host folder. Every folder DOS reaches is listed
// through here, and only folders whose real place lies inside the drive's
// folder are ever listed, so no path built from a listing leads outside.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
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
  // use and cached for the run. nullptr when a component is missing or not a
  // folder, or the folder cannot be read.
  HostFolder* Folder(std::span<const std::string> components);
  // A folder by the id a search keeps in the DTA; nullptr for an id this
  // drive never gave out.
  HostFolder* FolderById(uint16_t id);
  // The folder `components` was removed or renamed: drop its listing and
  // those of the folders below it.
  void ForgetFolder(std::span<const std::string> components);

  // Lets go of the listings used longest ago, the program's own changes
  // aside, until at most KeptListings stay in memory: a check of every file
  // of a big disk then holds a few folders, not the whole disk. Called
  // between DOS calls, when no entry of a listing is in anyone's hands.
  void TrimListings() {
    if (loaded_ > trim_above_) LetGoOfListings();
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
    uint16_t folder;
    std::string name;
    uint8_t on_host;  // what the host has for it
  };
  void WriteHeld();

  void LetGoOfListings();
  // The folder listed again if it was let go; nullptr when that fails.
  HostFolder* Use(uint16_t id);

  int number_;
  std::filesystem::path root_;
  std::filesystem::path canonical_root_;
  std::vector<std::unique_ptr<HostFolder>> folders_;   // index = id
  std::vector<uint64_t> last_use_;                     // index = id
  uint64_t uses_ = 0;
  size_t loaded_ = 0;                                  // listings in memory, at most
  size_t trim_above_ = KeptListings;
  std::unordered_map<std::string, uint16_t> by_path_;  // "ZV\SUB" -> id; "" is the root
  std::optional<Held> held_;
};

}  // namespace zv::pc::dos
