#include "files/crc16.h"

#include <gtest/gtest.h>

#include "files_fixture.h"

namespace zv::testing {
namespace {

TEST(CrcTable, ShouldHoldTheReflectedPolynomialTable) {
  const files::CrcTableWords table = files::MakeCrcTable();
  EXPECT_EQ(table[0x00], 0x0000);
  EXPECT_EQ(table[0x01], 0xC0C1);
  EXPECT_EQ(table[0x02], 0xC181);
  EXPECT_EQ(table[0x80], 0xA001);
  EXPECT_EQ(table[0xFF], 0x4040);
}

TEST(CrcTable, ShouldBeBuiltIntoTheProgramState) {
  TestMachine machine;
  TestRun run(machine);
  files::BuildCrcTable(run.program());
  EXPECT_EQ(run.program().CrcTable, files::MakeCrcTable());
}

// Sixteen bytes a step by folding, or eight through the tables, with a tail
// byte by byte: every length around the steps' edges, and blocks that start
// off a boundary; both ways.
TEST(CrcOfBytes, ShouldAgreeWithTheBitwiseCrcAtEveryLengthAndStart) {
  const Bytes bytes = Pattern(2049 + 16, 7);
  for (size_t start : {0, 1, 3, 7, 15}) {
    for (size_t length : {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 79, 80, 81, 255, 1000, 2048, 2049}) {
      const Bytes block(bytes.begin() + start, bytes.begin() + start + length);
      EXPECT_EQ(files::CrcOfBytes(block), ReferenceCrc(block, block.size())) << start << " " << length;
      EXPECT_EQ(files::CrcOfBytesByTables(block), ReferenceCrc(block, block.size())) << start << " " << length;
    }
  }
  Bytes all(256);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(files::CrcOfBytes(all), ReferenceCrc(all, all.size()));
  const Bytes ones(2049, 0xFF);
  EXPECT_EQ(files::CrcOfBytes(ones), ReferenceCrc(ones, ones.size()));
  EXPECT_EQ(files::CrcOfBytes(BytesOf("123456789")), 0xBB3D);
  EXPECT_EQ(files::CrcOfBytes(BytesOf("abc")), 0x9738);
}

}  // namespace
}  // namespace zv::testing
