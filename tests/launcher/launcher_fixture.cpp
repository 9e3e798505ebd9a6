/*
 * Gives each launcher test a folder of its own and runs the built binary as a child process. A run
 * writes the child's output into a second, short-lived folder, waits for the child to end, then
 * reads both files back into the outcome. Files go through binary streams, so sizes and line ends
 * are compared as written.
 */
#include "launcher/launcher_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zv::launcher_test {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zv-launcher-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in the string itself, so path_ can be set only
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::Write(const std::string& name, const std::string& contents) const {
  const auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << contents;
  return file;
}

// A file that can't be opened reads as "", the same as an empty one.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RunOutcome RunZelvanic(const std::vector<std::string>& args, const std::filesystem::path& data_home) {
  ScratchFolder capture;
  const std::string out_path = (capture / "out").string();
  const std::string err_path = (capture / "err").string();
  std::vector<std::string> argv_strings = {ZV_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argv_strings, which must not grow or change from here until execv; the
  // null after them ends the list.
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string data_home_text = data_home.string();

  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    setenv("XDG_DATA_HOME", data_home_text.c_str(), 1);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves the stdio buffers copied from the parent
    // unflushed, so no test output appears twice.
    _exit(127);
  }
  RunOutcome outcome;
  int status = 0;
  // exit_code stays -1 when the fork fails or a signal ends the child, so a crash can't pass for
  // an exit code.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  outcome.out = ReadFile(out_path);
  outcome.err = ReadFile(err_path);
  return outcome;
}

}  // namespace zv::launcher_test
