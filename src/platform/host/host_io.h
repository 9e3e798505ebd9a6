// Writes to host files and flushes of host folders, made one way for the
// whole platform: all the bytes or the reason the host gave, and a folder
// flushed to the host's disk after a file was made, renamed or removed in
// it, so that the entry outlasts a crash of the host as the file does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace zv::host {

struct Written {
  size_t bytes = 0;  // how many of them the host took
  int error = 0;     // why it took no more (errno); 0 when it took them all
};

// All of `bytes` at `offset`, or at the descriptor's position (its end, for
// one opened to append) when there is none. A short write goes on where it
// stopped; the first refusal ends it.
Written WriteAll(int fd, std::span<const uint8_t> bytes, std::optional<uint64_t> offset = std::nullopt);

// 0, or why the host could not flush it (errno).
int SyncFolder(const std::filesystem::path& folder);
int SyncFile(const std::filesystem::path& file);
int SyncDescriptor(int fd);
// 0, or why the host failed the close (errno); the descriptor is gone
// either way. A network file system may only now find it cannot store
// what was written.
int CloseDescriptor(int fd);

}  // namespace zv::host
