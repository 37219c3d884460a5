/*
 * Checks the helpers themselves. A VrnTempDir must disappear with its contents. VrnExpectGolden
 * must pass on a match, fail on a difference or a missing file, and fail on every rewrite.
 */
#include "test_support/test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

std::string missing_golden;  // read by the fatal-failure check, which takes no locals

TEST(TempDir, IsRemovedWithEverythingInIt) {
  std::string path;
  {
    VrnTempDir dir;
    path = dir.Path();
    VrnWriteFile(dir.File("a"), "x");
    ASSERT_TRUE(VrnFileExists(dir.File("a")));
  }
  EXPECT_FALSE(VrnFileExists(path));
}

TEST(Golden, EqualPassesDifferentOrMissingFails) {
  VrnTempDir dir;
  const std::string golden = dir.File("g.txt");
  VrnWriteFile(golden, "one\n");
  VrnExpectGolden(golden, "one\n");
  // EXPECT_NONFATAL_FAILURE catches the failed EXPECT_EQ and checks that its message holds "golden
  // file".
  EXPECT_NONFATAL_FAILURE(VrnExpectGolden(golden, "two\n"), "golden file");
  missing_golden = dir.File("none.txt");
  // A missing file stops at the assertion, which is a fatal failure, so the fatal form of the
  // check is needed here.
  EXPECT_FATAL_FAILURE(VrnExpectGolden(missing_golden, "x"), "missing golden file");
}

TEST(Golden, AnUpdateWritesTheFileAndNeverPasses) {
  VrnTempDir dir;
  const std::string golden = dir.File("g.txt");
  VrnWriteFile(golden, "old\n");
  setenv("VRN_UPDATE_GOLDEN", "1", 1);
  EXPECT_NONFATAL_FAILURE(VrnExpectGolden(golden, "new\n"), "rewritten");
  // The variable is unset before the last call, which must compare and not rewrite; the rewritten
  // file now matches, so that call passes.
  unsetenv("VRN_UPDATE_GOLDEN");
  EXPECT_EQ(VrnReadFile(golden), "new\n");
  VrnExpectGolden(golden, "new\n");
}

}  // namespace
