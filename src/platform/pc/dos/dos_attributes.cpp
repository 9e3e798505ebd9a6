#include "platform/pc/dos/dos_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_io.h"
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

}  // namespace

// The file is never followed through a link, nor read when it is not a
// plain file: it must not become a way to read outside the drive. It is
// read at every listing of its folder, into room not cleared first.
AttributeFile::Text AttributeFile::Text::Read(int dir_fd) {
  int fd = ::openat(dir_fd, std::string(FileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  Text text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= LargestFile) {
    const auto size = static_cast<size_t>(info.st_size);
    text.bytes_ = std::make_unique_for_overwrite<char[]>(size);
    // A read may give less than asked (a network file system): the rest
    // is read on until the end, so that no line is left out.
    while (text.size_ < size) {
      const ssize_t got = ::read(fd, text.bytes_.get() + text.size_, size - text.size_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      text.size_ += static_cast<size_t>(got);
    }
  }
  ::close(fd);
  return text;
}

namespace {

bool WriteAll(int fd, std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  return host::WriteAll(fd, std::span(bytes, text.size())).error == 0;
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

std::optional<AttributeFile::RawLine> AttributeFile::Next(std::string_view text, size_t& start) {
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  const std::string_view line = text.substr(start, end - start);
  start = end + 1;
  // "NAME.EXT 07": a name has no blank, so the only one is third from the
  // end.
  if (line.size() < 4 || line[line.size() - 3] != ' ') return std::nullopt;
  const int high = HexDigit(line[line.size() - 2]);
  const int low = HexDigit(line[line.size() - 1]);
  if (high < 0 || low < 0) return std::nullopt;
  return RawLine{line.substr(0, line.size() - 3), static_cast<uint8_t>((high << 4 | low) & attr::Settable)};
}

// The lines in name order, one a name: a file written whole is in that
// order already, so only appended lines cost a sort.
std::vector<AttributeFile::Line> AttributeFile::Parse(std::string_view text) {
  std::vector<AttributeFile::Line> lines;
  // A name with an extension makes a line of 13 bytes.
  lines.reserve(text.size() / 13 + 1);
  bool ordered = true;
  size_t start = 0;
  while (start < text.size()) {
    const auto raw = Next(text, start);
    AttributeFile::Line kept;
    if (!raw || raw->name.empty() || ScanFcb(raw->name, kept.name, true) != raw->name.size()) continue;
    kept.attributes = raw->attributes;
    if (!lines.empty() && !FcbBefore(lines.back().name, kept.name)) ordered = false;
    lines.push_back(kept);
  }
  if (ordered) return lines;
  // Stable: of a name's lines the last one stays.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return FcbBefore(a.name, b.name); });
  size_t kept = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (kept > 0 && FcbSame(lines[kept - 1].name, lines[i].name)) {
      lines[kept - 1] = lines[i];
    } else {
      lines[kept++] = lines[i];
    }
  }
  lines.resize(kept);
  return lines;
}


bool AttributeFile::Write(const std::filesystem::path& folder, std::span<const Line> lines) {
  std::filesystem::path target = folder / FileName;
  if (lines.empty()) {
    return ::unlink(target.c_str()) == 0 || errno == ENOENT;
  }
  std::string text(Header);
  text.reserve(Header.size() + lines.size() * (8 + 1 + 3 + 1 + 2 + 1));
  for (const Line& line : lines) AppendLine(text, DosNameOfFcb(line.name), line.attributes);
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
