// What memory tells the processor of the machine's own writes: exactly the
// bytes that changed count as stale code where code ran, nothing where it
// did not; and every write it made since the processor last looked is in a
// range it hands out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/memory.h"
#include "platform/pc/vga.h"

namespace zv::pc {
namespace {

using namespace testing;

constexpr uint32_t Buffer = 0x20000;  // a page of its own: 200h pages up

struct StaleCase {
  const char* name;
  uint32_t size;                    // bytes written at Buffer
  std::vector<uint32_t> changed;    // offsets whose byte changes
  uint32_t begin, end;              // the stale range expected, relative; empty when equal
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.name; }

class StaleCodeTest : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleCodeTest, ShouldCountOnlyTheSpanFromTheFirstToTheLastChangedByte) {
  const StaleCase& c = GetParam();
  Vga vga;
  Memory memory(vga);
  std::vector<uint8_t> bytes(c.size);
  for (uint32_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  memory.WriteBlock(Buffer, bytes);
  memory.MarkCode(Buffer);
  memory.MarkCode(Buffer + c.size);  // code on every page the block touches
  for (uint32_t at = Buffer; at < Buffer + c.size; at += 1u << Memory::CodePageBits) memory.MarkCode(at);
  memory.TakeStaleCode();
  for (uint32_t at : c.changed) bytes[at] ^= 0x5A;
  memory.WriteBlock(Buffer, bytes);
  const Memory::Range stale = memory.TakeStaleCode();
  if (c.begin == c.end) {
    EXPECT_EQ(stale.begin, stale.end) << "nothing changed";
  } else {
    EXPECT_EQ(stale.begin, Buffer + c.begin);
    EXPECT_EQ(stale.end, Buffer + c.end);
  }
  std::vector<uint8_t> back(c.size);
  memory.ReadBlock(Buffer, back);
  EXPECT_EQ(back, bytes) << "every byte written";
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, StaleCodeTest,
    ::testing::Values(StaleCase{"TheSameBytesAgain", 100, {}, 0, 0},
           StaleCase{"OneByteInTheMiddle", 100, {45}, 45, 46},
           StaleCase{"TheFirstByte", 100, {0}, 0, 1},
           StaleCase{"TheLastByte", 100, {99}, 99, 100},
           StaleCase{"BothEnds", 100, {0, 99}, 0, 100},
           StaleCase{"TwoBytesInOneWord", 64, {17, 22}, 17, 23},
           StaleCase{"BytesFarApart", 1000, {13, 870}, 13, 871},
           StaleCase{"AShortBlock", 5, {2, 3}, 2, 4},
           StaleCase{"AShortBlockUnchanged", 5, {}, 0, 0},
           StaleCase{"ABlockOfOneWordAndABit", 11, {9}, 9, 10},
           StaleCase{"AFileReadIntoABuffer", 32768, {30000}, 30000, 30001}),
    [](const auto& info) { return std::string(info.param.name); });

// A buffer beside code, a page or many away, or code at the far end of a
// long buffer: a write is stale code only where code ran in one of its pages.
TEST(CodePagesTest, ShouldFindCodeInAnyPageAWriteTouchesAndOnlyThere) {
  constexpr uint32_t Page = 1u << Memory::CodePageBits;
  struct Case {
    const char* what;
    uint32_t code;   // where code ran
    uint32_t write;  // a block written
    uint32_t size;
    bool stale;
  } cases[] = {
      {"in the page of the write", 0x30010, 0x30080, 16, true},
      {"in the page before", 0x30010 - Page, 0x30100, 16, false},
      {"in the page after the last byte", 0x30200, 0x30100, Page, false},
      {"in the last of 128 pages", 0x40000 + 127 * Page, 0x40000, 128 * Page, true},
      {"in the first of 128 pages", 0x50000, 0x50000 + 14, 128 * Page - 14, true},
      {"in the page past 128 pages", 0x60000 + 128 * Page, 0x60000, 128 * Page, false},
      {"in a page of the middle", 0x70000 + 70 * Page, 0x70000, 128 * Page, true},
      // Pages 520h-583h: neither end on a boundary of 64 pages.
      {"in the last page, mid-word", 0x58300, 0x52000, 100 * Page, true},
      {"in the page after, mid-word", 0x58400, 0x52000, 100 * Page, false},
      {"in the page before, mid-word", 0x51F00, 0x52000, 100 * Page, false},
  };
  for (const Case& c : cases) {
    Vga vga;
    Memory memory(vga);
    memory.MarkCode(c.code);
    memory.TakeStaleCode();
    std::vector<uint8_t> bytes(c.size, 0xAB);
    memory.WriteBlock(c.write, bytes);
    const Memory::Range stale = memory.TakeStaleCode();
    EXPECT_EQ(stale.begin != stale.end, c.stale) << "code " << c.what;
  }
}

TEST(WrittenRangesTest, ShouldHandOutEveryWriteSinceTheProcessorLastLooked) {
  Vga vga;
  Memory memory(vga);
  memory.ForgetWritten();
  // More places than ranges, written again and again in turn.
  std::vector<uint32_t> places;
  for (uint32_t i = 0; i < 3 * Memory::WrittenRanges; ++i) places.push_back(0x1000 + i * 0x2345);
  for (int round = 0; round < 3; ++round) {
    for (uint32_t at : places) {
      const std::vector<uint8_t> bytes(4, static_cast<uint8_t>(round + 1));
      memory.WriteBlock(at, bytes);
    }
  }
  EXPECT_LE(memory.Written().size(), Memory::WrittenRanges);
  for (uint32_t at : places) {
    bool covered = false;
    for (const Memory::Range& range : memory.Written()) covered |= range.begin <= at && at + 4 <= range.end;
    EXPECT_TRUE(covered) << std::hex << at;
  }
  memory.ForgetWritten();
  memory.Write(0x9010, 0x12);
  ASSERT_EQ(memory.Written().size(), 1u) << "a write after the look is the only one";
  EXPECT_EQ(memory.Written()[0].begin, 0x9000u) << "its page";
  EXPECT_EQ(memory.Written()[0].end, 0x9100u);
  memory.Write(0x90FF, 0x34);
  EXPECT_EQ(memory.Written()[0].end, 0x9100u) << "the same page";
  memory.Write(0x9100, 0x56);
  ASSERT_EQ(memory.Written().size(), 1u);
  EXPECT_EQ(memory.Written()[0].end, 0x9200u) << "the page after it, a write of its own";

  // A buffer of a hundred and more pages, then writes inside it and across
  // its end.
  memory.ForgetWritten();
  memory.WriteBlock(0x20010, std::vector<uint8_t>(0x8000, 0x77));
  ASSERT_EQ(memory.Written().size(), 1u);
  memory.WriteBlock(0x24000, std::vector<uint8_t>(0x3000, 0x66));
  ASSERT_EQ(memory.Written().size(), 1u);
  EXPECT_EQ(memory.Written()[0].begin, 0x20000u);
  EXPECT_EQ(memory.Written()[0].end, 0x28100u) << "inside it: nothing new";
  memory.WriteBlock(0x280F0, std::vector<uint8_t>(0x20, 0x55));
  EXPECT_EQ(memory.Written()[0].end, 0x28200u) << "across its end";
}

// Where no code ran the block counts whole, and only when it changes
// something: a screen row or a name written again as it stands is no write.
TEST(WrittenRangesTest, ShouldCountABlockWhereNoCodeRanWholeAndOnlyWhenItChangesSomething) {
  Vga vga;
  Memory memory(vga);
  std::vector<uint8_t> row(160, 0x07);
  memory.WriteBlock(TextPageStart, row);
  memory.ForgetWritten();
  const uint64_t text_writes = memory.TextWrites();
  memory.WriteBlock(TextPageStart, row);
  EXPECT_TRUE(memory.Written().empty());
  EXPECT_EQ(memory.TextWrites(), text_writes);
  row[80] = 'x';
  memory.WriteBlock(TextPageStart, row);
  ASSERT_EQ(memory.Written().size(), 1u);
  EXPECT_EQ(memory.Written()[0].begin, TextPageStart);
  EXPECT_EQ(memory.Written()[0].end, TextPageStart + 256) << "its page";
  EXPECT_GT(memory.TextWrites(), text_writes);
  const Memory::Range stale = memory.TakeStaleCode();
  EXPECT_EQ(stale.begin, stale.end) << "no code ran there";
}

// A DOS name is its characters and a zero: written again as it stands it is
// no write, a shorter one leaves its zero where the longer one had a
// character, and where code ran only the changed bytes go stale.
TEST(WrittenRangesTest, ShouldWriteANameAndItsZeroAsOneBlock) {
  Vga vga;
  Memory memory(vga);
  constexpr uint32_t At = 0x29A00;
  memory.WriteAsciiz(At, "C:\\BENCH\\F0000001.EXE");
  memory.ForgetWritten();
  memory.WriteAsciiz(At, "C:\\BENCH\\F0000001.EXE");
  EXPECT_TRUE(memory.Written().empty()) << "the same name again";

  memory.WriteAsciiz(At, "C:\\BENCH\\F0000001");
  std::vector<uint8_t> now(24);
  memory.ReadBlock(At, now);
  const std::string text(now.begin(), now.end());
  EXPECT_EQ(text.substr(0, 18), std::string("C:\\BENCH\\F0000001\0", 18));
  EXPECT_EQ(text.substr(18, 3), "EXE") << "what lies past the zero stays";
  ASSERT_EQ(memory.Written().size(), 1u);
  EXPECT_EQ(memory.Written()[0].begin, At);
  EXPECT_EQ(memory.Written()[0].end, At + 256);

  memory.MarkCode(At);
  memory.TakeStaleCode();
  memory.WriteAsciiz(At, "C:\\BENCH\\F0000002");
  const Memory::Range stale = memory.TakeStaleCode();
  EXPECT_EQ(stale.begin, At + 16);
  EXPECT_EQ(stale.end, At + 17);

  memory.WriteAsciiz(TextPageStart, "AB");
  EXPECT_EQ(memory.Read(TextPageStart + 1), 'B');
  EXPECT_EQ(memory.Read(TextPageStart + 2), 0);
  const uint64_t text_writes = memory.TextWrites();
  memory.WriteAsciiz(TextPageStart, "AB");
  EXPECT_EQ(memory.TextWrites(), text_writes) << "the screen did not change";
}

}  // namespace
}  // namespace zv::pc
