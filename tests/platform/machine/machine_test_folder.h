// A folder of the test's own under the system's temporary directory,
// removed with everything in it when the test ends.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zv::machine::testing {

class TestFolder {
 public:
  TestFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable string, and the path is taken from
    // that string afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zv-machine-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TestFolder() {
    // Taking the error code keeps remove_all from throwing, which inside a destructor would end
    // the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would name the same folder, and whichever object went first would remove it under the
  // other.
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

  // Writes `bytes` to a file of the folder, making its folders first.
  std::filesystem::path Write(std::string_view relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::filesystem::path WriteSized(std::string_view relative, std::size_t size) const {
    return Write(relative, std::string(size, '\0'));
  }
  std::filesystem::path MakeFolder(std::string_view relative) const {
    std::filesystem::create_directories(path_ / relative);
    return path_ / relative;
  }

 private:
  std::filesystem::path path_;
};

// Returns fewer than `count` bytes where the file ends sooner, and none for a file that cannot be
// opened, so callers that index into the result need to know its size.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& file, std::uintmax_t offset = 0,
                                      std::size_t count = SIZE_MAX) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> bytes;
  char c;
  while (bytes.size() < count && in.get(c)) bytes.push_back(static_cast<uint8_t>(c));
  return bytes;
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian: the bytes 0x55, 0xAA give 0xAA55. at() throws past the end, so a short read fails
// the test instead of reading stray memory.
inline uint16_t Word(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

// The low word comes first: 3F 00 00 00 gives 63.
inline uint32_t Dword(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return Word(bytes, offset) | (uint32_t{Word(bytes, offset + 2)} << 16);
}

}  // namespace zv::machine::testing
