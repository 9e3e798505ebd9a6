#include "platform/pc/dos/dos_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/dos/dos_layout.h"
#include "platform/pc/dos/dos_names.h"

namespace zv::pc::dos {
namespace {

constexpr off_t LargestFile = 1 << 20;
constexpr std::string_view Header = "# DOS attributes of the files in this folder (hexadecimal)\n";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The file is never followed through a link, nor read when it is not a
// plain file: it must not become a way to read outside the drive.
std::string ReadWhole(int dir_fd, const char* file) {
  int fd = ::openat(dir_fd, file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= LargestFile) {
    text.resize(static_cast<size_t>(info.st_size));
    ssize_t got = ::read(fd, text.data(), text.size());
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  ::close(fd);
  return text;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// A full disk or a refused write leaves nothing behind.
bool WriteWhole(const std::filesystem::path& file, std::string_view text) {
  ::unlink(file.c_str());
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text);
  ok = (::close(fd) == 0) && ok;
  if (!ok) ::unlink(file.c_str());
  return ok;
}

constexpr std::string_view Digits = "0123456789ABCDEF";

void AppendLine(std::string& text, std::string_view name, uint8_t attributes) {
  text += name;
  text += ' ';
  text += Digits[attributes >> 4];
  text += Digits[attributes & 0x0F];
  text += '\n';
}

}  // namespace

AttributeFile AttributeFile::Read(const std::filesystem::path& folder) {
  return Parse(ReadWhole(AT_FDCWD, (folder / FileName).c_str()));
}

AttributeFile AttributeFile::Read(int dir_fd) { return Parse(ReadWhole(dir_fd, std::string(FileName).c_str())); }

AttributeFile AttributeFile::Parse(const std::string& text) {
  AttributeFile file;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.size() != blank + 3) continue;
    std::string_view name = line.substr(0, blank);
    int high = HexDigit(line[blank + 1]);
    int low = HexDigit(line[blank + 2]);
    auto dos_name = DosNameOfHost(name);
    if (high < 0 || low < 0 || !dos_name || *dos_name != name) continue;
    file.by_name_[*dos_name] = static_cast<uint8_t>((high << 4 | low) & attr::Settable);
  }
  return file;
}

std::optional<uint8_t> AttributeFile::Find(std::string_view dos_name) const {
  // Most folders have no attribute file: no name is hashed for them.
  if (by_name_.empty()) return std::nullopt;
  auto it = by_name_.find(dos_name);
  if (it == by_name_.end()) return std::nullopt;
  return it->second;
}

void AttributeFile::Set(const std::string& dos_name, uint8_t attributes) { by_name_[dos_name] = attributes; }

void AttributeFile::Erase(std::string_view dos_name) {
  auto it = by_name_.find(dos_name);
  if (it != by_name_.end()) by_name_.erase(it);
}

void AttributeFile::KeepOnly(const std::function<bool(const std::string&)>& keep) {
  std::erase_if(by_name_, [&](const auto& line) { return !keep(line.first); });
}

bool AttributeFile::Write(const std::filesystem::path& folder) const {
  std::filesystem::path target = folder / FileName;
  if (by_name_.empty()) {
    return ::unlink(target.c_str()) == 0 || errno == ENOENT;
  }
  std::string text(Header);
  text.reserve(Header.size() + by_name_.size() * (8 + 1 + 3 + 1 + 2 + 1));
  std::vector<const std::pair<const std::string, uint8_t>*> lines;
  lines.reserve(by_name_.size());
  for (const auto& line : by_name_) lines.push_back(&line);
  std::sort(lines.begin(), lines.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* line : lines) AppendLine(text, line->first, line->second);
  std::filesystem::path temporary = folder / (std::string(FileName) + ".new");
  if (!WriteWhole(temporary, text)) return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool AttributeFile::Append(int dir_fd, std::string_view dos_name, uint8_t attributes) {
  std::string name(FileName);
  int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < LargestFile;
  if (ok) {
    std::string text;
    if (info.st_size == 0) text = Header;
    AppendLine(text, dos_name, attributes);
    ok = WriteAll(fd, text);
    // Half a line would spoil the next one appended.
    if (!ok && ::ftruncate(fd, info.st_size) != 0) ok = false;
  }
  ok = (::close(fd) == 0) && ok;
  return ok;
}

}  // namespace zv::pc::dos
