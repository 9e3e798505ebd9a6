// The comparison every base and every stealth check rests on, and the
// bounds of a signature compare at the end of the sector.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "recognition/bytes_equal.h"
#include "recognition/signature_record.h"

namespace zv::recognition {
namespace {

using Sector = std::array<uint8_t, SectorBytesCount>;

constexpr std::array<uint8_t, SignatureLength> Probe{0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                                                      0x77, 0x88, 0x99, 0xAA, 0xBB};

TEST(BytesEqual, ShouldCompareExactlyTheCountGiven) {
  std::array<uint8_t, 512> a{};
  std::array<uint8_t, 512> b{};
  a[511] = 1;
  EXPECT_TRUE(BytesEqual(a.data(), b.data(), 511));
  EXPECT_FALSE(BytesEqual(a.data(), b.data(), 512));
  b[511] = 1;
  b[0] = 2;
  EXPECT_FALSE(BytesEqual(a.data(), b.data(), 1));
  EXPECT_FALSE(BytesEqual(a.data(), b.data(), 512));
  EXPECT_TRUE(BytesEqual(a.data() + 1, b.data() + 1, 511));
}

// A count of 0 is never passed by the program; it must not turn into a
// compare of 65536 bytes.
TEST(BytesEqual, ShouldTakeACountOfZeroAsEqualWithoutReading) {
  EXPECT_TRUE(BytesEqual(nullptr, nullptr, 0));
}

// The sector followed by bytes that would complete the signature if a
// compare ran past byte 511.
struct SectorWithCanary {
  Sector sector{};
  std::array<uint8_t, 16> after{};
};

TEST(MatchSignature, ShouldMatchASignatureThatEndsOnTheLastByte) {
  Sector sector{};
  for (std::size_t i = 0; i < SignatureLength; ++i) sector[501 + i] = Probe[i];
  EXPECT_TRUE(MatchSignature(sector, {"end", 501, Probe}));
  sector[511] ^= 0xFF;
  EXPECT_FALSE(MatchSignature(sector, {"end", 501, Probe}));
}

// A record one byte too far has ten bytes inside the sector and one beyond
// it; it never matches, whatever lies after the buffer.
TEST(MatchSignature, ShouldNotMatchARecordThatStraddlesTheSectorEnd) {
  SectorWithCanary buffer;
  for (std::size_t i = 0; i < 10; ++i) buffer.sector[502 + i] = Probe[i];
  buffer.after[0] = Probe[10];
  EXPECT_FALSE(MatchSignature(buffer.sector, {"straddle", 502, Probe}));
  EXPECT_FALSE(MatchSignature(buffer.sector, {"far", 0xFFFF, Probe}));
}

}  // namespace
}  // namespace zv::recognition
