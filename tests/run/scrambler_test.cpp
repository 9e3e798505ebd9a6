/*
 * Checks that Scramble and Unscramble undo each other in place and that the result for a byte
 * depends on its value alone, not on its position or neighbours. Because of that, a record may be
 * scrambled whole or in pieces.
 */
#include "run/scrambler.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace zv::run {
namespace {

std::array<uint8_t, 256> AllByteValues() {
  std::array<uint8_t, 256> values{};
  std::iota(values.begin(), values.end(), 0);
  return values;
}

// Running through all 256 values shows that no two bytes scramble to the same one, as the way back
// would then fail.
TEST(Scrambler, ShouldUndoEachOtherForEveryByteValueInBothOrders) {
  const auto original = AllByteValues();
  auto block = original;
  Scramble(block);
  EXPECT_NE(block, original);
  Unscramble(block);
  EXPECT_EQ(block, original);

  Unscramble(block);
  Scramble(block);
  EXPECT_EQ(block, original);
}

TEST(Scrambler, ShouldNotBeItsOwnInverse) {
  const auto original = AllByteValues();
  auto block = original;
  Scramble(block);
  Scramble(block);
  EXPECT_NE(block, original);
}

TEST(Scrambler, ShouldFollowMaskThenRotateRightThenComplement) {
  // Byte 0 gives the mask itself rotated and inverted; byte = mask gives 0
  // rotated (0) and inverted.
  std::array<uint8_t, 2> block{0x00, ScrambleMask};
  Scramble(block);
  // The shifts are done in int, so the cast is needed to drop the bits that << 7 pushes above the
  // low eight.
  const auto rotated = static_cast<uint8_t>((ScrambleMask >> 1) | (ScrambleMask << 7));
  EXPECT_EQ(block[0], static_cast<uint8_t>(~rotated));
  EXPECT_EQ(block[1], 0xFF);
}

TEST(Scrambler, ShouldTurnZeroSectorIntoEqualBytes) {
  std::vector<uint8_t> sector(512, 0);
  Scramble(sector);
  for (uint8_t b : sector) EXPECT_EQ(b, sector[0]);
  EXPECT_NE(sector[0], 0);
}

TEST(Scrambler, ShouldLeaveEverythingOutsideTheBlockAlone) {
  std::array<uint8_t, 4> bytes{1, 2, 3, 4};
  Scramble(std::span(bytes).first(0));
  Unscramble(std::span(bytes).first(0));
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  Scramble(std::span(bytes).subspan(1, 2));
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[3], 4);
}

TEST(Scrambler, ShouldGiveTheSameRecordWholeOrFieldByField) {
  std::array<uint8_t, 87> whole{};
  // Gives 5, 42, 79 and so on, wrapping at 256: i = 7 makes 264, stored as 8.
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<uint8_t>(i * 37 + 5);
  auto by_fields = whole;
  Scramble(whole);
  std::span<uint8_t> record(by_fields);
  // The three fields, 81 + 2 + 4 bytes, cover all 87 without gap or overlap.
  Scramble(record.subspan(0, 81));
  Scramble(record.subspan(81, 2));
  Scramble(record.subspan(83, 4));
  EXPECT_EQ(whole, by_fields);
}

}  // namespace
}  // namespace zv::run
