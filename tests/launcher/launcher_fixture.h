// A scratch folder per test, and a way to run the built launcher in it the
// way a shell would: standard input from /dev/null (so the run is headless),
// the output captured, XDG_DATA_HOME pointing into the scratch folder so no
// test ever touches the user's own default machine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zv::launcher_test {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes `contents` to `name` (made with its folders) and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& contents) const;

 private:
  std::filesystem::path path_;
};

struct RunOutcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs ZV_BINARY with `args` and XDG_DATA_HOME=`data_home`.
RunOutcome RunZelvanic(const std::vector<std::string>& args, const std::filesystem::path& data_home);

std::string ReadFile(const std::filesystem::path& path);

}  // namespace zv::launcher_test
