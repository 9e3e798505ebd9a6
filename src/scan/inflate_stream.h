// Compressed clusters and grains, inflated with zlib: qcow2 keeps a raw
// deflate stream, VMDK a zlib-wrapped one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zv::scan {

enum class DeflateWrapping { Raw, Zlib };

// Inflates `in` into `out` until the stream ends or `out` is full; the
// bytes produced, or nothing when the stream is broken or stops short of
// its end with room left in `out`.
std::optional<std::size_t> Inflate(std::span<const uint8_t> in, std::span<uint8_t> out, DeflateWrapping wrapping);

}  // namespace zv::scan
