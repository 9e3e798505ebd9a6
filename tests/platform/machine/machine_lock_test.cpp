/*
 * Checks that one run at a time can hold a machine folder, both within a process and between two,
 * and that the hold ends with its owner. RefusalOf turns an attempt at the lock into a string the
 * tests can compare.
 */
#include "platform/machine/machine_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/machine/machine_test_folder.h"

namespace zv::machine {
namespace {

using testing::TestFolder;

// The lock is released again on return, so an empty string means the folder was free and still is.
std::string RefusalOf(const std::filesystem::path& folder) {
  try {
    MachineLock lock(folder);
  } catch (const MachineError& error) {
    return error.what();
  }
  return "";
}

TEST(MachineLock, ShouldRefuseASecondRunOnTheFolderUntilTheFirstLetsGo) {
  TestFolder folder;
  std::optional<MachineLock> first;
  first.emplace(folder.path());

  const std::string refusal = RefusalOf(folder.path());
  EXPECT_EQ(refusal, folder.path().string() + ": another run (process " + std::to_string(getpid()) +
                         ") holds this machine folder; one run at a time");

  first.reset();
  EXPECT_EQ(RefusalOf(folder.path()), "");
}

// The holder is another process, as with two runs at once; killed with
// SIGKILL, it can clean nothing up, and its lock still goes with it.
TEST(MachineLock, ShouldBeHeldAgainstOtherProcessesAndGoWithAKilledOne) {
  TestFolder folder;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    MachineLock lock(folder.path());
    const char byte = 1;
    // Sent only once the lock is held, so the parent's read cannot get ahead of it.
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  // With this end closed, a child that dies early makes the read return 0 instead of blocking.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);

  EXPECT_NE(RefusalOf(folder.path()).find("another run (process " + std::to_string(holder) + ")"),
            std::string::npos);

  kill(holder, SIGKILL);
  // kill only sends the signal; the wait makes sure the holder is gone.
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(RefusalOf(folder.path()), "");
}

TEST(MachineLock, ShouldNameAFolderThatIsNotThere) {
  TestFolder folder;
  EXPECT_NE(RefusalOf(folder / "nowhere").find("nowhere"), std::string::npos);
}

}  // namespace
}  // namespace zv::machine
