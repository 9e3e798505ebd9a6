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

TEST(CrcOfBytes, ShouldAgreeWithTheBitwiseCrcOnEveryByteValue) {
  const files::CrcTableWords table = files::MakeCrcTable();
  Bytes all(256);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(files::CrcOfBytes(table, all), ReferenceCrc(all, all.size()));
  EXPECT_EQ(files::CrcOfBytes(table, BytesOf("123456789")), 0xBB3D);
}

}  // namespace
}  // namespace zv::testing
