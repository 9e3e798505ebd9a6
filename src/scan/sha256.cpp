/*
 * Hashes the bytes in one pass with nettle and spells the digest out as 64 hexadecimal digits.
 */
#include "scan/sha256.h"

#include <nettle/sha2.h>

#include <array>

namespace zv::scan {

std::string Sha256Hex(std::span<const uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    // The high half comes first: 0x3F becomes "3", then "f".
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

}  // namespace zv::scan
