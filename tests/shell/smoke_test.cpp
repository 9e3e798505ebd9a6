/*
 * Runs the whole program once and expects it to end with exit code 124, its keys used up.
 */
#include <gtest/gtest.h>

#include "support/test_machine.h"

namespace zv::testing {
namespace {

TEST(WholeProgram, ShouldEndWhenTheKeyScriptIsUsedUp) {
  TestMachine machine;
  RunResult result = RunWholeProgram(machine, "");
  EXPECT_TRUE(result.keys_used_up);
  EXPECT_EQ(result.exit_code, 124);
}

}  // namespace
}  // namespace zv::testing
