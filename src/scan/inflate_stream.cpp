#include "scan/inflate_stream.h"

#include <zlib.h>

#include <limits>

namespace zv::scan {

std::optional<std::size_t> Inflate(std::span<const uint8_t> in, std::span<uint8_t> out, DeflateWrapping wrapping) {
  // Both lengths come from the caller's caps, far below what zlib counts in.
  if (in.size() > std::numeric_limits<uInt>::max() || out.size() > std::numeric_limits<uInt>::max()) {
    return std::nullopt;
  }
  z_stream stream{};
  // Fifteen bits of window take any stream a writer with a smaller one made.
  if (inflateInit2(&stream, wrapping == DeflateWrapping::Raw ? -MAX_WBITS : MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const std::size_t produced = out.size() - stream.avail_out;
  inflateEnd(&stream);
  // A full buffer is a whole unit even when the stream would go on.
  if (result == Z_STREAM_END || stream.avail_out == 0) return produced;
  return std::nullopt;
}

}  // namespace zv::scan
