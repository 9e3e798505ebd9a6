// Runs for the tests of the file check: a machine whose drive C: the test
// lays out first (the virtual DOS lists a folder once per run), and the
// program's state as start-up leaves it for the check: text mode 3, the
// message dialog ready, HomeDir C:\ZV\, the CRC table built.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/crc16.h"
#include "lowlevel/dos_runtime.h"
#include "run/log_file.h"
#include "run/scrambler.h"
#include "support/test_machine.h"
#include "ui/message_dialog.h"

namespace zv::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string TextOf(const std::filesystem::path& path) {
  const Bytes bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// CRC-16/ARC bit by bit, without a table, over at most the first `limit`
// bytes: the fingerprint the program's table-driven one must agree with.
inline uint16_t ReferenceCrc(const Bytes& bytes, size_t limit = 2049) {
  uint16_t crc = 0;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// Bytes that differ from position to position, so that a crc over the
// wrong span shows.
inline Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

class FilesRun {
 public:
  explicit FilesRun(const TestMachine& machine, std::string_view keys = "") : run_(machine, keys) {
    PrepareLikeStartUp(run_);
    Program& p = run_.program();
    // The file check is tested without a disk entry, so that it cannot lean
    // on a direct BIOS read.
    p.BiosEntry = {};
    p.StartDate = {1999, 12, 31, 5};
    files::BuildCrcTable(p);
  }

  TestRun& run() { return run_; }
  Program& program() { return run_.program(); }
  void OpenLog() { run::OpenLog(program()); }

  // The DOS attribute word; FFFFh when DOS cannot read it.
  uint16_t Attributes(std::string_view path) {
    uint16_t attributes = 0;
    if (lowlevel::GetFileAttributes(program().platform, path, attributes) != 0) return 0xFFFF;
    return attributes;
  }
  void SetAttributes(std::string_view path, uint16_t attributes) {
    ASSERT_EQ(lowlevel::SetFileAttributes(program().platform, path, attributes), 0) << path;
  }

 private:
  TestRun run_;
};

// One record of a file table as the file holds it, each field unscrambled
// at its offset.
struct TableRow {
  std::string path;
  int32_t size = 0;
  uint16_t crc = 0;
  friend bool operator==(const TableRow&, const TableRow&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const TableRow& row) {
  return out << "{" << row.path << ", " << row.size << ", " << std::hex << row.crc << std::dec << "}";
}

inline std::vector<TableRow> ReadTableFile(const std::filesystem::path& host) {
  const Bytes file = ReadFileBytes(host);
  std::vector<TableRow> rows;
  for (size_t at = 0; at + 87 <= file.size(); at += 87) {
    Bytes record(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 87));
    run::Unscramble(std::span(record).subspan(0, 81));
    run::Unscramble(std::span(record).subspan(81, 4));
    run::Unscramble(std::span(record).subspan(85, 2));
    TableRow row;
    row.path.assign(reinterpret_cast<const char*>(record.data() + 1), record[0]);
    row.size = static_cast<int32_t>(record[81] | record[82] << 8 | record[83] << 16 | uint32_t{record[84]} << 24);
    row.crc = static_cast<uint16_t>(record[85] | record[86] << 8);
    rows.push_back(row);
  }
  return rows;
}

// A table file written the way the program writes one, for checks that
// start from a known table.
inline void WriteTableFile(const std::filesystem::path& host, const std::vector<TableRow>& rows) {
  Bytes file;
  for (const TableRow& row : rows) {
    Bytes record(87, 0);
    record[0] = static_cast<uint8_t>(row.path.size());
    std::copy(row.path.begin(), row.path.end(), record.begin() + 1);
    const auto size = static_cast<uint32_t>(row.size);
    for (int i = 0; i < 4; ++i) record[81 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    record[85] = static_cast<uint8_t>(row.crc & 0xFF);
    record[86] = static_cast<uint8_t>(row.crc >> 8);
    run::Scramble(record);
    file.insert(file.end(), record.begin(), record.end());
  }
  WriteFileBytes(host, file);
}

}  // namespace zv::testing
