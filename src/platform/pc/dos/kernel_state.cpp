#include "platform/pc/dos/kernel_state.h"

#include <algorithm>
#include <array>

#include "platform/pc/dos/dos_layout.h"

namespace zv::pc::dos {
namespace {

constexpr size_t PathBytes = 128;
constexpr size_t ConsoleKeptBytes = 64 * 1024;

}  // namespace

KernelState::KernelState(AddressSpace& space, const Clock& clock_, const machine::MachineConfig& config,
                         std::string tail)
    : memory(space),
      clock(clock_),
      settings(config.dos),
      memory_top_segment(static_cast<uint16_t>(std::min<uint32_t>(uint32_t{config.bios.base_memory_kb} * 64, 0xFFFF))),
      command_tail(std::move(tail)),
      dta{config.dos.psp_segment, psp::DefaultDta},
      int13_handler(config.dos.recorded_int13.value_or(FarAddress{})),
      int13_restore(config.dos.recorded_int13.value_or(FarAddress{})),
      handles(memory, clock_, config.dos.psp_segment) {
  std::vector<machine::DriveMapping> mappings = config.drives;
  if (mappings.empty()) mappings.push_back({'C', config.folder / "c"});
  for (const machine::DriveMapping& mapping : mappings) {
    char letter = mapping.letter;
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') continue;
    if (mapping.disk) {
      image_drives[letter - 'A'] =
          std::make_unique<ImageDrive>(letter - 'A', int13, memory, *mapping.disk, mapping.partition);
      continue;
    }
    drives[letter - 'A'] = std::make_unique<HostDrive>(letter - 'A', mapping.host_folder);
  }
  for (const auto& drive : drives) {
    if (drive) mounted.push_back(drive.get());
  }
  for (const auto& drive : image_drives) {
    if (drive) any_image_drive = true;
  }
  if (!DriveExists(current_drive)) {
    for (int d = 0; d < DriveLetters; ++d) {
      if (DriveExists(d)) {
        current_drive = d;
        break;
      }
    }
  }
}

HostDrive* KernelState::Drive(int number) {
  return number >= 0 && number < DriveLetters ? drives[number].get() : nullptr;
}

ImageDrive* KernelState::ImageDriveOf(int number) {
  return number >= 0 && number < DriveLetters ? image_drives[number].get() : nullptr;
}

bool KernelState::IsRecentText(FarAddress at, PathUse use) const {
  // Without wildcards a name parses the same as a pattern or not.
  return recent_ && ((use == PathUse::Pattern) == recent_->pattern || !recent_->wildcards) &&
         memory.AsciizIs(at, recent_->text, PathBytes);
}

DosResult<const DosPath*> KernelState::Parse(FarAddress at, PathUse use, DosPath& scratch) {
  if (IsRecentText(at, use)) return &recent_->path;
  return ParseText(at, use, scratch);
}

DosResult<const DosPath*> KernelState::ParseText(FarAddress at, PathUse use, DosPath& scratch) {
  const bool pattern = use == PathUse::Pattern;
  std::array<char, PathBytes> room;
  auto text = memory.Asciiz(at, room);
  if (!text) return DosError::PathNotFound;
  // Only a path from a drive's root means the same whatever the current
  // drive and folders are, so only such a one is kept.
  const bool from_root = text->size() >= 3 && (*text)[1] == ':' && ((*text)[2] == '\\' || (*text)[2] == '/');
  if (!from_root) {
    const DosError error = ParseDosPathInto(*text, current_drive, current_directories, pattern, scratch);
    if (error != DosError::None) return error;
    return &scratch;
  }
  // A file beside the recent one (a check names file after file of one
  // folder): the same text up to the last separator gives the same folders,
  // so only the last component is cleaned, in place of the recent one. A
  // last component of "." or ".." would change the folders: parsed whole.
  size_t last_at = text->size();
  while (last_at > 0 && (*text)[last_at - 1] != '\\' && (*text)[last_at - 1] != '/') --last_at;
  const std::string_view last = text->substr(last_at);
  const bool plain_last = !last.empty() && last != "." && last != "..";
  if (recent_ && recent_->plain_last && plain_last && recent_->last_at == last_at &&
      std::string_view(recent_->text).substr(0, last_at) == text->substr(0, last_at)) {
    if (!CleanComponentInto(last, pattern, last_part_)) return DosError::FileNotFound;
    std::swap(recent_->path.components.back(), last_part_);
    recent_->where.reset();  // the folder found for the recent one stays
  } else {
    // Parsed beside the recent path and swapped in: the two take turns
    // with the same room, and a bad name leaves the recent one as it was.
    const DosError error = ParseDosPathInto(*text, current_drive, current_directories, pattern, parsed_);
    if (error != DosError::None) return error;
    if (!recent_) recent_ = Recent{};
    std::swap(recent_->path, parsed_);
    recent_->where.reset();
    recent_->folder.reset();
  }
  recent_->text.assign(*text);
  recent_->pattern = pattern;
  recent_->wildcards = HasWildcards(*text);
  recent_->last_at = last_at;
  recent_->plain_last = plain_last;
  return &recent_->path;
}

DosResult<DosPath> KernelState::ReadPath(FarAddress at, PathUse use) {
  DosPath scratch;
  auto path = Parse(at, use, scratch);
  if (!path.Ok()) return path.Error();
  return **path;
}

DosResult<Location> KernelState::Locate(const DosPath& path) {
  Location where;
  where.drive = Drive(path.drive);
  if (where.drive == nullptr || path.components.empty()) return DosError::PathNotFound;
  std::span<const std::string> parent(path.components.data(), path.components.size() - 1);
  where.folder = where.drive->Folder(parent);
  if (where.folder == nullptr) return DosError::PathNotFound;
  where.name = path.components.back();
  where.entry = where.folder->Find(where.name);
  return where;
}

DosResult<const Location*> KernelState::LocateName(FarAddress at, PathUse use) {
  const bool same_text = IsRecentText(at, use);
  // The name of the call before, where no name was made or let go since:
  // what it found then, for the cost of a comparison (the program names a
  // file in several calls in a row).
  if (same_text && recent_->where && recent_->where_generation == names_generation_) {
    recent_->where->drive->Touch(recent_->where->folder);
    return &*recent_->where;
  }
  auto path = same_text ? DosResult<const DosPath*>(&recent_->path) : ParseText(at, use, relative_);
  if (!path.Ok()) return path.Error();
  if ((*path)->ends_in_separator) return DosError::PathNotFound;
  const bool recent = recent_ && *path == &recent_->path;
  if (!recent) {
    auto where = Locate(**path);
    if (!where.Ok()) return where.Error();
    located_ = std::move(*where);
    return &located_;
  }
  DosResult<Location> where = DosError::PathNotFound;
  if (recent_->folder && recent_->folder->generation == names_generation_) {
    // The folder of the file before: no walk from the root, only the name
    // looked for in it.
    Location in_folder;
    in_folder.drive = recent_->folder->drive;
    in_folder.folder = recent_->folder->folder;
    in_folder.name = recent_->path.components.back();
    in_folder.entry = in_folder.folder->Find(in_folder.name);
    // Kept among the listings in use, as a walk from the root would keep it.
    in_folder.drive->Touch(in_folder.folder);
    where = std::move(in_folder);
  } else {
    where = Locate(**path);
  }
  if (!where.Ok()) return where.Error();
  recent_->where = std::move(*where);
  recent_->where_generation = names_generation_;
  recent_->folder = Recent::Folder{recent_->where->drive, recent_->where->folder, names_generation_};
  return &*recent_->where;
}

std::span<uint8_t> KernelState::TransferBuffer(uint16_t bytes) {
  if (transfer_.empty()) transfer_.resize(size_t{0xFFFF});
  return std::span<uint8_t>(transfer_).first(bytes);
}

void KernelState::AppendConsole(std::string_view text) {
  console_output.append(text);
  if (console_output.size() > ConsoleKeptBytes) {
    console_output.erase(0, console_output.size() - ConsoleKeptBytes);
  }
}

}  // namespace zv::pc::dos
