// File handles: the job file table in the PSP maps a handle to an index in
// the system file table, whose entries live in DOS memory where programs
// may look at them and change them. The host side of an open file sits
// beside its entry. Entries are read back from memory at each use, as DOS
// does: a program that writes 02h into the open mode may then write through
// a handle it opened read-only.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/host_io.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos/dos_layout.h"
#include "platform/pc/dos/dos_names.h"
#include "platform/pc/dos/dos_time.h"
#include "platform/pc/dos/guest_memory.h"
#include "platform/pc/dos/host_file.h"

namespace zv::pc::dos {

struct ImageFile;  // a file of a drive on a disk image (image_calls.h)

struct OpenFile {
  HostOpened host;
  // Set for a file of an image drive, whose calls go there; `host` is
  // then unused (fd -1).
  std::shared_ptr<ImageFile> image;
  std::string host_path;  // where the content is, links resolved
  // The folder entry it was opened by: a close that changed the file
  // forgets what DOS knew of that entry alone.
  int drive = -1;
  uint32_t folder = 0;
  std::string dos_name;
  bool via_link = false;
  bool written = false;
  bool created = false;  // its folder entry is new: the folder is flushed too
  std::optional<DosStamp> stamp;  // set through 5701h; kept at the close

  // What DOS knows of the content without asking the host again, as its
  // buffers do: each good while no DOS call has changed a file since it was
  // learnt (KernelState::content_generation).
  uint64_t size_generation = 0;
  uint32_t known_size = 0;
  uint64_t ahead_generation = 0;
  std::vector<uint8_t> ahead;  // bytes read ahead, from ahead_at on
  uint32_t ahead_at = 0;
  bool ahead_to_end = false;   // the host had nothing after them
  uint32_t next_read = 0;      // where the last read ended
  uint32_t size = 0;           // as the writes through this handle left it

  // A file the program made or emptied through this handle (3Ch, 5Bh):
  // its writes are held in memory and go to the host in few calls. Nobody
  // relies on what such a file holds before the program closes it (the
  // program puts a table in place, or reads a list, only after its close).
  // A file opened as it was (a log appended to line by line) is written
  // through at every call, so that each line is on the host at once.
  bool holds_writes = false;
  // Bytes DOS reported as written that are not on the host yet: one run of
  // them from pending_at on (HandleTable::WritePending).
  std::vector<uint8_t> pending;
  uint32_t pending_at = 0;
  // Held bytes the host refused when they went out: reported to the
  // program at the handle's next write, commit or close, and when the
  // handle is let go before that, to the user (HandleTable::TakeLostWrites).
  uint64_t lost = 0;
  int lost_errno = 0;
  // Its host file was renamed, or a folder above it, while it was open:
  // the name it was opened by is not the only one whose facts it changes.
  bool renamed = false;

  // Whether held bytes were lost since the program last heard of it; it
  // hears of it now.
  bool TakeLost() {
    const bool was = lost != 0;
    lost = 0;
    return was;
  }
};

// What a new SFT entry starts with.
struct SftFields {
  uint8_t open_mode = AccessRead;
  uint8_t attribute = attr::Archive;
  int drive = 2;
  DosStamp stamp;
  uint32_t size = 0;
  FcbName name{};
};

// The host calls that end the life of a file the program wrote, each 0 or
// the host's errno: a test gives calls that fail as a failing host would.
struct HostFlushCalls {
  std::function<int(int fd)> sync_file = host::SyncDescriptor;
  std::function<int(int fd)> close_file = host::CloseDescriptor;
  std::function<int(const std::filesystem::path& folder)> sync_folder = host::SyncFolder;
};

struct FreeSlot {
  uint16_t handle;
  uint8_t index;
};

class HandleTable {
 public:
  HandleTable(GuestMemory& memory, const Clock& clock, uint16_t psp_segment, HostFlushCalls flush = {});
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // The SFT header and the three devices (AUX, CON, PRN) behind handles 0-4,
  // and the PSP's job file table.
  void Boot();

  // The JFT byte of `handle`; nullopt when the handle lies beyond the table.
  std::optional<FarAddress> JftEntry(uint16_t handle) const;
  std::optional<FarAddress> SftEntry(uint16_t index) const;
  // The SFT index behind an open handle.
  std::optional<uint8_t> IndexOf(uint16_t handle) const;

  std::optional<FreeSlot> FindFree() const;
  void Install(FreeSlot slot, const SftFields& fields, OpenFile file);
  // Lets go of every open file, as the end of a run or a reset does: what
  // the handles hold goes to the host first.
  void CloseAll();
  // What the program wrote that may not be on the host, since the last
  // call: held bytes the host refused where the program could not hear of
  // it (a handle let go with them), and files whose last flush or close the
  // host failed, which no DOS call tells of.
  std::vector<LostWrite> TakeLostWrites() { return std::exchange(lost_writes_, {}); }

  // Frees the handle; the host file closes with its last handle, stamped
  // with the virtual clock's time when it was written, and flushed to the
  // host's disk then (its folder too when the file is new), so that what
  // the program closed outlasts a crash of the host. A host that fails the
  // flush or the close has it said to the user (TakeLostWrites).
  void Close(uint16_t handle);

  // Bytes were written to the host file `host_path`: what the handles on
  // it read ahead, and the size they knew, hold no longer. Other files'
  // caches stay good.
  void ContentChanged(const std::string& host_path);

  // Writes through a handle that holds them are kept in memory and go to
  // the host in one call when the run of them ends: at most WriteBufferBytes a handle, and
  // never longer than FlushAfterCalls DOS calls. They are written before
  // anything could see the file without them (a read, a search or an open
  // of that file, a seek, the date call, a commit, a close), whenever the
  // program waits for a key, and at the end of the run, an interrupted one
  // too; a kill that cannot be caught loses at most what was held then.
  static constexpr size_t WriteBufferBytes = 8 * 1024;
  static constexpr uint64_t FlushAfterCalls = 4096;
  // The handle's held bytes to the host; false when the host took not all
  // of them: the handle is then marked `lost`, and its size is the host's.
  bool WritePending(OpenFile& file);
  // Every handle's held bytes on `host_path`, but those of `except`.
  void WritePendingOf(std::string_view host_path, const OpenFile* except = nullptr);
  void WriteAllPending();
  // Bytes were held: written at the latest FlushAfterCalls calls from now.
  void Held() {
    if (due_ == NotDue) due_ = calls_ + FlushAfterCalls;
  }
  // One DOS call more.
  void Tick() {
    if (++calls_ >= due_) WriteAllPending();
  }
  // Whether a handle has written to the host file `folder` + `name` (the
  // path is not built for the question) and is still open: its folder
  // entry's size is whatever the host says now.
  bool BeingWritten(std::string_view folder, std::string_view name) const;
  bool AnyWritten() const;

  // Open files follow a rename of their host file or of a folder above it.
  void Renamed(const std::filesystem::path& from, const std::filesystem::path& to);

  bool IsDevice(uint8_t index) const;
  bool IsConsole(uint8_t index) const;
  // nullptr for devices and for entries this DOS did not open.
  OpenFile* File(uint8_t index);

  uint8_t Access(uint8_t index) const;
  uint32_t Position(uint8_t index) const;
  void SetPosition(uint8_t index, uint32_t position);
  void SetSize(uint8_t index, uint32_t size);
  void MarkWritten(uint8_t index);

 private:
  void Release(uint8_t index);
  void LetGoOfHostFile(const OpenFile& file);
  // After held bytes were lost: the sizes DOS tells are the host's again.
  void SizeFromHost(OpenFile& file);

  GuestMemory& memory_;
  const Clock& clock_;
  uint16_t psp_segment_;
  HostFlushCalls flush_;
  std::array<std::optional<OpenFile>, SftEntryCount> files_;
  static constexpr uint64_t NotDue = ~uint64_t{0};
  uint64_t calls_ = 0;
  uint64_t due_ = NotDue;
  std::vector<LostWrite> lost_writes_;
};

}  // namespace zv::pc::dos
