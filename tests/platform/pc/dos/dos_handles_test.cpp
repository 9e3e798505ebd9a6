// The last close of a host file the program wrote: a host that takes every
// byte and then fails to store the file must not pass for one that stored
// it. The table's host calls are the test's, failing as a host would.
#include "platform/pc/dos/dos_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/pc/dos/dos_fixture.h"

namespace zv::pc::dos_test {
namespace {

using Kind = LostWrite::Kind;

struct Said {
  Kind kind;
  int host_errno;
};

struct CloseCase {
  const char* when;
  int sync = 0;    // what the host answers the file's flush
  int close = 0;   // and its close
  int folder = 0;  // and the flush of its folder
  bool written = true;
  bool created = true;
  bool on_image = false;  // a file of an image drive: no host file
  std::vector<Said> said;
};

class DosHandleClose : public ::testing::Test {
 protected:
  FlatMemory space;
  dos::GuestMemory memory{space};
  FixedClock clock;
  TempFolder folder;
};

TEST_F(DosHandleClose, ShouldTellTheUserOfAWrittenFileTheHostFailedToStore) {
  const CloseCase table[] = {
      {.when = "stored", .said = {}},
      {.when = "flush fails", .sync = EIO, .said = {{Kind::NotStored, EIO}}},
      {.when = "close fails", .close = ENOSPC, .said = {{Kind::NotStored, ENOSPC}}},
      {.when = "both fail: the first error", .sync = EIO, .close = EBADF, .said = {{Kind::NotStored, EIO}}},
      {.when = "folder flush fails", .folder = EIO, .said = {{Kind::EntryNotStored, EIO}}},
      {.when = "file and folder fail", .sync = EDQUOT, .folder = EIO,
       .said = {{Kind::NotStored, EDQUOT}, {Kind::EntryNotStored, EIO}}},
      {.when = "this kind of file cannot be flushed", .sync = EINVAL, .said = {}},
      {.when = "a close interrupted after the flush", .close = EINTR, .said = {}},
      {.when = "a close interrupted with no flush", .sync = EINVAL, .close = EINTR,
       .said = {{Kind::NotStored, EINTR}}},
      {.when = "the folder was removed meanwhile", .folder = ENOENT, .said = {}},
      {.when = "a file only read", .sync = EIO, .close = EIO, .folder = EIO, .written = false, .created = false,
       .said = {}},
      {.when = "a file on an image drive", .sync = EBADF, .close = EBADF, .folder = EIO, .on_image = true,
       .said = {}},
  };
  for (const CloseCase& row : table) {
    const std::string path = (folder.path() / "LIST.TMP").string();
    int calls = 0;
    dos::HostFlushCalls host{
        .sync_file = [&](int) {
          ++calls;
          return row.sync;
        },
        .close_file = [&](int fd) {
          ++calls;
          ::close(fd);
          return row.close;
        },
        .sync_folder = [&](const fs::path&) {
          ++calls;
          return row.folder;
        },
    };
    dos::HandleTable handles(memory, clock, 0x0140, host);
    handles.Boot();
    dos::OpenFile file;
    if (!row.on_image) {
      file.host.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(file.host.fd, 0) << row.when;
    }
    file.host_path = path;
    file.written = row.written;
    file.created = row.created;
    const auto slot = handles.FindFree();
    ASSERT_TRUE(slot) << row.when;
    handles.Install(*slot, {}, std::move(file));
    handles.Close(slot->handle);

    const std::vector<LostWrite> lost = handles.TakeLostWrites();
    ASSERT_EQ(lost.size(), row.said.size()) << row.when;
    for (size_t i = 0; i < lost.size(); ++i) {
      EXPECT_EQ(lost[i].kind, row.said[i].kind) << row.when;
      EXPECT_EQ(lost[i].host_errno, row.said[i].host_errno) << row.when;
      EXPECT_EQ(lost[i].host_path, path) << row.when;
      EXPECT_EQ(lost[i].bytes, 0u) << row.when << ": no count is known";
    }
    if (row.on_image) {
      EXPECT_EQ(calls, 0) << row.when;
    }
    handles.CloseAll();
    EXPECT_TRUE(handles.TakeLostWrites().empty()) << row.when << ": said once";
  }
}

}  // namespace
}  // namespace zv::pc::dos_test
